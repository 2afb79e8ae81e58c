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

// Counts entries a running source read itself (Discovery::spend), from
// its thread and without the lock: the count is atomic, and once it
// reaches Bounds::entries the search is out of bounds at once, as a stop
// is, so that every other task sees it at its next look. False from then on.
inline bool spendEntries(Search::State& state, std::size_t entries)
{
    if (state.entries.fetch_add(entries) + entries >= state.options.bounds.entries)
        state.boundReached = true;
    return !state.over();
}

}  // namespace hoardwright::savefinder
