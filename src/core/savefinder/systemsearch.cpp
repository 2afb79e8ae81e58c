/*
 * Runs up to two searches behind one interface and merges what they report. SystemSearch passes
 * start on to each search it holds; snapshot takes the state of both and joins the folder lists
 * through withLinuxFolders, which also renames, sorts and removes duplicates. Either pointer may
 * be null, and each method checks before use. No merged result is stored: every snapshot is built
 * afresh.
 */
#include "core/savefinder/systemsearch.h"

#include "core/savefinder/engine/search.h"

#include "core/savefinder/places/winepaths.h"

#include <algorithm>

namespace hoardwright::savefinder {

std::vector<SaveFolder> withLinuxFolders(std::vector<SaveFolder> windows, const std::vector<SaveFolder>& linuxFolders,
                                         std::size_t most)
{
    std::vector<SaveFolder> all = std::move(windows);
    for (const SaveFolder& f : linuxFolders) {
        // A folder for which zDrivePath gives an empty string is left out of the list.
        std::string folder = zDrivePath(f.folder);
        if (!folder.empty())
            all.push_back({std::move(folder), f.label, f.newest});
    }
    // Stable: on a tie the Windows search's folder comes first.
    std::stable_sort(all.begin(), all.end(),
                     [](const SaveFolder& a, const SaveFolder& b) { return a.newest > b.newest; });
    std::vector<SaveFolder> out;
    std::vector<std::string> seen;
    for (SaveFolder& f : all) {
        if (out.size() == most)
            break;
        // Exactly: through Z:, two names that differ in case may be two
        // Linux folders.
        std::string key = f.folder;
        // "Z:\Games\" and "Z:\Games" get the same key. Stopping at three characters keeps the
        // backslash of a root such as "Z:\". Only the key is trimmed; the folder is handed out as
        // it came.
        while (key.size() > 3 && key.back() == '\\')
            key.pop_back();
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            continue;
        seen.push_back(std::move(key));
        out.push_back(std::move(f));
    }
    return out;
}

SystemSearch::SystemSearch(std::unique_ptr<Search> search, std::unique_ptr<Search> linuxThroughWine)
    : search_(std::move(search))
    , linuxThroughWine_(std::move(linuxThroughWine))
{}

// Defined here because the header only forward-declares Search, and unique_ptr needs the complete
// type to delete it.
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
    // With no first search, the default must be true, or the conjunction below could never report
    // the end.
    both.finished = true;
    if (search_)
        both = search_->snapshot(most);
    if (!linuxThroughWine_)
        return both;
    const Snapshot linux = linuxThroughWine_->snapshot(most);
    both.folders = withLinuxFolders(std::move(both.folders), linux.folders, most);
    // Counts are added before duplicates are known, so a folder both searches reached counts twice
    // here though it is listed once.
    both.foldersFound += linux.foldersFound;
    both.failures += linux.failures;
    both.entriesRead += linux.entriesRead;
    both.finished = both.finished && linux.finished;
    both.boundReached = both.boundReached || linux.boundReached;
    // The earlier of the two times wins, and a search without a save yet does not hide the other's
    // time.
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
        // With a 500 ms timeout, a first search that ends after 300 ms leaves 200 ms for the
        // second. The clamp to zero still lets the second be asked when no time is left.
        if (!search->waitUntilFinished(std::max(left, std::chrono::milliseconds {0})))
            return false;
    }
    return true;
}

}  // namespace hoardwright::savefinder
