#pragma once

// The fault harness of the save patch's tests on either system, the way
// SQLite's I/O error tests do it: the patch runs over a table of system
// calls that counts every call and makes call N fail, once or from then
// on. Each system's test wraps its own calls around it and sets its own
// error code (errno, SetLastError) when a call is to fail.

#include "core/savegame/savegame.h"
#include "savebytes.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace hoardwright::testing {

template <class Call>
struct FaultPlan {
    int failAt = 0;           // 0: nothing fails
    bool persistent = false;  // every counted call from failAt on fails
    // Restricts which calls count (the call, and its command where one
    // call does several things, like fcntl).
    std::function<bool(Call, long)> only;

    int count = 0;
    bool wrote = false;  // a byte reached the file
    std::vector<Call> seen;
    Call failedCall {};
    bool injected = false;

    // Records the call and says whether it is to fail now.
    bool fails(Call c, long arg = 0)
    {
        seen.push_back(c);
        if (only && !only(c, arg))
            return false;
        ++count;
        const bool fail = failAt > 0 && (count == failAt || (persistent && count > failAt));
        if (fail) {
            if (!injected)
                failedCall = c;
            injected = true;
        }
        return fail;
    }

    int calls(Call c) const
    {
        int n = 0;
        for (const Call made : seen)
            n += made == c ? 1 : 0;
        return n;
    }
};

// Every failure point in turn: call n fails with each error, once and then
// from then on, for n = 1, 2, ... until a run in which nothing was made to
// fail. run(n, persistent, error) makes one run and returns whether a call
// was made to fail in it.
template <class Error, class Run>
void forEachFailurePoint(const std::vector<Error>& errors, Run run)
{
    int runs = 0;
    for (const bool persistent : {false, true}) {
        for (const Error error : errors) {
            for (int n = 1;; ++n) {
                ++runs;
                if (!run(n, persistent, error))
                    break;
            }
        }
    }
    std::printf("%d failure points checked\n", runs);
}

// One run of the patch over a fresh save: what it reported, and the
// save's bytes before and after.
struct Outcome {
    savegame::PatchResult result;
    std::vector<std::uint8_t> before, after;
};

template <class Patch>
Outcome runOnFreshSave(const std::filesystem::path& save, Patch patch)
{
    writeFile(save, patternBytes(2048));
    Outcome run;
    run.before = readFile(save);
    run.result = patch();
    run.after = readFile(save);
    return run;
}

// What a run's failure was, for the test's trace.
inline std::string failureTrace(int n, const char* call, long error, bool persistent)
{
    return "call " + std::to_string(n) + " (" + call + ") fails with " + std::to_string(error)
           + (persistent ? " from then on" : " once");
}

}  // namespace hoardwright::testing
