// The programs end through system::exitProcess, which skips the static
// objects' destructors (a search thread may still use them). A sanitized
// build must still check for leaks there: a probe built with
// AddressSanitizer and ended the same way shows that a planted leak is
// reported, and that a clean run ends with the code it was given.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct ProbeRun {
    int code = -1;
    std::string output;
};

ProbeRun runProbe(const std::string& argument)
{
    // The sanitizer's own options, as the sanitized tests get them; leak
    // checks on, whatever the default of this system.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=1";
    const std::string command =
        "ASAN_OPTIONS='" + options + "' '" + std::string(HOARDWRIGHT_EXIT_PROBE) + "' " + argument + " 2>&1";
    ProbeRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    if (WIFEXITED(status))
        run.code = WEXITSTATUS(status);
    return run;
}

TEST(ExitProcess, SanitizedExitChecksForLeaks)
{
    struct Case {
        const char* name;
        const char* argument;
        bool leakReported;
    };
    const Case cases[] = {
        {"a leak planted before the exit is reported", "leak", true},
        {"nothing lost: the exit code given, no report", "clean", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProbeRun run = runProbe(c.argument);
        EXPECT_EQ(run.output.find("ERROR: LeakSanitizer: detected memory leaks") != std::string::npos, c.leakReported)
            << run.output;
        if (c.leakReported)
            EXPECT_NE(run.code, 3) << "the leak did not change the exit code";
        else
            EXPECT_EQ(run.code, 3) << run.output;
    }
}

}  // namespace
