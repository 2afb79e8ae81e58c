#pragma once

#include <chrono>
#include <functional>
#include <memory>

// The few threading parts the search needs, one implementation file per
// system: the Windows program is built without a POSIX threads runtime,
// where the standard library has no std::thread or std::mutex.
namespace hoardwright::savefinder::threads {

// A mutex and one condition to wait on under it.
class Monitor {
public:
    Monitor();
    ~Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    void lock();
    void unlock();
    // Called with the lock held; gives it up while waiting.
    void waitFor(std::chrono::milliseconds timeout);
    void notifyAll();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

class Locked {
public:
    explicit Locked(Monitor& m)
        : m_(m)
    {
        m_.lock();
    }
    ~Locked() { m_.unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    Monitor& m_;
};

// Starts a thread that is never joined. False when none could be started.
// The body and what it holds are destroyed on that thread before it counts
// as ended (see waitUntilAllEnded).
bool startDetached(std::function<void()> body);

// Waits until every thread startDetached started has ended, or the
// timeout; true when none is left. For test mains and benchmarks, which
// end as the program does only once the search is gone.
bool waitUntilAllEnded(std::chrono::milliseconds timeout);

// Lets another thread run (a short wait in a loop).
void yieldNow();

// The calling thread at the lowest CPU and I/O priority the system offers
// without privileges, so that nothing else on the machine feels it.
void enterBackground();

}  // namespace hoardwright::savefinder::threads
