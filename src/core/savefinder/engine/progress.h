#pragma once

#include <atomic>
#include <cstdint>

// A lister's long call says it is moving: a big folder read chunk by chunk
// from a cold disk or a slow share takes longer than the stall time, yet
// each chunk that comes back is progress, where a call blocked in the file
// system brings none. The search's worker binds its task's count of calls
// to its thread (pool.cpp); a lister calls step() as each chunk arrives,
// which outside a search's task does nothing.
namespace hoardwright::savefinder::progress {

inline thread_local std::atomic<std::uint64_t>* bound = nullptr;

inline void step()
{
    if (bound)
        bound->fetch_add(1, std::memory_order_relaxed);
}

// Counts this thread's steps into counter while it lives.
class Binding {
public:
    explicit Binding(std::atomic<std::uint64_t>& counter)
        : previous_(bound)
    {
        bound = &counter;
    }
    ~Binding() { bound = previous_; }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

private:
    std::atomic<std::uint64_t>* previous_;
};

}  // namespace hoardwright::savefinder::progress
