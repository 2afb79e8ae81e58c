/*
 * Reads folders, looks at entries and makes paths absolute through Win32 calls, with UTF-8 at the
 * interface and UTF-16 towards the system. listMatching does the listing in two steps: it opens
 * the folder to learn its identity and to refuse links, closes it, then searches it by name.
 * WindowsLister::list is that search with the pattern that matches everything. Links are told by
 * their reparse attribute and never reported as folders.
 */
#include "core/savefinder/places/lister_windows.h"

#include "core/savefinder/engine/progress.h"
#include "core/savefinder/records/settingsfile.h"
#include "core/system/handle_windows.h"

#include "core/system/paths.h"

#include <windows.h>

#include <algorithm>

namespace hoardwright::savefinder {

namespace {

FileTime fileTime(const FILETIME& time)
{
    // 100-nanosecond ticks since 1601 to the system clock's 1970.
    const auto ticks = (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // A time of 116444736010000000 leaves 10,000,000 ticks, one second into 1970; earlier times
    // come out negative.
    const auto since1970 = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>(ticks - 116444736000000000LL);
    return FileTime(std::chrono::duration_cast<FileTime::duration>(since1970));
}

using system::FileHandle;

using system::FindHandle;

}  // namespace

// Entries are appended, and the caller's vector is not cleared. A pattern that matches nothing
// gives true with nothing added; false means that the folder could not be read, is a link or no
// folder, or that the pattern was refused, in which case id is already set.
bool listMatching(const std::string& folder, const std::string& pattern, FolderId& id, std::vector<Entry>& entries)
{
    const std::wstring path = utf16(folder);
    // The folder itself, not what a link at its place leads to.
    BY_HANDLE_FILE_INFORMATION info {};
    BOOL known = FALSE;
    {
        // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. Sharing all three ways
        // lets other programs read, write, rename or delete meanwhile, and the block closes the
        // handle before the search starts.
        const FileHandle handle(
            CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!handle)
            return false;
        known = GetFileInformationByHandle(handle.get(), &info);
    }
    if (!known || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    id = {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};

    WIN32_FIND_DATAW data;
    const std::wstring wanted = utf16(pattern);
    // A separator in the pattern would move the search into another folder.
    if (wanted.empty() || wanted.find_first_of(L"\\/") != std::wstring::npos)
        return false;
    // A drive's root already ends in a backslash: "C:\" gives "C:\*", and "C:\Games" gives
    // "C:\Games\*".
    const std::wstring search = path + (path.ends_with(L'\\') ? L"" : L"\\") + wanted;
    // Many entries a call: a big folder on a network share is read in
    // few round trips.
    const FindHandle find(FindFirstFileExW(search.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH));
    if (!find)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        EntryKind kind = EntryKind::file;
        // The link test must come first: a junction carries the directory attribute too and would
        // otherwise pass for a folder to enter.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            kind = EntryKind::other;
        else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            kind = EntryKind::folder;
        // A name UTF-8 cannot carry (a lone surrogate) cannot be
        // named again to be opened: it is passed over.
        std::string converted = utf8(name);
        if (converted.empty())
            continue;
        entries.push_back({std::move(converted), kind});
        // The call moves, however long the folder (entries come back in
        // batches of the file system's).
        if (entries.size() % 256 == 0)
            progress::step();
    } while (FindNextFileW(find.get(), &data));
    return true;
}

namespace {

class WindowsLister final : public Lister {
public:
    bool list(const std::string& folder, FolderId& id, std::vector<Entry>& entries) override
    {
        return listMatching(folder, "*", id, entries);
    }

    std::optional<FileFacts> facts(const std::string& folder, const std::string& name) override
    {
        WIN32_FILE_ATTRIBUTE_DATA data {};
        if (!GetFileAttributesExW(utf16(join(folder, name)).c_str(), GetFileExInfoStandard, &data))
            return std::nullopt;
        // Only regular, size and modified are filled: this query gives no volume or file index, so
        // those keep their defaults.
        FileFacts facts;
        facts.regular = !(data.dwFileAttributes
                          & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
        facts.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        facts.modified = fileTime(data.ftLastWriteTime);
        return facts;
    }

    std::optional<std::string> resolve(const std::string& path) override
    {
        const std::wstring wide = utf16(path);
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it has to be
        // ruled out by itself.
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return std::nullopt;
        std::wstring full(32768, L'\0');
        // This works on the text alone: it makes the path absolute and removes "." and "..", but
        // links in it stay as they are.
        const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        // On success n leaves out the closing null. For a buffer too small it is the size needed,
        // so n at or above the buffer's size means that no path was written.
        if (n == 0 || n >= full.size())
            return std::nullopt;
        full.resize(n);
        return utf8(full);
    }

    std::optional<RecordFile> readRecord(const std::string& path, std::uint64_t most) override
    {
        return loadRecordFile(path, most);
    }

    std::string join(const std::string& folder, std::string_view name) const override
    {
        return system::joinPath(folder, name);
    }

    char separator() const override { return '\\'; }
};

}  // namespace

std::shared_ptr<Lister> windowsLister()
{
    return std::make_shared<WindowsLister>();
}

}  // namespace hoardwright::savefinder
