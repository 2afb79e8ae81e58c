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
// before the budget ran out. Each event the parser reads spends a node of
// the budget; what it built is walked at no further cost, but for what
// lies below an alias, a node of the budget each time it is followed.
namespace hoardwright::savefinder {

// A Lutris game file is a few kilobytes: a larger one is not read.
inline constexpr std::uint64_t kLutrisGameFileBytes = 64 * 1024;

// A Lutris game file: every "prefix", wherever it sits, as a prefix, and
// its game section's "exe" as a program (a relative one is below the
// prefix) and "working_dir" as a game folder.
Records lutrisGameFile(std::string yml, RecordBudget& budget);

// Bottles' data.yml: the folder the player chose for the bottles (the
// "Bottles directory" preference) as a folder of prefixes, when there is
// one and it is not lent through the document portal.
Records bottlesData(std::string yml, RecordBudget& budget);

// Bottles' library.yml: the bottle of each program in the library, as a
// prefix, by the path its entry gives (a name below the bottles folder, or
// absolute).
Records bottlesLibrary(std::string yml, RecordBudget& budget);

}  // namespace hoardwright::savefinder
