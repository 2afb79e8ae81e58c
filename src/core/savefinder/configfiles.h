#pragma once

#include <string>
#include <string_view>
#include <vector>

// The launchers' own files that say where games and prefixes are, read only
// as far as needed for that: no full parser of any of these formats.
namespace hoardwright::savefinder {

// The library folders listed in Steam's steamapps/libraryfolders.vdf: each
// "path" value, or in the older layout each numbered value.
std::vector<std::string> steamLibraryPaths(std::string_view vdf);

// The "prefix:" values of a Lutris game file (games/*.yml).
std::vector<std::string> lutrisPrefixes(std::string_view yml);

// Every string value of the key in a JSON text, wherever it appears (Heroic
// keeps "winePrefix" in config.json and in each GamesConfig/*.json).
std::vector<std::string> jsonStrings(std::string_view json, std::string_view key);

}  // namespace hoardwright::savefinder
