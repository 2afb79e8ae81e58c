#include "core/savefinder/places/launchers.h"

#include "core/savefinder/records/jsonrecords.h"
#include "core/savefinder/records/lutrisdb.h"
#include "core/savefinder/records/yamlrecords.h"

namespace hoardwright::savefinder {

const std::vector<Launcher>& launchers()
{
    static const std::vector<Launcher> table {
        // Wine's own prefix, and the one $WINEPREFIX names ("Wine (omen)").
        {.key = kWineKey,
         .label = "Wine",
         .rank = wine,
         .linux = {{Holds::prefix, Under::home, ".wine"}, {Holds::prefix, Under::winePrefix, ""}}},
        // winetricks keeps a prefix per game here when WINEPREFIX is not set.
        {.key = "winetricks",
         .label = "Wine",
         .rank = winetricks,
         .linux = {{Holds::prefixes, Under::data, "wineprefixes"}}},
        // Native, Debian's, Flatpak and Snap. ~/.steam/steam and ~/.steam/root
        // are usually links to one of the others: each library is taken
        // once, by its real path.
        {.key = kSteamKey,
         .label = "Steam",
         .rank = steam,
         .flatpak = "com.valvesoftware.Steam",
         .snap = "steam",
         .linux = {{Holds::steam, Under::home, ".local/share/Steam"},
                   {Holds::steam, Under::data, "Steam"},
                   {Holds::steam, Under::home, ".steam/steam"},
                   {Holds::steam, Under::home, ".steam/root"},
                   {Holds::steam, Under::home, ".steam/debian-installation"}},
         .windows = {{Holds::steam, WindowsRoot::currentUserValue, L"Software\\Valve\\Steam", L"SteamPath"},
                     {Holds::steam, WindowsRoot::localMachineValue, L"SOFTWARE\\Valve\\Steam", L"InstallPath"}}},
        // A game file is a few kilobytes; the database a few hundred bytes a game.
        {.key = "lutris",
         .label = "Lutris",
         .rank = lutris,
         .flatpak = "net.lutris.Lutris",
         .linux = {{Holds::prefixes, Under::home, "Games"}},
         .records = {{Under::config, "lutris/games/*.yml", lutrisGameFile, kLutrisGameFileBytes},
                     {Under::data, "lutris/games/*.yml", lutrisGameFile, kLutrisGameFileBytes},
                     {Under::data, "lutris/pga.db", lutrisGames, kLutrisDatabaseBytes}}},
        // Heroic installs GOG games in ~/Games/Heroic, and such a game saves
        // beside itself; its other stores' games, those installed where the
        // player chose and the sideloaded ones are in its records.
        {.key = "heroic",
         .label = "Heroic",
         .rank = heroic,
         .flatpak = "com.heroicgameslauncher.hgl",
         .linux = {{Holds::prefixes, Under::home, "Games/Heroic/Prefixes"},
                   {Holds::games, Under::home, "Games/Heroic"}},
         .records = {{Under::config, "heroic/config.json", heroicConfig},
                     {Under::config, "heroic/gog_store/installed.json", heroicGogInstalled},
                     {Under::config, "heroic/GamesConfig/*.json", heroicGameConfig},
                     {Under::config, "heroic/sideload_apps/library.json", heroicSideloadGames},
                     {Under::config, "heroic/legendaryConfig/legendary/installed.json", legendaryInstalled,
                      kSettingsBytes, "Heroic (Epic)"},
                     {Under::config, "heroic/nile_config/nile/installed.json", nileInstalled, kSettingsBytes,
                      "Heroic (Amazon)"}},
         .skipInGames = {"Prefixes"},
         .nestedPrefixes = true},
        {.key = "legendary",
         .label = "Legendary",
         .rank = heroic,
         .records = {{Under::config, "legendary/installed.json", legendaryInstalled}}},
        // A bottle of the library is named below the bottles folder: the one
        // the player chose (data.yml), else Bottles' own.
        {.key = "bottles",
         .label = "Bottles",
         .rank = bottles,
         .flatpak = "com.usebottles.bottles",
         .linux = {{Holds::prefixes, Under::data, "bottles/bottles"}},
         .records = {{Under::data, "bottles/data.yml", bottlesData},
                     {Under::data, "bottles/library.yml", bottlesLibrary}},
         .namesBelowPrefixes = true},
        {.key = "playonlinux",
         .label = "PlayOnLinux",
         .rank = playOnLinux,
         .flatpak = "com.playonlinux.PlayOnLinux4",
         .linux = {{Holds::prefixes, Under::home, ".PlayOnLinux/wineprefix"}}},
        {.key = "crossover",
         .label = "CrossOver",
         .rank = crossOver,
         .linux = {{Holds::prefixes, Under::home, ".cxoffice"}}},
        {.key = "wine flatpak",
         .label = "Wine (Flatpak)",
         .rank = wine,
         .linux = {{Holds::prefix, Under::home, ".var/app/org.winehq.Wine/data/wine"}}},
        // Games unpacked by hand, outside any prefix (GOG's offline
        // installers): Heroic's own folder there is Heroic's.
        {.key = "games",
         .label = "Games",
         .rank = unpacked,
         .linux = {{Holds::games, Under::home, "Games"}},
         .skipInGames = {"Heroic"}},
        {.key = "gog games",
         .label = "GOG Games",
         .rank = unpacked,
         .linux = {{Holds::games, Under::home, "GOG Games"}}},
        // The Windows program's GOG: each game the registry names, and the
        // folders GOG's installers and GOG Galaxy install into.
        {.key = "gog",
         .label = "GOG",
         .rank = gog,
         .windows = {{Holds::game, WindowsRoot::localMachineKeys, L"SOFTWARE\\GOG.com\\Games", L"path"}}},
        {.key = "gog drives",
         .label = "GOG Games",
         .rank = gog,
         .windows = {{Holds::games, WindowsRoot::eachFixedDrive, L"GOG Games"}}},
        {.key = "gog galaxy",
         .label = "GOG Galaxy",
         .rank = gog,
         .windows = {{Holds::games, WindowsRoot::programFiles, L"GOG Galaxy\\Games"}}},
    };
    return table;
}

}  // namespace hoardwright::savefinder
