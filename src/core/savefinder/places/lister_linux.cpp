/*
 * Reads folders, looks at single entries, finds real paths and loads record files on Linux through
 * direct system calls. posixLister hands out the one class here, which adds no fields of its own.
 * What list appends as names is what facts takes back, joined to the folder. Neither of the two
 * follows a link in the last part of a path, while resolve follows them all, so a resolved path
 * can be listed even if it was reached through a link.
 */
#include "core/savefinder/places/lister_linux.h"

#include "core/system/descriptor_linux.h"
#include "core/system/paths.h"

#include "core/savefinder/engine/progress.h"
#include "core/savefinder/records/settingsfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace hoardwright::savefinder {

namespace {

FileTime timeOf(const struct timespec& ts)
{
    // Both parts are summed in nanoseconds before the cast, so the fraction is kept as far as
    // FileTime's tick allows: 5 s and 250,000,000 ns become 5.25 s.
    return FileTime(std::chrono::duration_cast<FileTime::duration>(std::chrono::seconds(ts.tv_sec)
                                                                   + std::chrono::nanoseconds(ts.tv_nsec)));
}

using system::Descriptor;

class PosixLister : public Lister {
public:
    // The listing is read with getdents64 straight into one buffer per
    // thread: opendir would add calls per folder, and folders are many.
    bool list(const std::string& folder, FolderId& id, std::vector<Entry>& entries) override
    {
        // O_NOFOLLOW: a link is never entered. O_NONBLOCK: a FIFO by a
        // folder's name cannot hold the open.
        const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        // O_DIRECTORY and O_NOFOLLOW make a plain file or a link end here too. Only the last part
        // of the path is held to that: links further up are followed.
        if (!fd)
            return false;
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0)
            return false;
        // Taken from the open descriptor, not from the path, so the id belongs to the folder read
        // below even if another takes its name meanwhile.
        id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        thread_local std::vector<char> buffer(32 * 1024);
        for (;;) {
            const ssize_t got = ::getdents64(fd.get(), buffer.data(), buffer.size());
            if (got <= 0)
                break;
            // A chunk back: the call moves, however long the folder.
            progress::step();
            for (ssize_t at = 0; at < got;) {
                const auto* e = reinterpret_cast<const struct dirent64*>(buffer.data() + at);
                // Records differ in length, so each tells where the next begins. The step comes
                // before the checks, or a skipped name would be read again for ever.
                at += e->d_reclen;
                const char* name = e->d_name;
                // Only "." and ".." are dropped; a hidden folder such as ".wine" is listed.
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                unsigned char type = e->d_type;
                if (type == DT_UNKNOWN) {
                    // Some file systems do not say; ask without following a link.
                    struct stat es {};
                    // DT_LNK stands here for whatever is neither folder nor file, and a failed
                    // look leaves DT_UNKNOWN: both end as EntryKind::other below.
                    if (::fstatat(fd.get(), name, &es, AT_SYMLINK_NOFOLLOW) == 0)
                        type = S_ISDIR(es.st_mode) ? DT_DIR : S_ISREG(es.st_mode) ? DT_REG : DT_LNK;
                }
                entries.push_back({name, type == DT_DIR   ? EntryKind::folder
                                         : type == DT_REG ? EntryKind::file
                                                          : EntryKind::other});
            }
        }
        return true;
    }

    std::optional<FileFacts> facts(const std::string& folder, const std::string& name) override
    {
        struct stat st {};
        if (::fstatat(AT_FDCWD, join(folder, name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        return FileFacts {S_ISREG(st.st_mode), static_cast<std::uint64_t>(st.st_size), timeOf(st.st_mtim),
                          static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    }

    std::optional<std::string> resolve(const std::string& path) override
    {
        // realpath would take a relative path from the process's working directory. The test for
        // empty comes first, as front() needs a character.
        if (path.empty() || path.front() != '/')
            return std::nullopt;
        char buffer[PATH_MAX];
        if (!::realpath(path.c_str(), buffer))
            return std::nullopt;
        struct stat st {};
        if (::stat(buffer, &st) != 0 || !S_ISDIR(st.st_mode))
            return std::nullopt;
        return std::string(buffer);
    }

    bool offLimits(const std::string& folder) const override { return system::isLinuxSystemPath(folder); }

    // Only a plain file is ever opened (settingsfile.h says how).
    std::optional<RecordFile> readRecord(const std::string& path, std::uint64_t most) override
    {
        return loadRecordFile(path, most);
    }
};

}  // namespace

std::shared_ptr<Lister> posixLister()
{
    return std::make_shared<PosixLister>();
}

}  // namespace hoardwright::savefinder
