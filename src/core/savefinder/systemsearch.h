#pragma once

#include "core/savefinder/savefolders.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

// The search for the game's saves on the system the program runs on, as
// both faces start it: each system's half (systemsearch_linux.cpp,
// systemsearch_windows.cpp) reads the environment through the core's
// reader, builds its places and hands back one search. A face starts it
// and asks for snapshots; it reads no environment and merges nothing.
namespace hoardwright::savefinder {

class Search;

// One search, or, for the Windows program under Wine or Proton, the Windows
// places' search and the Linux home's through drive Z: side by side,
// offered as one.
class SystemSearch {
public:
    // `linuxThroughWine` may be null.
    explicit SystemSearch(std::unique_ptr<Search> search, std::unique_ptr<Search> linuxThroughWine = nullptr);
    ~SystemSearch();
    SystemSearch(const SystemSearch&) = delete;
    SystemSearch& operator=(const SystemSearch&) = delete;

    void start();
    // What has been found so far: the newest `most` save folders of both
    // searches (the Linux ones named through Z:, each folder once), their
    // counts added up; finished once both are.
    Snapshot snapshot(std::size_t most = kSidebarPlaces) const;
    // Waits (for tests and benchmarks) until finished or the timeout.
    bool waitUntilFinished(std::chrono::milliseconds timeout) const;

private:
    std::unique_ptr<Search> search_;
    std::unique_ptr<Search> linuxThroughWine_;
};

// The save folders of both searches as the dialog takes them: the Linux
// ones named through Z:, newest first, each folder once (the Windows
// search's name wins), at most `most`.
std::vector<SaveFolder> withLinuxFolders(std::vector<SaveFolder> windows, const std::vector<SaveFolder>& linuxFolders,
                                         std::size_t most = kSidebarPlaces);

// This system's search for the game's saves, not yet started, with the
// save rule's patterns; its environment read now, from the process.
std::unique_ptr<SystemSearch> systemSearch();

// How a form gets its search: systemSearch in the program; a form made
// with an empty maker searches nothing (tests that build many forms).
using SearchMaker = std::function<std::unique_ptr<SystemSearch>()>;

}  // namespace hoardwright::savefinder
