#pragma once

#include "core/savefinder/engine/state.h"

#include <memory>

// The supervisor: a thread that keeps enough workers, replacing one stuck
// in a call (a stalled share), up to Options::maxThreads.
namespace hoardwright::savefinder::supervisor {

// Starts it; false when no thread could be had (the workers still run).
bool start(const std::shared_ptr<Search::State>& state);

}  // namespace hoardwright::savefinder::supervisor
