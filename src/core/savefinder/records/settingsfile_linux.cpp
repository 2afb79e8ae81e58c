#include "core/savefinder/records/settingsfile.h"

#include "core/savefinder/engine/search.h"
#include "core/system/descriptor_linux.h"
#include "core/system/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdint>

namespace hoardwright::savefinder {

namespace {

using system::Descriptor;

bool isRegular(const struct stat& st, std::uint64_t most)
{
    return S_ISREG(st.st_mode) && st.st_size >= 0 && static_cast<std::uint64_t>(st.st_size) <= most;
}

bool onKernelFileSystem(int handle)
{
    // procfs, sysfs, cgroup v1 and v2, debugfs, tracefs, securityfs,
    // configfs, pstore: mounted anywhere, still the kernel's.
    constexpr long kKernel[] = {0x9fa0,     0x62656572, 0x27e0eb,   0x63677270, 0x64626720,
                                0x74726163, 0x73636673, 0x62656570, 0x6165676C};
    struct statfs fs {};
    if (::fstatfs(handle, &fs) != 0)
        return true;
    for (const long type : kKernel)
        if (static_cast<long>(fs.f_type) == type)
            return true;
    return false;
}

// Opens a file for reading only once it is known to be a plain file: an
// O_PATH descriptor looks at the file without opening it (no FIFO writer
// released, no device driver called), and the file is then reopened
// through that very descriptor, so nothing can be swapped in between.
Descriptor openRegular(const std::string& path, std::uint64_t most)
{
    char real[PATH_MAX];
    // A settings file may be a link (dotfile managers make them); its
    // target is looked at, and the last step is never a link again. The
    // kernel's own files and the devices are no launcher's settings,
    // whatever links there: their sizes say nothing of what a read returns.
    if (!::realpath(path.c_str(), real) || system::isLinuxSystemPath(real))
        return Descriptor();
    const Descriptor handle(::open(real, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!handle)
        return Descriptor();
    struct stat st {};
    if (::fstat(handle.get(), &st) != 0 || !isRegular(st, most) || onKernelFileSystem(handle.get()))
        return Descriptor();
    const std::string self = "/proc/self/fd/" + std::to_string(handle.get());
    Descriptor fd(::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd && errno == ENOENT)
        // No /proc: open the name, still never following a link, and
        // let go unless it is the file just looked at.
        fd.reset(::open(real, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
    struct stat opened {};
    if (fd
        && (::fstat(fd.get(), &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino
            || !isRegular(opened, most)))
        fd.reset();
    return fd;
}

}  // namespace

std::optional<RecordFile> loadRecordFile(const std::string& path, std::uint64_t most)
{
    const Descriptor fd = openRegular(path, most);
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0)
        return std::nullopt;
    // What the file held when it was looked at: one that grows meanwhile
    // is read to that size, never past the bound.
    RecordFile file;
    file.volume = static_cast<std::uint64_t>(st.st_dev);
    file.index = static_cast<std::uint64_t>(st.st_ino);
    file.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), most)));
    std::size_t got = 0;
    while (got < file.bytes.size()) {
        const ssize_t n = ::read(fd.get(), file.bytes.data() + got, file.bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    file.bytes.resize(got);
    return file;
}

}  // namespace hoardwright::savefinder
