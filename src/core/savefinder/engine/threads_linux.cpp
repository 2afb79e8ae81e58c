#include "core/savefinder/engine/threads.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace hoardwright::savefinder::threads {

struct Monitor::Impl {
    std::mutex mutex;
    std::condition_variable condition;
};

Monitor::Monitor()
    : impl_(std::make_unique<Impl>())
{}
Monitor::~Monitor() = default;

void Monitor::lock()
{
    impl_->mutex.lock();
}

void Monitor::unlock()
{
    impl_->mutex.unlock();
}

void Monitor::waitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> held(impl_->mutex, std::adopt_lock);
    impl_->condition.wait_for(held, timeout);
    held.release();
}

void Monitor::notifyAll()
{
    impl_->condition.notify_all();
}

namespace {

// The threads started and not yet ended. Never destroyed: a thread may
// still end while the process exits.
struct Alive {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

Alive& alive()
{
    static Alive* const all = new Alive;
    return *all;
}

void ended()
{
    Alive& a = alive();
    std::lock_guard<std::mutex> hold(a.mutex);
    --a.count;
    a.ended.notify_all();
}

}  // namespace

bool startDetached(std::function<void()> body)
{
    Alive& a = alive();
    {
        std::lock_guard<std::mutex> hold(a.mutex);
        ++a.count;
    }
    try {
        // A body that throws would end the program: the search's own
        // bodies catch everything, this is the last net.
        std::thread([owned = std::move(body)]() mutable noexcept {
            {
                std::function<void()> run = std::move(owned);
                try {
                    run();
                } catch (...) {}
            }
            ended();
        }).detach();
        return true;
    } catch (const std::system_error&) {
        ended();
        return false;  // no thread to be had: the search does without
    }
}

bool waitUntilAllEnded(std::chrono::milliseconds timeout)
{
    Alive& a = alive();
    std::unique_lock<std::mutex> hold(a.mutex);
    return a.ended.wait_for(hold, timeout, [&] { return a.count == 0; });
}

void yieldNow()
{
    std::this_thread::yield();
}

void enterBackground()
{
    // On Linux the nice value and the I/O priority belong to each thread,
    // so this lowers the calling thread alone, not the window's.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, tid, 19);
    // The idle I/O class: the disk serves the search only when nothing else
    // asks. Values from linux/ioprio.h (not installed everywhere).
    constexpr int kWhoProcess = 1;
    constexpr int kClassIdle = 3;
    constexpr int kClassShift = 13;
    ::syscall(SYS_ioprio_set, kWhoProcess, static_cast<int>(tid), kClassIdle << kClassShift);
}

}  // namespace hoardwright::savefinder::threads
