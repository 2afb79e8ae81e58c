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

void Monitor::wait()
{
    SleepConditionVariableSRW(&impl_->condition, &impl_->lock, INFINITE, 0);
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

DWORD WINAPI runBody(LPVOID parameter)
{
    auto* body = static_cast<std::function<void()>*>(parameter);
    // A body that throws would end the program: the search's own bodies
    // catch everything, this is the last net.
    try {
        (*body)();
    } catch (...) {
    }
    delete body;
    return 0;
}

}  // namespace

bool startDetached(std::function<void()> body)
{
    auto* owned = new std::function<void()>(std::move(body));
    const HANDLE thread = CreateThread(nullptr, 0, runBody, owned, 0, nullptr);
    if (!thread) {
        delete owned;
        return false;
    }
    CloseHandle(thread);  // detached: nobody waits for it
    return true;
}

void enterBackground()
{
    // Low CPU, I/O and memory priority for this thread alone.
    SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN);
}

}  // namespace hoardwright::savefinder::threads
