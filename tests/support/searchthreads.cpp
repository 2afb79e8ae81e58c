// Linked into the tests that start searches: the test program ends as the
// real one does, only once every search thread has ended (a test that
// leaves a stalled call behind releases it), so that no thread still runs
// while the static objects are destroyed.

#include "core/savefinder/engine/threads.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

class SearchThreadsEnd : public ::testing::Environment {
public:
    void TearDown() override
    {
        EXPECT_TRUE(hoardwright::savefinder::threads::waitUntilAllEnded(std::chrono::seconds(60)))
            << "a search thread was still running when the tests ended";
    }
};

[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new SearchThreadsEnd);

}  // namespace
