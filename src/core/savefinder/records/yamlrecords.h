#pragma once

#include "core/savefinder/records/records.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The launchers' records written in YAML (Lutris' game files, Bottles'
// settings and library), read with a real parser, so that escapes and odd
// layouts read as the launcher meant them. A file that does not parse
// gives nothing; one that costs more than its budget gives what was read
// before the budget ran out.
namespace hoardwright::savefinder {

// The "prefix" values of a Lutris game file (games/*.yml), wherever they sit.
std::vector<std::string> lutrisPrefixes(std::string_view yml, RecordBudget& budget);

// A Lutris game file is a few kilobytes: a larger one is not read.
inline constexpr std::uint64_t kLutrisGameFileBytes = 64 * 1024;

// A Lutris game file: every "prefix" as a prefix, and its game section's
// "exe" as a program (a relative one is below the prefix) and
// "working_dir" as a game folder.
Records lutrisGameFile(std::string_view yml, RecordBudget& budget);

// Bottles' data.yml: the folder the player chose for the bottles (the
// "Bottles directory" preference), when there is one.
std::string bottlesCustomPath(std::string_view yml, RecordBudget& budget);

// Bottles' library.yml: the bottle of each program in the library, by the
// path its entry gives (a name below the bottles folder, or absolute).
std::vector<std::string> bottlesLibraryBottles(std::string_view yml, RecordBudget& budget);

}  // namespace hoardwright::savefinder
