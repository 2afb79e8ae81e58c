#pragma once

#include "core/savefinder/records/records.h"

#include <string>

// Lutris' game database, read with SQLite's own library. Linux only: Lutris
// runs nowhere else.
namespace hoardwright::savefinder {

// Each game's folder in Lutris' pga.db (its "directory" column, the most
// recently played first), and its "executable" when that is a path. The
// database is opened read-only and immutable: no lock is taken and no
// journal touched, so a running Lutris is never disturbed, and only when
// it is a plain file (a link to one counts). Nothing when it cannot be
// read as Lutris writes it.
Records lutrisDatabase(const std::string& path, RecordBudget& budget);

}  // namespace hoardwright::savefinder
