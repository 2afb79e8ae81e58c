// Linked into the Qt widget tests whose forms may start the save search:
// the test program ends as the real one does, only once every search
// thread has ended, so that no thread still runs while the static objects
// it reads (the launcher table, the save patterns) are destroyed. The wait
// runs as the application object goes, at the end of main, before any of
// them.

#include "core/savefinder/engine/threads.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

void waitForSearchThreads()
{
    if (!hoardwright::savefinder::threads::waitUntilAllEnded(std::chrono::seconds(60))) {
        std::fputs("FAIL: a search thread was still running 60 s after the tests ended\n", stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
}

void waitAtTheEnd()
{
    qAddPostRoutine(waitForSearchThreads);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(waitAtTheEnd)
