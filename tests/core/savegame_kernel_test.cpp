// The patch against what a real kernel does to it: full and read-only file
// systems, immutable files, other users' files, running programs, devices
// and pipes. Needs root for mounts and file flags; each case runs in this
// process's own mount namespace, so nothing leaks to the machine.

#include "core/savegame/savegame.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hoardwright::savegame {
namespace {

// The scratch folder and the save's bytes (support/scratchdir.h).
using namespace hoardwright::testing;

bool privateMounts = false;

class KernelCase : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root (mounts, file flags, other users): run the tests as root to cover these";
    }

    // A small tmpfs of its own inside the scratch folder.
    std::filesystem::path mountTmpfs(const char* options)
    {
        if (!privateMounts)
            throw std::runtime_error("no mount namespace of our own here");
        const auto at = dir_ / "fs";
        std::filesystem::create_directory(at);
        if (mount("hoardwright", at.c_str(), "tmpfs", 0, options) != 0)
            throw std::runtime_error("mount tmpfs");
        mounts_.push_back(at);
        return at;
    }

    void TearDown() override
    {
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it)
            umount2(it->c_str(), MNT_DETACH);
    }

    ScratchDir dir_;
    std::vector<std::filesystem::path> mounts_;
};

PatchResult timedPatch(const std::filesystem::path& path)
{
    const auto start = std::chrono::steady_clock::now();
    const PatchResult r = patchGold(path.string(), 1000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    return r;
}

TEST_F(KernelCase, FullFileSystemWithAHoleAtTheField)
{
    if (!privateMounts)
        GTEST_SKIP() << "no mount namespace of our own here";
    const auto fs = mountTmpfs("size=64k");
    const auto save = fs / "darkomen.sav";
    {
        const int fd = ::open(save.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_EQ(ftruncate(fd, 8192), 0);  // sparse: no block behind byte 652
        ::close(fd);
    }
    const std::vector<std::uint8_t> block(4096, 0xAA);
    for (int i = 0;; ++i) {
        const auto filler = fs / ("filler" + std::to_string(i));
        const int fd = ::open(filler.c_str(), O_CREAT | O_WRONLY, 0644);
        const bool full = fd < 0 || ::write(fd, block.data(), block.size()) < static_cast<ssize_t>(block.size());
        if (fd >= 0)
            ::close(fd);
        if (full)
            break;
    }
    const auto before = readFile(save);
    const PatchResult r = timedPatch(save);
    EXPECT_EQ(r.error, PatchError::WriteFailed);
    EXPECT_EQ(r.sysError, ENOSPC);
    EXPECT_EQ(readFile(save), before);
}

TEST_F(KernelCase, ReadOnlyMount)
{
    if (!privateMounts)
        GTEST_SKIP() << "no mount namespace of our own here";
    const auto fs = mountTmpfs("size=1m");
    const auto save = fs / "darkomen.sav";
    writeFile(save, patternBytes(1024));
    ASSERT_EQ(mount("hoardwright", fs.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0);
    EXPECT_EQ(timedPatch(save).error, PatchError::ReadOnly);
    EXPECT_EQ(readFile(save), patternBytes(1024));
}

TEST_F(KernelCase, ImmutableAndAppendOnlyFiles)
{
    for (const int flag : {FS_IMMUTABLE_FL, FS_APPEND_FL}) {
        const auto save = dir_ / "darkomen.sav";
        writeFile(save, patternBytes(1024));
        const int fd = ::open(save.c_str(), O_RDONLY);
        int flags = 0;
        ASSERT_EQ(ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
        const int set = flags | flag;
        if (ioctl(fd, FS_IOC_SETFLAGS, &set) != 0) {
            ::close(fd);
            GTEST_SKIP() << "this file system keeps no immutable or append-only flag";
        }
        EXPECT_EQ(timedPatch(save).error, PatchError::AccessDenied) << "flag " << flag;
        EXPECT_EQ(readFile(save), patternBytes(1024));
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
        ::close(fd);
    }
}

TEST_F(KernelCase, AnotherUsersFileWithoutPermission)
{
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    const auto save = dir_ / "darkomen.sav";
    writeFile(save, patternBytes(1024));
    chmod(save.c_str(), 0644);  // root's, readable by all, writable by root alone

    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(100);
        _exit(static_cast<int>(patchGold(save.string(), 1000).error));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 100) << "could not become nobody";
    EXPECT_EQ(PatchError(WEXITSTATUS(status)), PatchError::AccessDenied);
    EXPECT_EQ(readFile(save), patternBytes(1024));
}

TEST_F(KernelCase, RunningProgram)
{
    const auto program = dir_ / "darkomen.run";
    std::filesystem::copy_file("/bin/sleep", program);
    const auto before = readFile(program);
    const pid_t child = fork();
    if (child == 0) {
        execl(program.c_str(), "sleep", "10", static_cast<char*>(nullptr));
        _exit(1);
    }
    // Wait until the program is really running from the file.
    for (int i = 0; i < 200; ++i) {
        const int fd = ::open(program.c_str(), O_WRONLY);
        if (fd < 0 && errno == ETXTBSY)
            break;
        if (fd >= 0)
            ::close(fd);
        usleep(5000);
    }
    const PatchResult r = timedPatch(program);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(r.error, PatchError::InUse);
    EXPECT_EQ(readFile(program), before);
}

TEST_F(KernelCase, DevicesAndPipes)
{
    EXPECT_EQ(timedPatch("/dev/full").error, PatchError::NotRegularFile);
    EXPECT_EQ(timedPatch("/dev/zero").error, PatchError::NotRegularFile);

    // A pipe with a reader waiting, and a link to it: never opened, so the
    // reader gets nothing.
    const auto fifo = dir_ / "darkomen.pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::filesystem::create_symlink(fifo, dir_ / "darkomen.link");
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(timedPatch(fifo).error, PatchError::NotRegularFile);
    EXPECT_EQ(timedPatch(dir_ / "darkomen.link").error, PatchError::NotRegularFile);
    char c;
    EXPECT_EQ(::read(reader, &c, 1), 0) << "nothing was written into the pipe";
    ::close(reader);
}

TEST_F(KernelCase, LoopBlockDevice)
{
    const auto image = dir_ / "disk.img";
    writeFile(image, patternBytes(1 << 20));
    const std::string attach =
        "losetup --find --show " + image.string() + " > " + (dir_ / "dev").string() + " 2>/dev/null";
    if (std::system(attach.c_str()) != 0)
        GTEST_SKIP() << "no loop devices here";
    const auto dev = readFile(dir_ / "dev");
    std::string device(dev.begin(), dev.end());
    while (!device.empty() && device.back() == '\n')
        device.pop_back();
    const PatchResult r = timedPatch(device);
    std::system(("losetup -d " + device).c_str());
    EXPECT_EQ(r.error, PatchError::NotRegularFile);
    EXPECT_EQ(readFile(image), patternBytes(1 << 20));
}

}  // namespace
}  // namespace hoardwright::savegame

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Our own mount namespace, so that no test mount is seen outside. In a
    // chroot "/" is no mount point and cannot be made private: then the
    // mounts are made only under our scratch folder and undone at the end.
    if (geteuid() == 0 && unshare(CLONE_NEWNS) == 0) {
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        hoardwright::savegame::privateMounts = true;
    }
    return RUN_ALL_TESTS();
}
