#include "core/savefinder/systemsearch.h"

#include "core/savefinder/places/winepaths.h"

#include <algorithm>

namespace hoardwright::savefinder {

SystemSearch::SystemSearch(std::unique_ptr<Search> search, std::unique_ptr<Search> linuxThroughWine)
    : search_(std::move(search))
    , linuxThroughWine_(std::move(linuxThroughWine))
{}

SystemSearch::~SystemSearch() = default;

void SystemSearch::start()
{
    if (search_)
        search_->start();
    if (linuxThroughWine_)
        linuxThroughWine_->start();
}

Snapshot SystemSearch::snapshot(std::size_t most) const
{
    Snapshot both;
    both.finished = true;
    if (search_)
        both = search_->snapshot(most);
    if (!linuxThroughWine_)
        return both;
    const Snapshot linux = linuxThroughWine_->snapshot(most);
    both.folders = withLinuxFolders(std::move(both.folders), linux.folders, most);
    both.foldersFound += linux.foldersFound;
    both.failures += linux.failures;
    both.entriesRead += linux.entriesRead;
    both.finished = both.finished && linux.finished;
    both.boundReached = both.boundReached || linux.boundReached;
    if (linux.firstSaveAfter && (!both.firstSaveAfter || *linux.firstSaveAfter < *both.firstSaveAfter))
        both.firstSaveAfter = linux.firstSaveAfter;
    return both;
}

bool SystemSearch::waitUntilFinished(std::chrono::milliseconds timeout) const
{
    // Both wait side by side, so the whole wait is bounded by the one timeout.
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (const Search* search : {search_.get(), linuxThroughWine_.get()}) {
        if (!search)
            continue;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (!search->waitUntilFinished(std::max(left, std::chrono::milliseconds {0})))
            return false;
    }
    return true;
}

}  // namespace hoardwright::savefinder
