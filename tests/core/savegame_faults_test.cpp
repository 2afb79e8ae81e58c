// The patch with its system calls made to fail one at a time, the way
// SQLite's I/O error tests do: call N fails with a chosen errno, once or
// from then on, for every N until the patch gets through.

#include "core/savegame/patchsteps_linux.h"
#include "support/faultplan.h"
#include "support/faultrows.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace hoardwright::savegame {
namespace {

using testing::patternBytes;
using testing::readFile;
using testing::ScratchDir;
using testing::withGold;
using testing::writeFile;

enum class Call { Stat, Open, Fstat, Fstatfs, Fcntl, Lock, Pwrite, Fsync, Close };

const char* callName(Call c)
{
    constexpr const char* names[] = {"stat", "open", "fstat", "fstatfs", "fcntl", "lock", "pwrite", "fsync", "close"};
    return names[static_cast<int>(c)];
}

// The plan for one run: which calls fail and how. Calls are counted from 1
// in the order the patch makes them.
struct Faults : testing::FaultPlan<Call> {
    int error = EIO;
    int shortWriteAt = 0;  // pwrite call that writes a single byte
    std::function<void()> beforeOpen;
    int pwrites = 0;
};

Faults plan;

bool shouldFail(Call c, long arg = 0)
{
    if (!plan.fails(c, arg))
        return false;
    errno = plan.error;
    return true;
}

struct FaultyCalls {
    static int stat(const char* p, struct ::stat* st) { return shouldFail(Call::Stat) ? -1 : ::stat(p, st); }
    static int open(const char* p, int flags)
    {
        if (plan.beforeOpen)
            std::exchange(plan.beforeOpen, nullptr)();
        return shouldFail(Call::Open) ? -1 : ::open(p, flags);
    }
    static int fstat(int fd, struct ::stat* st) { return shouldFail(Call::Fstat) ? -1 : ::fstat(fd, st); }
    static int fstatfs(int fd, struct ::statfs* st) { return shouldFail(Call::Fstatfs) ? -1 : ::fstatfs(fd, st); }
    static int fcntl(int fd, int cmd, long arg) { return shouldFail(Call::Fcntl, cmd) ? -1 : ::fcntl(fd, cmd, arg); }
    static int lock(int fd, int cmd, struct ::flock* fl) { return shouldFail(Call::Lock) ? -1 : ::fcntl(fd, cmd, fl); }
    static ssize_t pwrite(int fd, const void* buf, size_t n, off_t at)
    {
        ++plan.pwrites;
        if (shouldFail(Call::Pwrite))
            return -1;
        if (plan.shortWriteAt == plan.pwrites)
            n = 1;
        const ssize_t done = ::pwrite(fd, buf, n, at);
        if (done > 0)
            plan.wrote = true;
        return done;
    }
    static int fsync(int fd) { return shouldFail(Call::Fsync) ? -1 : ::fsync(fd); }
    static int close(int fd)
    {
        // The descriptor is released whatever close reports, as on Linux.
        const bool fail = shouldFail(Call::Close);
        ::close(fd);
        return fail ? -1 : 0;
    }
};

// This system's words for the faults both systems share.
const testing::SystemFaultWords<Call, int> kWords {
    .open = Call::Open,
    .write = Call::Pwrite,
    .sync = Call::Fsync,
    .close = Call::Close,
    .accessDenied = EACCES,
    .readOnlyDisk = EROFS,
    .fileInUse = ETXTBSY,  // a running program
    .diskFull = ENOSPC,
    .overQuota = EDQUOT,
    .deviceError = EIO,
};

using testing::Outcome;

Outcome runPatch(const ScratchDir& dir, Faults faults, std::int32_t amount = 1000)
{
    plan = std::move(faults);
    const auto save = dir / "darkomen.sav";
    return testing::runOnFreshSave(save, [&] { return patchGoldWith<FaultyCalls>(save.string(), amount); });
}

// Whatever fails, the patch is either a success with exactly the gold
// changed, or a failure; and a failure before the write leaves the file as
// it was. A fault in the write or after it can never pass as success.
TEST(PatchFaults, EveryFailurePointIsSafe)
{
    ScratchDir dir;
    testing::forEachFailurePoint<int>(
        {EIO, EINTR, EAGAIN, EACCES, EINVAL, ENOSPC, EDQUOT, ENOLCK, EPERM}, [&](int n, bool persistent, int error) {
            const Outcome run = runPatch(dir, testing::faultAt<Faults>(n, persistent, error));
            const Call c = plan.failedCall;
            SCOPED_TRACE(testing::failureTrace(n, callName(c), error, persistent));
            // An interrupted open or write is retried; a failed lease or
            // lock request has its fallback; sync and close are final.
            const bool retried = error == EINTR && (c == Call::Open || c == Call::Pwrite) && !persistent;
            const bool mayPass = c != Call::Fsync && c != Call::Close && (c != Call::Pwrite || retried);
            return testing::expectSafeAtFailurePoint(plan, run, 1000, mayPass, callName(c));
        });
}

struct FaultCase {
    const char* name;
    Call call;
    int error;
    bool persistent;
    PatchError expected;
    bool changed;  // the gold was written
};

class SingleFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SingleFault, HasTheExpectedOutcome)
{
    const auto& c = GetParam();
    ScratchDir dir;
    Faults f;
    f.failAt = 1;
    f.persistent = c.persistent;
    f.error = c.error;
    f.only = [call = c.call](Call made, long arg) {
        // Lease requests are fcntl calls too; count only those.
        return made == call && (call != Call::Fcntl || arg == F_SETLEASE);
    };
    const Outcome run = runPatch(dir, f);
    EXPECT_EQ(std::string(errorName(run.result.error)), errorName(c.expected));
    EXPECT_EQ(run.after, c.changed ? withGold(run.before, 1000) : run.before);
    if (c.expected != PatchError::None) {
        EXPECT_EQ(run.result.sysError, c.error);
    }
}

// Linux's own faults: interrupted calls and the lease. The faults Windows
// has too are in the shared table below.
INSTANTIATE_TEST_SUITE_P(
    Calls, SingleFault,
    ::testing::Values(FaultCase {"eintr_on_open_is_retried", Call::Open, EINTR, false, PatchError::None, true},
                      FaultCase {"eintr_on_write_is_retried", Call::Pwrite, EINTR, false, PatchError::None, true},
                      FaultCase {"no_leases_falls_back_to_lock", Call::Fcntl, EINVAL, false, PatchError::None, true},
                      FaultCase {"not_owner_falls_back_to_lock", Call::Fcntl, EACCES, false, PatchError::None, true},
                      FaultCase {"lease_conflict_is_in_use", Call::Fcntl, EAGAIN, false, PatchError::InUse, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The faults both systems share (support/faultrows.h), in this system's words.
HOARDWRIGHT_SHARED_FAULT_TESTS();

// Without leases the whole-file lock decides: a conflict there is "in use";
// a file system with neither still gets its gold.
TEST(PatchFaults, LockDecidesWhenLeasesAreUnavailable)
{
    ScratchDir dir;
    Faults f;
    f.failAt = 1;
    f.persistent = true;
    f.only = [](Call c, long arg) { return c == Call::Lock || (c == Call::Fcntl && arg == F_SETLEASE); };

    f.error = EACCES;  // not the owner, then the lock is held by another
    Outcome outcome = runPatch(dir, f);
    EXPECT_EQ(outcome.result.error, PatchError::InUse);
    EXPECT_EQ(outcome.after, outcome.before);

    f.error = EINVAL;  // neither leases nor locks on this file system
    outcome = runPatch(dir, f);
    EXPECT_TRUE(outcome.result);
    EXPECT_EQ(outcome.after, withGold(outcome.before, 1000));
}

TEST(PatchFaults, ShortWriteIsCompleted)
{
    ScratchDir dir;
    Faults f;
    f.shortWriteAt = 1;
    const Outcome run = runPatch(dir, f, 0x1234);
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.after, withGold(run.before, 0x1234));
    EXPECT_EQ(plan.pwrites, 2);
}

TEST(PatchFaults, FileSwappedBetweenTheLookAndTheOpen)
{
    ScratchDir dir;
    const auto other = dir / "other.sav";
    writeFile(other, patternBytes(4096));
    Faults f;
    f.beforeOpen = [&] { std::filesystem::rename(other, dir / "darkomen.sav"); };
    const Outcome run = runPatch(dir, f);
    EXPECT_EQ(run.result.error, PatchError::FileChanged);
    EXPECT_EQ(readFile(dir / "darkomen.sav"), patternBytes(4096)) << "the file swapped in is left alone";
}

TEST(PatchFaults, CloseIsNeverRetriedAndAlwaysCalled)
{
    ScratchDir dir;
    for (const Call failing : {Call::Fstat, Call::Pwrite, Call::Fsync, Call::Close}) {
        Faults f;
        f.failAt = 1;
        f.only = [failing](Call c, long) { return c == failing; };
        runPatch(dir, f);
        EXPECT_EQ(std::count(plan.seen.begin(), plan.seen.end(), Call::Close), 1) << callName(failing);
    }
}

}  // namespace
}  // namespace hoardwright::savegame
