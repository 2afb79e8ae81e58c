#pragma once

#include "core/savefinder/records/records.h"

#include <cstdint>
#include <string>
#include <string_view>

// Lutris' game database, read with SQLite's own library: by the Linux
// program, and by the Windows program under Wine through drive Z:.
namespace hoardwright::savefinder {

// Lutris keeps a row of a few hundred bytes per game in pga.db (40,000
// games make about 6 MiB): a larger file is not one a player's library
// made, and is not read.
inline constexpr std::uint64_t kLutrisDatabaseBytes = 16 * 1024 * 1024;

// SQLite's memory, in the whole program, while a database is read: the
// file's own copy is held outside it, so this is what a query may spend
// beside it. Set once, and only where nothing set one before.
inline constexpr std::int64_t kSqliteHeapBytes = 32 * 1024 * 1024;

// Each game's folder in Lutris' pga.db (its "directory" column, installed
// and most recently played first), and its "executable" when that is a
// path, given the file's bytes, which become SQLite's own (at most
// kLutrisDatabaseBytes, as the lister read them: a plain file, a link to
// one counts). SQLite reads that private copy in memory: no lock is taken
// and no journal, temp or other file opened, so a running Lutris is never
// disturbed and the search writes nothing. Games are read only from a
// real table "games", a few hundred rows at most and no value longer than
// a path. Rows that sit only in a write-ahead log beside the file
// (pga.db-wal) are not seen. Nothing when it cannot be read as Lutris
// writes it.
Records lutrisGames(std::string file, RecordBudget& budget);

// The same, read from the file at path with the system's record-file
// opener, within the budget's bytes (tests, benchmarks).
Records lutrisDatabase(const std::string& path, RecordBudget& budget);

}  // namespace hoardwright::savefinder
