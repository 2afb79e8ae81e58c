#include "savegame.h"

#include "patchsteps_linux.h"

#include <csignal>
#include <mutex>

namespace hoardwright::savegame {

namespace {

// A program that opens the save while we hold the write lease makes the
// kernel send us SIGIO, whose default action ends the process. Nobody else
// in this program uses SIGIO, so it is ignored; the other program then
// simply waits the few milliseconds until we let go of the lease.
void ignoreLeaseBreakSignal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            sigaction(SIGIO, &ignore, nullptr);
        }
    });
}

}  // namespace

PatchResult patchGold(const std::string& path, std::int32_t amount)
{
    ignoreLeaseBreakSignal();
    return patchGoldWith<PosixCalls>(path, amount);
}

}  // namespace hoardwright::savegame
