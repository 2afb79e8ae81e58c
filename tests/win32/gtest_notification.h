#pragma once

// GoogleTest on MinGW's win32 thread model, whose libstdc++ (GCC 12) has no
// std::mutex or std::condition_variable. GoogleTest uses them only in this
// one class, to start the threads of its own thread-safety tests, which our
// tests never run; everything else of its locking is Windows' own. Given to
// every GoogleTest compile with -include and GTEST_HAS_NOTIFICATION_=1.

#include <atomic>

namespace testing::internal {

class Notification {
public:
    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { notified_.store(true); }
    void WaitForNotification()
    {
        while (!notified_.load()) {}
    }

private:
    std::atomic<bool> notified_ {false};
};

}  // namespace testing::internal
