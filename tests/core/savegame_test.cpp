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

using testing::ScratchDir;
using testing::patternBytes;
using testing::readFile;
using testing::writeFile;

struct EncodeCase {
    const char* name;
    std::int32_t amount;
    std::uint8_t low, high;
};

class EncodeGold : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeGold, StoresLowSixteenBitsLowByteFirst)
{
    const auto& c = GetParam();
    ScratchDir dir;
    const auto save = dir / "darkomen.sav";
    const auto before = patternBytes(1024);
    writeFile(save, before);

    ASSERT_TRUE(patchGold(save.string(), c.amount));

    auto expected = before;
    expected[652] = c.low;
    expected[653] = c.high;
    EXPECT_EQ(readFile(save), expected);
}

INSTANTIATE_TEST_SUITE_P(Amounts, EncodeGold,
                         ::testing::Values(EncodeCase{"zero", 0, 0x00, 0x00}, EncodeCase{"byte_max", 255, 0xFF, 0x00},
                                           EncodeCase{"thousand", 1000, 0xE8, 0x03},
                                           EncodeCase{"field_max", 65535, 0xFF, 0xFF},
                                           EncodeCase{"beyond_field_keeps_low_bits", 65536 + 0x1234, 0x34, 0x12},
                                           EncodeCase{"minus_one", -1, 0xFF, 0xFF}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SizeCase {
    const char* name;
    std::size_t size;
    std::size_t sizeAfter;
};

class PatchSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PatchSizes, ChangesOnlyTheGoldField)
{
    const auto& c = GetParam();
    ScratchDir dir;
    const auto save = dir / "darkomen.001";
    const auto before = patternBytes(c.size);
    writeFile(save, before);

    ASSERT_TRUE(patchGold(save.string(), 1000));

    const auto after = readFile(save);
    ASSERT_EQ(after.size(), c.sizeAfter);
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i == 652)
            EXPECT_EQ(after[i], 0xE8);
        else if (i == 653)
            EXPECT_EQ(after[i], 0x03);
        else
            EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PatchSizes,
                         ::testing::Values(SizeCase{"exactly_652_grows_to_654", 652, 654},
                                           SizeCase{"653_grows_to_654", 653, 654},
                                           SizeCase{"exactly_654", 654, 654}, SizeCase{"typical_save", 48 * 1024, 48 * 1024}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Patch, TwiceWithTheSameAmountEqualsOnce)
{
    ScratchDir dir;
    const auto save = dir / "darkomen.sav";
    writeFile(save, patternBytes(2000));
    ASSERT_TRUE(patchGold(save.string(), 4242));
    const auto once = readFile(save);
    ASSERT_TRUE(patchGold(save.string(), 4242));
    EXPECT_EQ(readFile(save), once);
}

// A child process that keeps the save open until the test lets it go.
class Holder {
public:
    enum class Mode { Reading, Writing, Mapped };

    Holder(const std::filesystem::path& path, Mode mode)
    {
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
            _exit(0);
        }
        char c;
        (void)!read(ready[0], &c, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
    }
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

INSTANTIATE_TEST_SUITE_P(
    Situations, PatchRefusals,
    ::testing::Values(
        RefusalCase{"empty_path", PatchError::EmptyPath, [](const ScratchDir&) { return std::string(); }},
        RefusalCase{"missing_file", PatchError::NotFound,
                    [](const ScratchDir& d) { return (d / "darkomen.002").string(); }},
        RefusalCase{"missing_folder", PatchError::NotFound,
                    [](const ScratchDir& d) { return (d / "nowhere" / "darkomen.sav").string(); }},
        RefusalCase{"dangling_link", PatchError::NotFound,
                    [](const ScratchDir& d) {
                        std::filesystem::create_symlink(d / "gone.sav", d / "link.sav");
                        return (d / "link.sav").string();
                    }},
        RefusalCase{"directory", PatchError::NotRegularFile,
                    [](const ScratchDir& d) {
                        std::filesystem::create_directory(d / "darkomen.dir");
                        return (d / "darkomen.dir").string();
                    }},
        RefusalCase{"fifo_without_reader", PatchError::NotRegularFile,
                    [](const ScratchDir& d) {
                        mkfifo((d / "darkomen.fifo").c_str(), 0644);
                        return (d / "darkomen.fifo").string();
                    }},
        RefusalCase{"dev_null", PatchError::NotRegularFile, [](const ScratchDir&) { return std::string("/dev/null"); }},
        RefusalCase{"shorter_than_the_field", PatchError::TooShort,
                    [](const ScratchDir& d) {
                        writeFile(d / "short.sav", patternBytes(100));
                        return (d / "short.sav").string();
                    }},
        RefusalCase{"one_byte_short", PatchError::TooShort,
                    [](const ScratchDir& d) {
                        writeFile(d / "short.sav", patternBytes(651));
                        return (d / "short.sav").string();
                    }},
        RefusalCase{"read_only", PatchError::ReadOnly,
                    [](const ScratchDir& d) {
                        writeFile(d / "ro.sav", patternBytes(1024));
                        chmod((d / "ro.sav").c_str(), 0444);
                        return (d / "ro.sav").string();
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

class PatchWhileHeld : public ::testing::TestWithParam<Holder::Mode> {};

TEST_P(PatchWhileHeld, RefusesAFileAnotherProgramHasOpen)
{
    ScratchDir dir;
    const auto save = dir / "darkomen.sav";
    writeFile(save, patternBytes(4096));
    {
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
                             case Holder::Mode::Reading: return std::string("open_for_reading");
                             case Holder::Mode::Writing: return std::string("open_for_writing");
                             case Holder::Mode::Mapped: return std::string("mapped");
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
        }
    }
    int patched = 0, inUse = 0;
    for (int i = 0; i < 300; ++i) {
        const PatchResult r = patchGold(save.string(), i);
        if (r)
            ++patched;
        else if (r.error == PatchError::InUse)
            ++inUse;
        else
            ADD_FAILURE() << errorName(r.error);
    }
    kill(opener, SIGKILL);
    waitpid(opener, nullptr, 0);
    EXPECT_EQ(patched + inUse, 300);
    EXPECT_GT(patched, 0);
    ASSERT_TRUE(patchGold(save.string(), 7));
    auto expected = patternBytes(4096);
    expected[652] = 7;
    expected[653] = 0;
    EXPECT_EQ(readFile(save), expected);
}

}  // namespace
}  // namespace hoardwright::savegame
