#pragma once

#include "core/savefinder/engine/state.h"

namespace hoardwright::savefinder {

// Marks the search out of bounds once it has read Bounds::entries folder
// entries or run for Bounds::time; with the lock held.
inline void checkBounds(Search::State& state, SteadyClock::time_point at)
{
    if (!state.boundReached
        && (state.entries >= state.options.bounds.entries || at - state.startedAt >= state.options.bounds.time))
        state.boundReached = true;
}

}  // namespace hoardwright::savefinder
