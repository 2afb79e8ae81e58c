#pragma once

// The faults both systems' save patches meet alike, as one table: a step of
// the patch fails for a reason both systems have, and both must report the
// same refusal and leave the save the same way. Each system's fault test
// runs every row through its own table of system calls (faultplan.h),
// naming the call that is the step and the error code that is the reason;
// faults only one system has stay in that system's own table.

#include "core/savegame/savegame.h"
#include "faultplan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>

namespace hoardwright::testing {

// The step of the patch that fails.
enum class PatchStep { Open, Write, Sync, Close };

// Why it fails, in words both systems have a code for.
enum class FaultReason {
    AccessDenied,  // EACCES, ERROR_ACCESS_DENIED
    ReadOnlyDisk,  // EROFS, ERROR_WRITE_PROTECT
    FileInUse,     // ETXTBSY (a running program), ERROR_SHARING_VIOLATION
    DiskFull,      // ENOSPC, ERROR_DISK_FULL
    OverQuota,     // EDQUOT, ERROR_DISK_QUOTA_EXCEEDED
    DeviceError,   // EIO, ERROR_IO_DEVICE
};

struct SharedFault {
    const char* name;
    PatchStep step;
    FaultReason reason;
    savegame::PatchError expected;
    bool changed;  // the gold reached the file
};

inline void PrintTo(const SharedFault& f, std::ostream* os)
{
    *os << f.name;
}

using savegame::PatchError;

// Every row fails its step once, and again from then on: a retry must not
// turn either into a success.
inline const SharedFault kSharedFaults[] = {
    {"open_denied", PatchStep::Open, FaultReason::AccessDenied, PatchError::AccessDenied, false},
    {"open_read_only_disk", PatchStep::Open, FaultReason::ReadOnlyDisk, PatchError::ReadOnly, false},
    {"open_in_use", PatchStep::Open, FaultReason::FileInUse, PatchError::InUse, false},
    {"write_device_error", PatchStep::Write, FaultReason::DeviceError, PatchError::WriteFailed, false},
    {"write_disk_full", PatchStep::Write, FaultReason::DiskFull, PatchError::WriteFailed, false},
    {"sync_device_error", PatchStep::Sync, FaultReason::DeviceError, PatchError::SyncFailed, true},
    {"close_device_error", PatchStep::Close, FaultReason::DeviceError, PatchError::CloseFailed, true},
    {"close_over_quota", PatchStep::Close, FaultReason::OverQuota, PatchError::CloseFailed, true},
};

// A system's words for the shared rows: its call for each step of the
// patch and its error code for each reason.
template <class Call, class Error>
struct SystemFaultWords {
    Call open, write, sync, close;
    Error accessDenied, readOnlyDisk, fileInUse, diskFull, overQuota, deviceError;

    Call call(PatchStep step) const
    {
        const Call calls[] = {open, write, sync, close};  // in PatchStep's order
        return calls[static_cast<int>(step)];
    }
    Error error(FaultReason reason) const
    {
        // In FaultReason's order.
        const Error errors[] = {accessDenied, readOnlyDisk, fileInUse, diskFull, overQuota, deviceError};
        return errors[static_cast<int>(reason)];
    }
};

// A row, and whether its fault stays from then on.
using SharedFaultRun = std::tuple<SharedFault, bool>;

inline auto sharedFaultRuns()
{
    return ::testing::Combine(::testing::ValuesIn(kSharedFaults), ::testing::Bool());
}

inline std::string sharedFaultName(const ::testing::TestParamInfo<SharedFaultRun>& info)
{
    return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_from_then_on" : "_once");
}

// A plan in which call n fails with the error, once or from then on.
template <class Faults, class Error>
Faults faultAt(int n, bool persistent, Error error)
{
    Faults f;
    f.failAt = n;
    f.persistent = persistent;
    f.error = error;
    return f;
}

// What a run of the patch with the row's fault must show: the refusal, the
// system's own code, and the save changed only where the gold reached it.
inline void expectSharedOutcome(const SharedFault& row, const Outcome& run, long systemError, std::int32_t gold)
{
    EXPECT_STREQ(savegame::errorName(run.result.error), savegame::errorName(row.expected));
    EXPECT_EQ(run.result.sysError, systemError);
    EXPECT_EQ(run.after, row.changed ? withGold(run.before, gold) : run.before);
}

// Runs the row through a system's calls, named by its words; runPatch(faults)
// patches a fresh save with 1000 gold under the plan.
template <class Faults, class Call, class Error, class RunPatch>
void runSharedFault(const SharedFaultRun& param, const SystemFaultWords<Call, Error>& words, RunPatch runPatch)
{
    const auto& [row, persistent] = param;
    Faults f = faultAt<Faults>(1, persistent, words.error(row.reason));
    f.only = [call = words.call(row.step)](Call made, long) { return made == call; };
    expectSharedOutcome(row, runPatch(f), static_cast<long>(f.error), 1000);
}

// The shared table's test, one body both systems run: placed in a fault
// test that has its Faults plan, its words kWords and runPatch(dir, faults).
#define HOARDWRIGHT_SHARED_FAULT_TESTS()                                                                               \
    class SharedFaults : public ::testing::TestWithParam<::hoardwright::testing::SharedFaultRun> {};                   \
    TEST_P(SharedFaults, HaveTheSameOutcomeOnBothSystems)                                                              \
    {                                                                                                                  \
        ::hoardwright::testing::runSharedFault<Faults>(GetParam(), kWords, [](const Faults& f) {                       \
            ScratchDir dir;                                                                                            \
            return runPatch(dir, f);                                                                                   \
        });                                                                                                            \
    }                                                                                                                  \
    INSTANTIATE_TEST_SUITE_P(BothSystems, SharedFaults, ::hoardwright::testing::sharedFaultRuns(),                     \
                             ::hoardwright::testing::sharedFaultName)

// Whatever fails, the patch is either a success with exactly the gold
// changed or a failure; a failure before any byte reached the file leaves
// it as it was; a success after a failed call is only one the system's
// patch may get past (a retried or optional call). Returns whether a call
// was made to fail in this run.
template <class Plan>
bool expectSafeAtFailurePoint(const Plan& plan, const Outcome& run, std::int32_t gold, bool successAllowed,
                              const char* failedCall)
{
    if (!plan.injected) {
        EXPECT_TRUE(run.result);  // past the last call: nothing failed
        EXPECT_EQ(run.after, withGold(run.before, gold));
        return false;
    }
    if (run.result) {
        EXPECT_EQ(run.after, withGold(run.before, gold));
        EXPECT_TRUE(successAllowed) << "a failed " << failedCall << " was reported as success";
    } else if (!plan.wrote) {
        EXPECT_EQ(run.after, run.before);
    }
    return true;
}

}  // namespace hoardwright::testing
