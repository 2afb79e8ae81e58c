#pragma once

#include "core/savefinder/engine/state.h"

// Which tasks are stalled: a worker whose task has made no progress for
// Options::stalledAfter is stuck in a call (a network share whose server
// is down), and the search neither waits for it nor counts it among its
// threads. A task makes progress when it gets back from a call into the
// search: the lister's, a place or source added, a look at the stop. Every
// task makes them as it works: a walk lists and looks at files through the
// lister, and each launcher record's parser looks at the stop every few
// hundred nodes (RecordBudget), so a long parse is progress and a call
// blocked in the file system is none. All under the monitor.
namespace hoardwright::savefinder::stalls {

// A task begins on this worker: its progress counts from now.
void begin(Search::State::Worker& worker, SteadyClock::time_point at);
// Looks at every busy worker: one that made a call back into the search
// since it was last looked at is making progress at `at`.
void notice(Search::State& state, SteadyClock::time_point at);
bool stalled(const Search::State& state, const Search::State::Worker& worker, SteadyClock::time_point at);
// Worker threads alive and not stalled, of one kind of work.
int active(const Search::State& state, SteadyClock::time_point at, Share share);
// Worker threads stuck in a call, of any kind.
int stuck(const Search::State& state, SteadyClock::time_point at);
// Nothing queued that can run, and no task under way but stalled ones
// (looked at afresh before saying so).
bool nothingLeft(Search::State& state, SteadyClock::time_point at);

}  // namespace hoardwright::savefinder::stalls
