#pragma once

#include "core/savefinder/engine/newestfolders.h"
#include "core/savefinder/engine/scheduler.h"
#include "core/savefinder/engine/search.h"
#include "core/savefinder/engine/threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

// What the search's threads share. It lives as long as the longest of its
// holders: the Search object and each thread, so that a thread stuck in a
// call may outlive the Search (and the window) harmlessly.
namespace hoardwright::savefinder {

struct Search::State {
    // One worker thread. All but visits are under the monitor.
    struct Worker {
        // Since when the task under way runs, when there is one.
        std::optional<SteadyClock::time_point> busySince;
        // When the task was last seen making progress, and what it had
        // done then (stalls.h says how that is judged).
        SteadyClock::time_point progressAt {};
        std::uint64_t visitsSeen = 0;
        // Calls the task under way made back into the search and got back
        // from (the lister's, places and sources added, looks at the stop),
        // counted by the task itself without the lock.
        std::atomic<std::uint64_t> visits {0};
        bool gone = false;
        // The kind of work it takes.
        Share share = Share::places;
    };

    std::shared_ptr<Lister> lister;
    Options options;
    std::vector<SourceEntry> initialSources;

    // Held by the search threads, which run at low priority and may be
    // preempted while they hold it: the caller's thread never takes it
    // (but to start, and in waitUntilFinished, which only tests and
    // benchmarks call), so a click never waits for a background thread.
    mutable threads::Monitor monitor;
    Scheduler scheduler;
    bool started = false;
    std::atomic<bool> stopped {false};
    std::atomic<bool> boundReached {false};
    // Set once, never cleared: nothing left to read but stalled calls.
    std::atomic<bool> finished {false};
    std::atomic<std::size_t> failures {0};
    SteadyClock::time_point startedAt {};
    std::atomic<std::int64_t> firstSaveAfter {-1};  // nanoseconds since the start
    // Bounds::entries spent: a walked folder's at its task's end, under the
    // lock; a source's as it reads (spendEntries), without it.
    std::atomic<std::size_t> entries {0};
    // What has been found, under a lock of its own that the search threads
    // take only for the moment of an update, and rarely: once per save folder.
    mutable threads::Monitor foundLock;
    NewestFolders found;
    std::deque<Worker> workers;  // stable addresses

    // Worker threads wanted at work for a kind of work (Options).
    int wanted(Share share) const
    {
        return std::max(1, share == Share::shapes ? options.shapeThreads : options.threads);
    }
    // Looks at the caller's clock under way (see now()).
    std::atomic<int> clockLooks {0};

    State(std::shared_ptr<Lister> lister, std::vector<SourceEntry> sources, Options options);

    // The caller's clock, or nothing once the search is stopped: stop()
    // waits for a look already under way, so that once it returns the
    // clock is never asked again.
    std::optional<SteadyClock::time_point> now();
    // Marks the search stopped and waits for a look at the clock under way.
    void stop();
    bool over() const { return stopped || boundReached; }
};

}  // namespace hoardwright::savefinder
