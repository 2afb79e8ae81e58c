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
    // Both called with the lock held; they give it up while waiting.
    void wait();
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
bool startDetached(std::function<void()> body);

// The calling thread at the lowest CPU and I/O priority the system offers
// without privileges, so that nothing else on the machine feels it.
void enterBackground();

}  // namespace hoardwright::savefinder::threads
