/*
 * Runs patchGold on Linux against paths that are no plain saves and against saves another process
 * has open. A refusal case builds its path in a scratch folder, calls the patch, then checks the
 * error, the time taken and that nothing was created or changed. For a held save, a forked child
 * keeps the file open: it must report over a pipe before the patch runs, and must have ended
 * before the second try. The last test uses no pipes and has a child open the save over and over.
 */
#include "core/savegame/savegame.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hoardwright::savegame {
namespace {

// The scratch folder and the save's bytes (support/scratchdir.h).
using namespace hoardwright::testing;

// A child process that keeps the save open until the test lets it go.
class Holder {
public:
    // Mapped is held by the mapping alone, since its descriptor is closed before the child
    // reports.
    enum class Mode { Reading, Writing, Mapped };

    Holder(const std::filesystem::path& path, Mode mode)
    {
        // ready carries one byte from child to parent. Nothing is written to release: its closing
        // is the signal. The child therefore closes its own copy of the write end, or its read
        // would never see the end.
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(release[1]);
            ::close(ready[0]);
            const int fd = ::open(path.c_str(), mode == Mode::Writing ? O_RDWR : O_RDONLY);
            if (mode == Mode::Mapped) {
                void* map = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
                ::close(fd);
                if (map == MAP_FAILED)
                    _exit(2);
            }
            char c = 'r';
            (void)!write(ready[1], &c, 1);
            (void)!read(release[0], &c, 1);
            // Ends the child without running exit handlers or flushing stdio buffers that fork
            // copied from the parent.
            _exit(0);
        }
        // Blocks until the child's byte arrives, so the file is already held when the constructor
        // returns.
        char c;
        (void)!read(ready[0], &c, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
    }
    // The close must come before the wait: the child leaves its read when the last write end is
    // gone, and waiting first would hang. Once waitpid returns, the child's descriptor or mapping
    // is gone too.
    ~Holder()
    {
        ::close(release_);
        int status;
        waitpid(pid_, &status, 0);
    }

private:
    pid_t pid_;
    int release_;
};

struct RefusalCase {
    const char* name;
    PatchError expected;
    // Makes the situation inside the folder and returns the path to patch.
    std::function<std::string(const ScratchDir&)> setUp;
};

class PatchRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PatchRefusals, ReportsWhyAndChangesNothing)
{
    const auto& c = GetParam();
    ScratchDir dir;
    const auto save = dir / "darkomen.sav";
    writeFile(save, patternBytes(1024));
    const std::string path = c.setUp(dir);
    const auto listing = dir.listing();
    std::vector<std::uint8_t> before;
    // stat follows links, so it fails on the dangling one. The type check keeps the FIFO away from
    // readFile, where an open could wait for a writer.
    struct stat st {};
    if (!path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        before = readFile(path);

    const auto started = std::chrono::steady_clock::now();
    const PatchResult result = patchGold(path, 1000);
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_FALSE(result);
    EXPECT_EQ(errorName(result.error), std::string(errorName(c.expected)));
    EXPECT_LT(took, std::chrono::seconds(1)) << "the patch must never wait on the file";
    EXPECT_EQ(dir.listing(), listing) << "nothing may be created";
    if (!before.empty()) {
        EXPECT_EQ(readFile(path), before);
    }
    EXPECT_EQ(readFile(save), patternBytes(1024));
}

// A plain open for writing would wait on a FIFO with no reader, which the time limit catches. An
// open that creates would follow link.sav and make gone.sav, which the listing catches.
INSTANTIATE_TEST_SUITE_P(Situations, PatchRefusals,
                         ::testing::Values(RefusalCase {"dangling_link", PatchError::NotFound,
                                                        [](const ScratchDir& d) {
                                                            std::filesystem::create_symlink(d / "gone.sav",
                                                                                            d / "link.sav");
                                                            return (d / "link.sav").string();
                                                        }},
                                           RefusalCase {"fifo_without_reader", PatchError::NotRegularFile,
                                                        [](const ScratchDir& d) {
                                                            mkfifo((d / "darkomen.fifo").c_str(), 0644);
                                                            return (d / "darkomen.fifo").string();
                                                        }},
                                           RefusalCase {"dev_null", PatchError::NotRegularFile,
                                                        [](const ScratchDir&) { return std::string("/dev/null"); }}),
                         [](const auto& info) { return std::string(info.param.name); });

class PatchWhileHeld : public ::testing::TestWithParam<Holder::Mode> {};

TEST_P(PatchWhileHeld, RefusesAFileAnotherProgramHasOpen)
{
    ScratchDir dir;
    const auto save = dir / "darkomen.sav";
    writeFile(save, patternBytes(4096));
    {
        // The end of this block runs the destructor, so the second patch below meets a file the
        // child no longer holds.
        Holder holder(save, GetParam());
        const PatchResult result = patchGold(save.string(), 1000);
        EXPECT_EQ(result.error, PatchError::InUse) << errorName(result.error);
    }
    EXPECT_EQ(readFile(save), patternBytes(4096));
    EXPECT_TRUE(patchGold(save.string(), 1000)) << "once the other program lets go, the patch works";
}

INSTANTIATE_TEST_SUITE_P(Holders, PatchWhileHeld,
                         ::testing::Values(Holder::Mode::Reading, Holder::Mode::Writing, Holder::Mode::Mapped),
                         [](const auto& info) {
                             switch (info.param) {
                             case Holder::Mode::Reading:
                                 return std::string("open_for_reading");
                             case Holder::Mode::Writing:
                                 return std::string("open_for_writing");
                             case Holder::Mode::Mapped:
                                 return std::string("mapped");
                             }
                             return std::string();
                         });

// Another program opening the save while the patch holds it: the lease
// makes the kernel signal us, which must not end the program, and the
// other program's open simply waits until the patch lets go.
TEST(Patch, SurvivesAnotherProgramOpeningTheSaveMeanwhile)
{
    ScratchDir dir;
    const auto save = dir / "darkomen.sav";
    writeFile(save, patternBytes(4096));
    const pid_t opener = fork();
    if (opener == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that died
        for (;;) {
            const int fd = ::open(save.c_str(), O_RDONLY);
            if (fd >= 0)
                ::close(fd);
            // As another program does, between its opens: a loop with no
            // pause at all left the patch no moment on a loaded machine.
            ::usleep(200);
        }
    }
    int patched = 0, inUse = 0;
    // ADD_FAILURE records an unexpected error and goes on; an ASSERT here would leave the test
    // before the opener is killed.
    for (int i = 0; i < 300; ++i) {
        const PatchResult r = patchGold(save.string(), i);
        if (r)
            ++patched;
        else if (r.error == PatchError::InUse)
            ++inUse;
        else
            ADD_FAILURE() << errorName(r.error);
    }
    // The opener loops for ever and must be gone before the final patch, which has to succeed at
    // the first try.
    kill(opener, SIGKILL);
    waitpid(opener, nullptr, 0);
    EXPECT_EQ(patched + inUse, 300);
    // Without this, a patch that answered InUse all 300 times would pass the sum above.
    EXPECT_GT(patched, 0);
    ASSERT_TRUE(patchGold(save.string(), 7));
    EXPECT_EQ(readFile(save), testing::withGold(patternBytes(4096), 7));
}

}  // namespace
}  // namespace hoardwright::savegame
