/*
 * Tells slow tasks from stuck ones by comparing each worker's count of visits with the count at
 * the last look; begin and notice keep that record, and the other functions judge by it.
 */
#include "core/savefinder/engine/stalls.h"

namespace hoardwright::savefinder::stalls {

using State = Search::State;

void begin(State::Worker& worker, SteadyClock::time_point at)
{
    worker.busySince = at;
    worker.progressAt = at;
    // Visits made during the worker's earlier tasks must not pass for progress of this one.
    worker.visitsSeen = worker.visits.load(std::memory_order_relaxed);
}

void notice(State& state, SteadyClock::time_point at)
{
    for (State::Worker& w : state.workers) {
        if (w.gone || !w.busySince)
            continue;
        const std::uint64_t visits = w.visits.load(std::memory_order_relaxed);
        // Keeps the time of the look, not the visit: one made at 1000 ms but noticed at 1400
        // stalls at 2900 under the default limit.
        if (visits != w.visitsSeen)
            w.progressAt = at;
        w.visitsSeen = visits;
    }
}

bool stalled(const State& state, const State::Worker& w, SteadyClock::time_point at)
{
    return w.busySince && at - w.progressAt >= state.options.stalledAfter;
}

int active(const State& state, SteadyClock::time_point at, Share share)
{
    int n = 0;
    // Idle workers count too, having no busySince to stall on.
    for (const State::Worker& w : state.workers)
        if (!w.gone && w.share == share && !stalled(state, w, at))
            ++n;
    return n;
}

int stuck(const State& state, SteadyClock::time_point at)
{
    int n = 0;
    for (const State::Worker& w : state.workers)
        if (!w.gone && stalled(state, w, at))
            ++n;
    return n;
}

bool nothingLeft(State& state, SteadyClock::time_point at)
{
    // Tasks queued behind a stalled one in its group do not count.
    if (state.scheduler.hasWork())
        return false;
    const auto anyWorking = [&] {
        for (const State::Worker& w : state.workers)
            if (!w.gone && w.busySince && !stalled(state, w, at))
                return true;
        return false;
    };
    // A worker seen making progress lately is working still; only when
    // every busy one looks stalled are they looked at afresh.
    if (anyWorking())
        return false;
    notice(state, at);
    return !anyWorking();
}

}  // namespace hoardwright::savefinder::stalls
