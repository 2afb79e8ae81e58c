#pragma once

#include "core/savefinder/engine/state.h"

#include <memory>

// The supervisor: a thread that keeps enough workers for each kind of work,
// replacing one stuck in a call (a stalled share) while fewer than
// Options::maxStalled are stuck.
namespace hoardwright::savefinder::supervisor {

// Starts it; false when no thread could be had (the workers still run).
bool start(const std::shared_ptr<Search::State>& state);

}  // namespace hoardwright::savefinder::supervisor
