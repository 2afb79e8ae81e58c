#include "core/savefinder/engine/supervisor.h"

#include "core/savefinder/engine/bounds.h"
#include "core/savefinder/engine/pool.h"
#include "core/savefinder/engine/stalls.h"

namespace hoardwright::savefinder::supervisor {

namespace {

using State = Search::State;

// It stays while anything can still add work: a queued task, or a call in
// flight (a stalled one may come back with folders after the search was
// declared done).
void supervise(const std::shared_ptr<State>& shared)
{
    State& state = *shared;
    threads::Locked hold(state.monitor);
    // Woken as each task ends, and at least every 100 ms: each time it
    // looks at the workers' progress (a count each, without a system call).
    while (!state.over()) {
        try {
            const auto at = state.now();
            if (!at)
                break;
            checkBounds(state, *at);
            stalls::notice(state, *at);
            const bool work = state.scheduler.hasWork();
            if (state.finished && !work && state.scheduler.inFlight() == 0)
                break;
            // A stuck thread does not count among its kind's: each kind
            // gets its threads back at once, however many of the other's
            // (or its own) are stuck, until maxStalled are.
            for (const Share share : {Share::places, Share::shapes}) {
                if (!state.scheduler.hasWork(share) && state.finished)
                    continue;
                for (int n = stalls::active(state, *at, share);
                     n < state.wanted(share) && stalls::stuck(state, *at) < state.options.maxStalled; ++n)
                    pool::spawn(shared, share);
            }
        } catch (...) {
            ++state.failures;
        }
        state.monitor.waitFor(std::chrono::milliseconds(100));
    }
    state.monitor.notifyAll();
}

}  // namespace

bool start(const std::shared_ptr<State>& state)
{
    return threads::startDetached([state] { supervise(state); });
}

}  // namespace hoardwright::savefinder::supervisor
