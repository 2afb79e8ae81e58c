#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Finds the folders that hold a game's saves in the places where Linux
// players' Windows games live: Wine prefixes ($WINEPREFIX, ~/.wine), every
// Steam library (its games' own folders and its Proton prefixes), Lutris,
// Heroic and Bottles. It reads folder listings, file names and modification
// times, and the few small launcher files that say where libraries and
// prefixes are; it opens no save and creates nothing.
namespace hoardwright::savefinder {

// The player's home and the environment values that move places within it.
// The caller reads them from the process, so a search sees only what it is
// given.
struct Environment {
    std::filesystem::path home;
    std::string winePrefix;     // $WINEPREFIX; empty when unset
    std::string xdgDataHome;    // $XDG_DATA_HOME; empty when unset
    std::string xdgConfigHome;  // $XDG_CONFIG_HOME; empty when unset
};

// How much one search may read. It runs on the GUI thread when the player
// presses Choose File, where it must not be felt, so it stops at whichever
// limit comes first and keeps what it found until then.
struct Budget {
    using Clock = std::chrono::steady_clock;

    // Folder levels below a game's own folder or below drive_c's top
    // folders (GOG Games/Dark Omen/SAVEGAME is two).
    int depth = 6;
    // Folder entries read in all, launcher files included.
    std::size_t entries = 40000;
    std::chrono::microseconds time{30000};
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

struct SaveFolder {
    std::filesystem::path folder;
    // What a player recognises: "Wine: GOG Games/.../SAVEGAME",
    // "Steam (Proton): Program Files (x86)/.../Saves", "Bottles (Games): ...".
    std::string label;
    // The modification time of the newest save in the folder.
    std::chrono::system_clock::time_point newest;
};

struct Found {
    std::vector<SaveFolder> folders;  // most recent first
    std::size_t entriesRead = 0;
    bool budgetSpent = false;  // stopped before every place was read
};

// Folders holding files whose names match one of the glob patterns
// ("darkomen.*"), letters of either case: saves copied from Windows keep
// whatever case they had there. Folders that cannot be read are skipped;
// symbolic links to folders are never followed inside a place (Wine's
// dosdevices/z: leads to /), only the named places themselves are resolved
// (~/.steam/steam is usually a link to ~/.local/share/Steam).
Found findSaveFolders(const Environment& env, const std::vector<std::string>& patterns,
                      const Budget& budget = {});

// Whether a file name matches one of the patterns, letters of either case.
bool matchesAny(std::string_view name, const std::vector<std::string>& patterns);

// A folder's path below its place as a label shows it: its first and last
// parts when there are more than two ("GOG Games/.../SAVEGAME").
std::string shortPath(const std::filesystem::path& relative);

}  // namespace hoardwright::savefinder
