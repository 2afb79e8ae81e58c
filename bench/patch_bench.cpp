// The save patch against the bare system-call sequence that gives the same
// guarantees (look before opening, no pipe can block, exclusive lease,
// write, flush to disk, close), on a file in tmpfs.

#include "core/savegame/savegame.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Each benchmark makes its file before its timed loop and unlinks it afterwards. The process id in
// the name keeps two runs at once apart.
std::string makeSave()
{
    const std::string path = "/dev/shm/hoardwright-bench-" + std::to_string(getpid()) + ".sav";
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    // 49,152 bytes, so the two-byte write at offset 652 lands inside the file and never grows it.
    const std::vector<char> bytes(48 * 1024, 'x');
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    ::close(fd);
    return path;
}

void PatchGold(benchmark::State& state)
{
    const std::string path = makeSave();
    std::int32_t amount = 0;
    for (auto _ : state) {
        // The increment binds before the mask: the counter keeps growing while the amount passed
        // wraps from 65535 to 0.
        if (!hoardwright::savegame::patchGold(path, ++amount & 0xFFFF))
            state.SkipWithError("patch failed");
    }
    ::unlink(path.c_str());
}
BENCHMARK(PatchGold);

void RawSequence(benchmark::State& state)
{
    const std::string path = makeSave();
    std::int32_t amount = 0;
    for (auto _ : state) {
        struct stat before {
        }, after {};
        if (::stat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode))
            std::abort();
        // With O_NONBLOCK, a write-only open of a pipe that has no reader fails at once instead of
        // waiting.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 || ::fstat(fd, &after) != 0 || after.st_ino != before.st_ino)
            std::abort();
        ::fcntl(fd, F_SETFL, 0);
        // A write lease is granted only while no other descriptor holds the file open, so each
        // pass must close its own.
        if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0)
            std::abort();
        ++amount;
        // Low byte first: 300 is stored as 0x2C, 0x01.
        const unsigned char bytes[2] = {static_cast<unsigned char>(amount & 0xFF),
                                        static_cast<unsigned char>((amount >> 8) & 0xFF)};
        if (::pwrite(fd, bytes, 2, 652) != 2 || ::fsync(fd) != 0)
            std::abort();
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        if (::close(fd) != 0)
            std::abort();
    }
    ::unlink(path.c_str());
}
BENCHMARK(RawSequence);

}  // namespace

BENCHMARK_MAIN();
