#include "core/savefinder/engine/threads.h"

#include <windows.h>

namespace hoardwright::savefinder::threads {

struct Monitor::Impl {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE condition = CONDITION_VARIABLE_INIT;
};

Monitor::Monitor()
    : impl_(std::make_unique<Impl>())
{}
Monitor::~Monitor() = default;

void Monitor::lock()
{
    AcquireSRWLockExclusive(&impl_->lock);
}

void Monitor::unlock()
{
    ReleaseSRWLockExclusive(&impl_->lock);
}

void Monitor::waitFor(std::chrono::milliseconds timeout)
{
    SleepConditionVariableSRW(&impl_->condition, &impl_->lock, static_cast<DWORD>(timeout.count()), 0);
}

void Monitor::notifyAll()
{
    WakeAllConditionVariable(&impl_->condition);
}

namespace {

// The threads started and not yet ended (plain system objects: nothing to
// destroy at exit while a thread may still end).
SRWLOCK aliveLock = SRWLOCK_INIT;
CONDITION_VARIABLE aliveEnded = CONDITION_VARIABLE_INIT;
int aliveCount = 0;

void started()
{
    AcquireSRWLockExclusive(&aliveLock);
    ++aliveCount;
    ReleaseSRWLockExclusive(&aliveLock);
}

void ended()
{
    AcquireSRWLockExclusive(&aliveLock);
    --aliveCount;
    ReleaseSRWLockExclusive(&aliveLock);
    WakeAllConditionVariable(&aliveEnded);
}

DWORD WINAPI runBody(LPVOID parameter)
{
    auto* body = static_cast<std::function<void()>*>(parameter);
    // A body that throws would end the program: the search's own bodies
    // catch everything, this is the last net.
    try {
        (*body)();
    } catch (...) {}
    delete body;
    ended();
    return 0;
}

}  // namespace

bool startDetached(std::function<void()> body)
{
    auto* owned = new std::function<void()>(std::move(body));
    started();
    const HANDLE thread = CreateThread(nullptr, 0, runBody, owned, 0, nullptr);
    if (!thread) {
        delete owned;
        ended();
        return false;
    }
    CloseHandle(thread);  // detached: nobody waits for it
    return true;
}

bool waitUntilAllEnded(std::chrono::milliseconds timeout)
{
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(timeout.count());
    AcquireSRWLockExclusive(&aliveLock);
    while (aliveCount > 0) {
        const ULONGLONG now = GetTickCount64();
        if (now >= until)
            break;
        SleepConditionVariableSRW(&aliveEnded, &aliveLock, static_cast<DWORD>(until - now), 0);
    }
    const bool none = aliveCount == 0;
    ReleaseSRWLockExclusive(&aliveLock);
    return none;
}

void yieldNow()
{
    SwitchToThread();
}

void enterBackground()
{
    // Low CPU, I/O and memory priority for this thread alone.
    SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN);
}

}  // namespace hoardwright::savefinder::threads
