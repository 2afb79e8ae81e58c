#pragma once

#include <string>
#include <string_view>
#include <vector>

// The Linux launchers' settings that say where games and prefixes are,
// read with real parsers (yaml-cpp, nlohmann-json), so that escapes and
// odd layouts read as the launcher meant them. A file that does not parse
// gives nothing.
namespace hoardwright::savefinder {

// The "prefix" values of a Lutris game file (games/*.yml), wherever they sit.
std::vector<std::string> lutrisPrefixes(std::string_view yml);

// Every string value of the key in a JSON text, at any depth (Heroic keeps
// "winePrefix" in config.json and in each GamesConfig/*.json, and each
// game's "install_path" in gog_store/installed.json).
std::vector<std::string> jsonStrings(std::string_view json, std::string_view key);

}  // namespace hoardwright::savefinder
