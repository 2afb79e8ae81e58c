// The Windows patch with its kernel32 calls made to fail one at a time:
// call N fails with a chosen error, once or from then on, for every N until
// the patch gets through.

#include "core/savegame/patchsteps_windows.h"
#include "scratch.h"
#include "support/faultplan.h"
#include "support/faultrows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace hoardwright::savegame {
namespace {

using wintest::ScratchDir;
using wintest::withGold;

enum class Call { Look, Open, Type, Info, Seek, Write, Flush, Close };

const char* callName(Call c)
{
    constexpr const char* names[] = {"GetFileAttributesExW",       "CreateFileW",      "GetFileType",
                                     "GetFileInformationByHandle", "SetFilePointerEx", "WriteFile",
                                     "FlushFileBuffers",           "CloseHandle"};
    return names[static_cast<int>(c)];
}

// The plan for one run: which calls fail and how. Calls are counted from 1
// in the order the patch makes them.
struct Faults : testing::FaultPlan<Call> {
    DWORD error = ERROR_IO_DEVICE;
    DWORD shortWrites = 0;   // WriteFile calls that write a single byte
    bool zeroWrite = false;  // WriteFile succeeds but writes nothing
    bool opened = false;
};

Faults plan;

bool shouldFail(Call c)
{
    if (!plan.fails(c))
        return false;
    SetLastError(plan.error);
    return true;
}

struct FaultyCalls {
    static BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info)
    {
        return shouldFail(Call::Look) ? FALSE : ::GetFileAttributesExW(path, level, info);
    }
    static HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE templateFile)
    {
        if (shouldFail(Call::Open))
            return INVALID_HANDLE_VALUE;
        const HANDLE h = ::CreateFileW(path, access, share, security, disposition, flags, templateFile);
        plan.opened = h != INVALID_HANDLE_VALUE;
        return h;
    }
    static DWORD GetFileType(HANDLE file) { return shouldFail(Call::Type) ? FILE_TYPE_UNKNOWN : ::GetFileType(file); }
    static BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info)
    {
        return shouldFail(Call::Info) ? FALSE : ::GetFileInformationByHandle(file, info);
    }
    static BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER to, PLARGE_INTEGER now, DWORD method)
    {
        return shouldFail(Call::Seek) ? FALSE : ::SetFilePointerEx(file, to, now, method);
    }
    static BOOL WriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
    {
        if (shouldFail(Call::Write))
            return FALSE;
        if (plan.zeroWrite) {
            *written = 0;
            return TRUE;
        }
        if (plan.shortWrites > 0) {
            --plan.shortWrites;
            size = 1;
        }
        const BOOL ok = ::WriteFile(file, data, size, written, overlapped);
        if (ok && *written > 0)
            plan.wrote = true;
        return ok;
    }
    static BOOL FlushFileBuffers(HANDLE file) { return shouldFail(Call::Flush) ? FALSE : ::FlushFileBuffers(file); }
    static BOOL CloseHandle(HANDLE handle)
    {
        // The handle is gone whatever the close reports.
        ::CloseHandle(handle);
        return shouldFail(Call::Close) ? FALSE : TRUE;
    }
};

// This system's words for the faults both systems share. MinGW-w64's
// winerror.h does not name ERROR_DISK_QUOTA_EXCEEDED (1295).
const testing::SystemFaultWords<Call, DWORD> kWords {
    .open = Call::Open,
    .write = Call::Write,
    .sync = Call::Flush,
    .close = Call::Close,
    .accessDenied = ERROR_ACCESS_DENIED,
    .readOnlyDisk = ERROR_WRITE_PROTECT,
    .fileInUse = ERROR_SHARING_VIOLATION,
    .diskFull = ERROR_DISK_FULL,
    .overQuota = 1295,
    .deviceError = ERROR_IO_DEVICE,
};

using testing::Outcome;

Outcome runPatch(const ScratchDir& dir, Faults faults)
{
    plan = std::move(faults);
    const auto save = dir / L"darkomen.sav";
    return testing::runOnFreshSave(save, [&] { return patchGoldWith<FaultyCalls>(save.wstring(), 1000); });
}

// Whatever fails, the patch is either a success with exactly the gold
// changed or a failure; a failure before the write leaves the file as it
// was; nothing that failed passes as success; an opened file is closed once.
TEST(PatchFaults, EveryFailurePointIsSafe)
{
    ScratchDir dir;
    testing::forEachFailurePoint<DWORD>(
        {ERROR_IO_DEVICE, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION, ERROR_DISK_FULL,
         ERROR_HANDLE_DISK_FULL, ERROR_WRITE_PROTECT, ERROR_NOT_READY, ERROR_INVALID_FUNCTION, ERROR_NETNAME_DELETED},
        [&](int n, bool persistent, DWORD error) {
            const Outcome run = runPatch(dir, testing::faultAt<Faults>(n, persistent, error));
            SCOPED_TRACE(testing::failureTrace(n, callName(plan.failedCall), static_cast<long>(error), persistent));
            EXPECT_EQ(plan.calls(Call::Close), plan.opened ? 1 : 0);
            // No call here is retried or optional: every failure is one.
            return testing::expectSafeAtFailurePoint(plan, run, 1000, false, callName(plan.failedCall));
        });
}

struct FaultCase {
    const char* name;
    Call call;
    DWORD error;
    PatchError expected;
    bool changed;  // the gold reached the file
};

class SingleFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SingleFault, HasTheExpectedOutcome)
{
    const auto& c = GetParam();
    ScratchDir dir;
    Faults f;
    f.failAt = 1;
    f.error = c.error;
    f.only = [call = c.call](Call made, long) { return made == call; };
    const Outcome run = runPatch(dir, f);
    EXPECT_STREQ(errorName(run.result.error), errorName(c.expected));
    EXPECT_EQ(run.result.sysError, static_cast<int>(c.error));
    EXPECT_EQ(run.after, c.changed ? withGold(run.before, 1000) : run.before);
}

// Windows' own faults: the look before the open, codes Linux has no word
// for, and the seek. The faults Linux has too are in the shared table below.
INSTANTIATE_TEST_SUITE_P(
    Calls, SingleFault,
    ::testing::Values(
        FaultCase {"look_not_found", Call::Look, ERROR_FILE_NOT_FOUND, PatchError::NotFound, false},
        FaultCase {"look_folder_not_found", Call::Look, ERROR_PATH_NOT_FOUND, PatchError::NotFound, false},
        FaultCase {"open_lock_violation", Call::Open, ERROR_LOCK_VIOLATION, PatchError::InUse, false},
        FaultCase {"open_gone_meanwhile", Call::Open, ERROR_FILE_NOT_FOUND, PatchError::NotFound, false},
        FaultCase {"open_drive_not_ready", Call::Open, ERROR_NOT_READY, PatchError::OpenFailed, false},
        FaultCase {"seek_fails", Call::Seek, ERROR_IO_DEVICE, PatchError::WriteFailed, false},
        FaultCase {"close_network_share_gone", Call::Close, ERROR_NETNAME_DELETED, PatchError::CloseFailed, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The faults both systems share (support/faultrows.h), in this system's words.
HOARDWRIGHT_SHARED_FAULT_TESTS();

TEST(PatchFaults, ShortWritesAreCompleted)
{
    ScratchDir dir;
    Faults f;
    f.shortWrites = 1;
    const Outcome run = runPatch(dir, f);
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.after, withGold(run.before, 1000));
    EXPECT_EQ(std::count(plan.seen.begin(), plan.seen.end(), Call::Write), 2);
}

TEST(PatchFaults, AWriteThatWritesNothingEndsTheLoop)
{
    ScratchDir dir;
    Faults f;
    f.zeroWrite = true;
    const Outcome run = runPatch(dir, f);
    EXPECT_EQ(run.result.error, PatchError::WriteFailed);
    EXPECT_EQ(run.after, run.before);
}

// What the handle leads to decides, not what the look saw: a path that
// turned out to be a device once open is refused and closed.
TEST(PatchFaults, AnOpenedDeviceIsRefused)
{
    ScratchDir dir;
    Faults f;
    f.failAt = 1;
    f.only = [](Call c, long) { return c == Call::Type; };
    const Outcome run = runPatch(dir, f);
    EXPECT_EQ(run.result.error, PatchError::NotRegularFile);
    EXPECT_EQ(run.after, run.before);
    EXPECT_EQ(std::count(plan.seen.begin(), plan.seen.end(), Call::Close), 1);
}

}  // namespace
}  // namespace hoardwright::savegame
