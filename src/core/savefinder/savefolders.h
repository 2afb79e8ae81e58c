#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What the save search gives the faces: the folders that hold saves, newest
// first, and how far it has come. The faces show these and need nothing of
// the search's engine (engine/search.h) to do it.
namespace hoardwright::savefinder {

using FileTime = std::chrono::system_clock::time_point;
using SteadyClock = std::chrono::steady_clock;

struct SaveFolder {
    std::string folder;
    // "Heroic: Dark Omen/SAVEGAME", "Steam (Proton): GOG Games/Dark Omen/SAVEGAME".
    std::string label;
    FileTime newest {};  // the newest save's modification time
};

struct Snapshot {
    std::vector<SaveFolder> folders;  // newest first, each folder once, at most the number asked for
    std::size_t foldersFound = 0;     // save folders found in all
    std::size_t failures = 0;         // tasks that ended in an error (a bad record, no memory), skipped
    std::size_t entriesRead = 0;
    bool finished = false;                                // nothing left to read, or only stalled calls
    bool boundReached = false;                            // stopped by time or entries
    std::optional<SteadyClock::duration> firstSaveAfter;  // since start
};

// The side bar offers at most this many save folders, the newest.
inline constexpr std::size_t kSidebarPlaces = 8;

}  // namespace hoardwright::savefinder
