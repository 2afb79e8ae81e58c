#pragma once

#include <string>
#include <string_view>
#include <vector>

// Steam's own text format, read only as far as needed to find its
// libraries (no Debian library reads it). Steam writes the same file on
// Linux and Windows.
namespace hoardwright::savefinder {

// The library folders listed in Steam's steamapps/libraryfolders.vdf: each
// "path" value, or in the older layout each numbered value.
std::vector<std::string> steamLibraryPaths(std::string_view vdf);

}  // namespace hoardwright::savefinder
