#pragma once

#include "core/savefinder/engine/search.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Prefixes and game folders known by what they hold, not by a launcher's
// name for them: a Wine prefix made by hand under a name of the player's
// (WINEPREFIX=~/omen32), a game folder unpacked in Downloads. Only the
// shallow levels of a few folders are looked at, each listing counted
// against the search's bounds (Discovery::spend) and the scans' own
// budgets, every folder in its turn like the places' folders. Plain C++
// over the Lister: both systems build it.
namespace hoardwright::savefinder {

// A Wine prefix: drive_c (a real folder) beside Wine's system.reg or its
// dosdevices.
bool isPrefixShape(const std::vector<Entry>& entries);

// The game's program ("DARKOMEN.EXE", letters of either case), a plain file.
bool isGameProgram(const Entry& entry);
// A folder named for saves ("SAVEGAME", letters of either case).
bool isSaveFolderName(const Entry& entry);

// What the scans read is counted in the search's Bounds::entries: a listing
// its entries and one more, a look for drive_c one, and the looks for Wine's
// system.reg and dosdevices beside it one together. It is also counted
// against budgets of their own, smaller than the places': all the scans
// together, and each root folder (a root's own folder, and each folder at
// its top, which is a stall group of its own). Nothing is listed past a
// budget, so a photo library costs the search at most kShapeEntries and
// the listings under way when it ran out, whatever its size.
inline constexpr std::size_t kShapeEntries = 200'000;
inline constexpr std::size_t kShapeRootEntries = 50'000;

// The places they add: a prefix found by its shape is labelled "Wine (...)"
// and so shares Wine's kPlacesPerLauncher with the prefixes launchers name
// (winetricks' among them), which a folder of thousands of prefix-shaped
// backups must not use up. No player's home holds more than this many. A
// bare shape (a prefix, or a folder whose SAVEGAME folder holds saves)
// counts against its root's kShapeRootPlaces too, so decoys in Downloads
// leave the home's own folders and Documents theirs; the home's own are
// refused by their root's cap only, never by what the player's folders'
// deeper levels found first. A folder holding the game's program counts
// against kShapePlaces alone, apart from the bare shapes.
inline constexpr std::size_t kShapePlaces = 64;
inline constexpr std::size_t kShapeRootPlaces = 16;

// Which launcher names a place found by its shape when another reaches the
// same folder: any launcher before these.
inline constexpr int kShapePrefixRank = 20;
inline constexpr int kUserFolderRank = 21;

// Levels of the player's own folders (Desktop, Downloads, Documents and
// the like, and the visible folders at the home's top) looked into for a
// game folder, on both systems.
inline constexpr int kUserFolderLevels = 3;

// Where one scan starts, and how deep it goes.
struct ShapeRoot {
    std::string folder;  // as named; its real path is taken at the scan
    // Game folders found here are labelled "<label>: <path below folder>".
    std::string label;
    // Levels below the folder that are listed and looked at (1: its
    // sub-folders).
    int listedLevels = 1;
    // The level below those is looked at for a prefix only, by name (one
    // look for drive_c in each folder), not listed.
    bool probeBelow = false;
    // Whether game folders are looked for (not where a launcher's place
    // already walks every game).
    bool games = true;
    // The home itself: its hidden folders are looked at as above, its
    // visible ones (the player's own: ~/MyGames) kUserFolderLevels deep
    // for game folders and prefixes alike.
    bool home = false;
    // Folders at its top that are not looked into (roots of their own).
    std::vector<std::string> skipAtTop = {};
    // Its path's separator: "\\" in the Windows program's own folders.
    char separator = '/';
};

// What the scans of one search share: the places found so far, the
// prefixes launchers already name (their labels stay), and how a prefix is
// labelled.
class ShapeScan {
public:
    // home: prefixes below it are labelled "Wine (~/<path below>)", others
    // by their whole path. prefixes: whether prefixes are looked for at
    // all (not in Windows' own folders).
    ShapeScan(std::string home, bool prefixes);
    ShapeScan(const ShapeScan&) = delete;
    ShapeScan& operator=(const ShapeScan&) = delete;

    // A prefix a launcher names (resolved), or a folder each of whose
    // sub-folders a launcher takes as a prefix: not added again.
    void knownPrefix(std::string folder) { known_.push_back(std::move(folder)); }
    void knownPrefixFolder(std::string folder) { knownParents_.push_back(std::move(folder)); }
    // A folder never listed nor looked into, as given (resolved): one that
    // holds the player's secrets and no game (placerules.h).
    void neverListed(std::string folder) { secrets_.push_back(std::move(folder)); }

    // The source that scans a root, on the scans' threads (Share::shapes),
    // the root's own folder and each folder at its top in a group of its
    // own (a stalled mount in the home stalls only the scan of its folder),
    // one folder a task, each at the tier a walked folder of that name
    // would have: a folder named like the game first.
    static SourceEntry source(std::shared_ptr<ShapeScan> scan, ShapeRoot root);

    std::string prefixLabel(const std::string& prefix, char separator) const;

    struct Impl;

private:
    friend struct Impl;
    std::string home_;
    bool prefixes_;
    std::vector<std::string> known_;
    std::vector<std::string> knownParents_;
    std::vector<std::string> secrets_;
    // Taken by the scans' tasks, which run on several threads: the bare
    // shapes and the game folders added, the entries read.
    std::atomic<std::size_t> places_ {0};
    std::atomic<std::size_t> gamePlaces_ {0};
    std::atomic<std::size_t> entries_ {0};
};

}  // namespace hoardwright::savefinder
