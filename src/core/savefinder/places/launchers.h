#pragma once

#include "core/savefinder/records/records.h"

#include <cstdint>
#include <string_view>
#include <vector>

// What the search knows of each launcher, one row each: what the player
// knows it by, which launcher names a folder two of them reach, where it
// keeps its prefixes and games on each system, and which of its record
// files name more of them, each with its reader and its size cap. The
// Linux home's places (both programs: the Windows one searches them under
// Wine), the Windows program's own places and the shape scans' known
// folders are all read from here. Adding a launcher is a row here, a
// reader in records/ if its files are in a format of their own, and a row
// in the tests' homes.
namespace hoardwright::savefinder {

// Which launcher names a folder that two of them reach: the one that set
// it up, before a place that merely holds it. GOG's folders are Windows
// ones, which only a Wine prefix can hold: named first, as Wine's are.
enum Rank { wine, gog = wine, steam, lutris, heroic, bottles, winetricks, playOnLinux, crossOver, unpacked };

// The keys of the two rows whose places other code adds too: Steam's (its
// libraries, Proton prefixes and shortcuts, steamplaces) and Wine's (the
// prefixes the shape scans find).
inline constexpr std::string_view kSteamKey = "steam";
inline constexpr std::string_view kWineKey = "wine";

// Where below the Linux home a path starts: the home itself, or the
// folders $XDG_DATA_HOME and $XDG_CONFIG_HOME name (~/.local/share and
// ~/.config unless set), or the prefix $WINEPREFIX names. A launcher in a
// Flatpak or Snap sandbox has its own three, inside the sandbox's home
// (~/.var/app/<id>, ~/snap/<name>/common).
enum class Under { home, data, config, winePrefix };

// What a folder the table names holds.
enum class Holds {
    prefix,    // a Wine prefix
    prefixes,  // a folder whose sub-folders are prefixes
    games,     // a folder of games, each saving beside itself
    game,      // one game's own folder
    steam,     // a Steam install: its libraries, their Proton prefixes, its shortcuts
};

struct LinuxFolder {
    Holds holds;
    Under under;
    std::string_view path;
};

// One of a launcher's record files on Linux, read whole with its reader.
// A last part "*.yml" reads every file of the folder with that ending, at
// most `bytes` each (kRecordFolderBytes in all). A label, when given,
// names what the file names instead of the launcher's ("Heroic (Epic)").
struct LinuxRecordFile {
    Under under;
    std::string_view path;
    Reader read;
    std::uint64_t bytes = kSettingsBytes;
    std::string_view label = {};
};

// Where the Windows program finds a launcher's folders.
enum class WindowsRoot {
    currentUserValue,   // a path in a registry value of HKEY_CURRENT_USER
    localMachineValue,  // the same in HKEY_LOCAL_MACHINE (either view)
    localMachineKeys,   // a "path" value of each sub-key of an HKEY_LOCAL_MACHINE key
    programFiles,       // below each Program Files folder
    eachFixedDrive,     // below the top of each fixed disk
};

struct WindowsFolder {
    Holds holds;
    WindowsRoot root;
    std::wstring_view key;  // the registry key, or the path below the folder
    std::wstring_view value = {};
};

struct Launcher {
    std::string_view key = {};    // its sources' group, and its share of the search's places
    std::string_view label = {};  // what the player knows it by: "Heroic"
    Rank rank = unpacked;
    // Its sandboxes: each Linux path is looked for in them too.
    std::string_view flatpak = {};  // the Flatpak app id
    std::string_view snap = {};     // the Snap name
    std::vector<LinuxFolder> linux = {};
    std::vector<LinuxRecordFile> records = {};
    std::vector<WindowsFolder> windows = {};
    // Names never entered at the top of its folders of games (Heroic's
    // own prefixes beside its games).
    std::vector<std::string_view> skipInGames = {};
    // Its folders of prefixes hold prefixes one level down too (Heroic
    // keeps game prefixes inside its default prefix folder).
    bool nestedPrefixes = false;
    // Its records name prefixes by their folder's name, below its folder of
    // prefixes (Bottles' library): its own, or the one a record chose.
    bool namesBelowPrefixes = false;
};

// Every launcher, in the order their places are queued.
const std::vector<Launcher>& launchers();

}  // namespace hoardwright::savefinder
