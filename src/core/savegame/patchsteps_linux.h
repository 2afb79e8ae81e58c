#pragma once

// The patch's steps, written once against a table of system calls so that
// tests can make any single call fail. The product instantiates it with
// PosixCalls (plain inline forwards to libc), so the seam costs nothing.

#include "refusal.h"
#include "savegame.h"
#include "savename.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <unistd.h>

namespace hoardwright::savegame {

struct PosixCalls {
    static int stat(const char* path, struct ::stat* st) { return ::stat(path, st); }
    static int open(const char* path, int flags) { return ::open(path, flags); }
    static int fstat(int fd, struct ::stat* st) { return ::fstat(fd, st); }
    static int fstatfs(int fd, struct ::statfs* st) { return ::fstatfs(fd, st); }
    static int fcntl(int fd, int cmd, long arg) { return ::fcntl(fd, cmd, arg); }
    static int lock(int fd, int cmd, struct ::flock* fl) { return ::fcntl(fd, cmd, fl); }
    static ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) { return ::pwrite(fd, buf, n, at); }
    static int fsync(int fd) { return ::fsync(fd); }
    static int close(int fd) { return ::close(fd); }
};

namespace detail {

// An interrupted call is tried again, but not forever: a storm of signals
// must not hang the program.
inline constexpr int kInterruptedRetries = 100;

// Network file systems answer a lease request with EAGAIN for reasons other
// than a second opener, so there the byte-range lock decides instead.
inline bool leasesAmbiguous(long fsType)
{
    switch (static_cast<unsigned long>(fsType) & 0xFFFFFFFFul) {
    case 0x6969ul:      // NFS
    case 0x517Bul:      // SMB
    case 0xFF534D42ul:  // CIFS
    case 0xFE534D42ul:  // SMB2
        return true;
    default:
        return false;
    }
}

// What a stat of the save says before and after it is opened. A file with no
// write permission bit is read-only for everyone, root included, which is
// what a player who marked a save read-only means.
inline PatchError classify(const struct ::stat& st)
{
    return refusal({.regularFile = S_ISREG(st.st_mode),
                    .size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0,
                    .readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0});
}

inline PatchError openError(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return PatchError::NotFound;
    case EACCES:
    case EPERM:
        return PatchError::AccessDenied;
    case EROFS:
        return PatchError::ReadOnly;
    case ETXTBSY:
    case EBUSY:
    case EWOULDBLOCK:  // another program holds a lease on it
        return PatchError::InUse;
    case EISDIR:
    case ENXIO:  // a pipe without a reader, a device without a driver
    case ENODEV:
        return PatchError::NotRegularFile;
    default:
        return PatchError::OpenFailed;
    }
}

enum class Hold { None, Lease, Lock };

// An open-file-description lock over the whole file (a length of 0 reaches
// past any end), taken or let go without waiting.
template <class Calls>
int setWholeFileLock(int fd, short type)
{
    struct ::flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    return Calls::lock(fd, F_OFD_SETLK, &fl);
}

// Takes the nearest thing Linux has to an open that nobody else may share:
// a write lease, which the kernel grants only when no other descriptor of
// the file is open anywhere (mappings included) and which makes later
// openers wait until we let go. Where leases are not available, a lock on
// the whole file keeps out every program that locks before writing.
template <class Calls>
PatchResult acquire(int fd, Hold& hold)
{
    if (Calls::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        hold = Hold::Lease;
        return {};
    }
    const int leaseError = errno;
    if (leaseError == EAGAIN || leaseError == EBUSY) {
        // Only asked when it matters, to keep the usual road short.
        struct ::statfs fs {};
        if (Calls::fstatfs(fd, &fs) != 0 || !leasesAmbiguous(fs.f_type))
            return {PatchError::InUse, leaseError};
    }
    // EACCES (not the owner), EINVAL or ENOLCK (no leases here), or a
    // network file system: the lock decides.
    if (setWholeFileLock<Calls>(fd, F_WRLCK) == 0) {
        hold = Hold::Lock;
        return {};
    }
    const int err = errno;
    if (err == EAGAIN || err == EACCES)
        return {PatchError::InUse, err};
    // No locks on this file system either: nothing more can be done to keep
    // others out, and refusing would make such saves impossible to fix.
    return {};
}

template <class Calls>
void release(int fd, Hold hold)
{
    if (hold == Hold::Lease) {
        Calls::fcntl(fd, F_SETLEASE, F_UNLCK);
    } else if (hold == Hold::Lock) {
        setWholeFileLock<Calls>(fd, F_UNLCK);
    }
}

template <class Calls>
PatchResult writeField(int fd, std::int32_t amount)
{
    const auto bytes = encodeGold(amount);
    std::size_t done = 0;
    int interrupted = 0;
    while (done < bytes.size()) {
        const ssize_t n = Calls::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                        static_cast<off_t>(kGoldOffset + static_cast<std::int64_t>(done)));
        if (n < 0 && errno == EINTR && ++interrupted < kInterruptedRetries)
            continue;
        if (n <= 0)
            return {PatchError::WriteFailed, n < 0 ? errno : EIO};
        done += static_cast<std::size_t>(n);
    }
    // A failed fsync is never retried: the kernel may already have dropped
    // the dirty page, and a second call would then report success.
    if (Calls::fsync(fd) != 0)
        return {PatchError::SyncFailed, errno};
    return {};
}

// Everything after a successful open: checks on the open file itself, the
// exclusive hold, the write, and the close whose error also counts.
template <class Calls>
PatchResult patchOpen(int fd, const struct ::stat& before, std::int32_t amount)
{
    PatchResult result;
    struct ::stat st {};
    if (Calls::fstat(fd, &st) != 0) {
        result = {PatchError::OpenFailed, errno};
    } else if (st.st_dev != before.st_dev || st.st_ino != before.st_ino) {
        result = {PatchError::FileChanged, 0};
    } else if (const PatchError kind = classify(st); kind != PatchError::None) {
        result = {kind, 0};
    } else {
        // F_SETFL changes only the status flags, of which we set just
        // O_NONBLOCK: clearing them all clears it.
        if (Calls::fcntl(fd, F_SETFL, 0) != 0)
            result = {PatchError::OpenFailed, errno};
    }

    Hold hold = Hold::None;
    if (result.ok())
        result = acquire<Calls>(fd, hold);
    if (result.ok())
        result = writeField<Calls>(fd, amount);
    release<Calls>(fd, hold);

    // close is never retried, not even after EINTR: the descriptor is gone
    // either way, and a retry could close one another thread just opened.
    if (Calls::close(fd) != 0 && result.ok())
        result = {PatchError::CloseFailed, errno};
    return result;
}

}  // namespace detail

template <class Calls>
PatchResult patchGoldWith(const std::string& path, std::int32_t amount)
{
    if (path.empty())
        return {PatchError::EmptyPath, 0};
    if (isGameFileName(fileNameOf(path)))
        return {PatchError::GameFile, 0};

    // Look before opening, so that a device, a pipe or a folder is never
    // opened at all: opening some devices already does something.
    struct ::stat before {};
    if (Calls::stat(path.c_str(), &before) != 0) {
        const int err = errno;
        return {detail::openError(err), err};
    }
    if (const PatchError kind = detail::classify(before); kind != PatchError::None)
        return {kind, 0};

    int fd;
    int interrupted = 0;
    do {
        // Never O_CREAT or O_TRUNC. O_NONBLOCK keeps a pipe swapped in after
        // the look from blocking the program; it is cleared once we know the
        // file is a regular one.
        fd = Calls::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR && ++interrupted < detail::kInterruptedRetries);
    if (fd < 0) {
        const int err = errno;
        return {detail::openError(err), err};
    }
    return detail::patchOpen<Calls>(fd, before, amount);
}

}  // namespace hoardwright::savegame
