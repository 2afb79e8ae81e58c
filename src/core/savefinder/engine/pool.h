#pragma once

#include "core/savefinder/engine/state.h"

#include <memory>

// The search's worker threads: each takes a task from the scheduler, runs
// it without the lock (a source, or a folder's walk) and merges what it
// learned.
namespace hoardwright::savefinder::pool {

// Starts the workers and the supervisor; called with the lock held.
void start(const std::shared_ptr<Search::State>& state);

// Starts one more worker for a kind of work; with the lock held.
void spawn(const std::shared_ptr<Search::State>& state, Share share);

}  // namespace hoardwright::savefinder::pool
