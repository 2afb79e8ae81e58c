#pragma once

#include "core/savefinder/records/records.h"

#include <string>
#include <string_view>
#include <vector>

// The launchers' records written in JSON (Heroic, Legendary, Nile), read
// with a real parser, so that escapes and odd layouts read as the launcher
// meant them. A file that does not parse gives nothing; one that costs more
// than its budget gives what was read before the budget ran out.
namespace hoardwright::savefinder {

// Every string value of the key in a JSON text, at any depth (Heroic keeps
// "winePrefix" in config.json and in each GamesConfig/*.json, and each
// game's "install_path" in gog_store/installed.json).
std::vector<std::string> jsonStrings(std::string_view json, std::string_view key, RecordBudget& budget);

// Heroic's sideloaded games (sideload_apps/library.json): each game's
// "folder_name" and the program its "install" names.
Records heroicSideloadGames(std::string_view json, RecordBudget& budget);

// Legendary's installed.json (Heroic's legendaryConfig/legendary, or
// legendary's own ~/.config/legendary): each game's "install_path", and its
// "executable" below it as a program.
Records legendaryInstalled(std::string_view json, RecordBudget& budget);

// Nile's installed.json (Heroic's nile_config/nile): each game's "path".
Records nileInstalled(std::string_view json, RecordBudget& budget);

}  // namespace hoardwright::savefinder
