#pragma once

#include "core/savefinder/engine/search.h"
#include "core/savefinder/engine/scheduler.h"
#include "core/savefinder/engine/threads.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

// The search's threads: a few workers that run the scheduler's tasks, and
// a supervisor that replaces a worker stuck in a call (a stalled share).
namespace hoardwright::savefinder {

// The save folders found, kept in order as they are found, so that a
// snapshot reads only the newest few however many there are.
class NewestFolders {
public:
    void apply(Scheduler::FoundChange change);
    // Calls visit with each of the newest n, newest first (then by path).
    template <class Visit>
    void newest(std::size_t n, Visit&& visit) const
    {
        for (auto it = order_.begin(); it != order_.end() && n > 0; ++it, --n)
            visit(byId_.at(std::get<2>(*it)));
    }
    std::size_t size() const { return byId_.size(); }

private:
    // The folder's path is the one in byId_ (map nodes do not move), not a
    // copy: a large home has tens of thousands of save folders.
    using Key = std::tuple<FileTime, const std::string*, FolderId>;
    struct NewestFirst {
        bool operator()(const Key& a, const Key& b) const
        {
            if (std::get<0>(a) != std::get<0>(b))
                return std::get<0>(a) > std::get<0>(b);
            if (*std::get<1>(a) != *std::get<1>(b))
                return *std::get<1>(a) < *std::get<1>(b);
            return std::get<2>(a) < std::get<2>(b);
        }
    };
    std::map<FolderId, Scheduler::FoundFolder> byId_;
    std::set<Key, NewestFirst> order_;
};

// Everything the search threads share. It lives as long as the longest of
// its holders: the Search object and each thread, so that a thread stuck
// in a call may outlive the Search (and the window) harmlessly.
struct Search::State {
    struct Worker {
        std::optional<SteadyClock::time_point> busySince;
        bool gone = false;
    };

    std::shared_ptr<Lister> lister;
    Options options;
    std::vector<SourceEntry> initialSources;

    // Held by the search threads, which run at low priority and may be
    // preempted while they hold it: the caller's thread never takes it
    // (but to start), so a click never waits for a background thread.
    mutable threads::Monitor monitor;
    Scheduler scheduler;
    bool started = false;
    std::atomic<bool> startedFlag {false};
    std::atomic<bool> stopped {false};
    std::atomic<bool> boundReached {false};
    // Set once, never cleared: nothing left to read but stalled calls.
    std::atomic<bool> finished {false};
    std::atomic<std::size_t> failures {0};
    SteadyClock::time_point startedAt {};
    std::atomic<std::int64_t> firstSaveAfter {-1};  // nanoseconds since the start
    std::atomic<std::size_t> entries {0};
    // What has been found, under a lock of its own that the search threads
    // take only for the moment of an update, and rarely: once per save folder.
    mutable threads::Monitor foundLock;
    NewestFolders found;
    std::deque<Worker> workers;  // stable addresses
    int running = 0;             // worker threads alive, stuck ones included

    State(std::shared_ptr<Lister> lister, std::vector<SourceEntry> sources, Options options);

    SteadyClock::time_point now() const { return options.now ? options.now() : SteadyClock::now(); }
    bool over() const { return stopped || boundReached; }
};

namespace pool {

// Starts the workers and the supervisor; called with the lock held.
void start(const std::shared_ptr<Search::State>& state);

}  // namespace pool

}  // namespace hoardwright::savefinder
