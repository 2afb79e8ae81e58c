#pragma once

#include "core/savefinder/records/records.h"

#include <string>
#include <string_view>
#include <vector>

// Steam's own text format, read only as far as needed to find its
// libraries (no Debian library reads it). Steam writes the same file on
// Linux and Windows.
namespace hoardwright::savefinder {

// The library folders listed in Steam's steamapps/libraryfolders.vdf: each
// "path" value, or in the older layout each numbered value. Read without
// recursion, each token a node of the budget, each library one of its places.
std::vector<std::string> steamLibraryPaths(std::string_view vdf, RecordBudget& budget);

}  // namespace hoardwright::savefinder
