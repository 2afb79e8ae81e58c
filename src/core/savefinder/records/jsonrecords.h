#pragma once

#include "core/savefinder/records/records.h"

#include <string>
#include <string_view>
#include <vector>

// The launchers' records written in JSON (Heroic, Legendary, Nile), read
// with a real parser, so that escapes and odd layouts read as the launcher
// meant them. A file that does not parse gives nothing; one that costs more
// than its budget gives what was read before the budget ran out. The parse
// spends a node of the budget for each value it keeps; what it built is
// then a tree no larger than that, walked at no further cost.
namespace hoardwright::savefinder {

// Heroic's config.json: each "winePrefix" as a prefix, each
// "defaultWinePrefix" as a folder of prefixes and each "defaultInstallPath"
// as a folder of games, wherever they sit.
Records heroicConfig(std::string json, RecordBudget& budget);

// One game's settings in Heroic's GamesConfig/*.json: its "winePrefix".
Records heroicGameConfig(std::string json, RecordBudget& budget);

// Heroic's gog_store/installed.json: each game's "install_path", a game
// installed at a path of the player's choosing.
Records heroicGogInstalled(std::string json, RecordBudget& budget);

// Heroic's sideloaded games (sideload_apps/library.json): each game's
// "folder_name" and the program its "install" names.
Records heroicSideloadGames(std::string json, RecordBudget& budget);

// Legendary's installed.json (Heroic's legendaryConfig/legendary, or
// legendary's own ~/.config/legendary): each game's "install_path", and its
// "executable" below it as a program.
Records legendaryInstalled(std::string json, RecordBudget& budget);

// Nile's installed.json (Heroic's nile_config/nile): each game's "path".
Records nileInstalled(std::string json, RecordBudget& budget);

}  // namespace hoardwright::savefinder
