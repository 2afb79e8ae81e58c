#include "savelocation.h"

#include "core/system/environment_windows.h"
#include "core/system/paths.h"

#include <windows.h>

#include <vector>

namespace hoardwright::win32 {

namespace {

using system::environmentVariable;

// Long enough for any path Windows has, with long paths turned on.
constexpr DWORD kPathCapacity = 32768;

std::wstring fullPath(const std::wstring& path)
{
    std::wstring full(kPathCapacity, L'\0');
    const DWORD n = GetFullPathNameW(path.c_str(), kPathCapacity, full.data(), nullptr);
    if (n == 0 || n >= kPathCapacity)
        return path;
    full.resize(n);
    return full;
}

// The long form of an existing path; nothing when it does not exist.
std::optional<std::wstring> existingLongPath(const std::wstring& path)
{
    std::wstring full(kPathCapacity, L'\0');
    const DWORD n = GetLongPathNameW(path.c_str(), full.data(), kPathCapacity);
    if (n == 0 || n >= kPathCapacity)
        return std::nullopt;
    full.resize(n);
    return full;
}

// The file's state for the core's rule: a folder is not a save.
virtualstore::SaveFile saveFile(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)
        || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    const auto ticks =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return {true, static_cast<std::int64_t>(ticks)};
}

}  // namespace

std::wstring longFullPath(const std::wstring& path)
{
    if (path.empty())
        return path;
    const std::wstring full = fullPath(path);
    // The deepest part that exists is expanded; the missing parts below it
    // (a save not written yet) are added back as they were given. Each
    // step takes a part off, so a path of any depth ends.
    std::wstring head = full;
    std::wstring tail;
    for (;;) {
        if (const auto expanded = existingLongPath(head))
            return tail.empty() ? *expanded : system::joinPath(*expanded, tail);
        const auto slash = head.find_last_of(L'\\');
        if (slash == std::wstring::npos || slash + 1 >= head.size() || slash < 3)
            return full;
        tail = tail.empty() ? head.substr(slash + 1) : system::joinPath(head.substr(slash + 1), tail);
        head.resize(slash);
    }
}

virtualstore::Folders protectedFolders()
{
    virtualstore::Folders folders;
    folders.localAppData = longFullPath(environmentVariable(L"LOCALAPPDATA"));
    // ProgramFiles is "Program Files (x86)" for a 32-bit program on 64-bit
    // Windows; ProgramW6432 is then the 64-bit one.
    for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432", L"ProgramData", L"SystemRoot"})
        if (const std::wstring folder = environmentVariable(name); !folder.empty())
            folders.protectedFolders.push_back(longFullPath(folder));
    wchar_t windows[MAX_PATH + 1];
    const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
    if (n > 0 && n <= MAX_PATH)
        folders.protectedFolders.push_back(longFullPath(std::wstring(windows, n)));
    return folders;
}

bool fileVirtualizationOn()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    DWORD enabled = 0;
    DWORD size = 0;
    const BOOL ok = GetTokenInformation(token, TokenVirtualizationEnabled, &enabled, sizeof enabled, &size);
    CloseHandle(token);
    return ok && enabled != 0;
}

std::optional<std::wstring> virtualStoreCopyOf(const std::wstring& path)
{
    if (path.empty())
        return std::nullopt;
    return virtualstore::virtualStorePath(longFullPath(path), protectedFolders());
}

std::wstring saveToWrite(const std::wstring& chosen, bool virtualized)
{
    if (chosen.empty() || virtualized)
        return chosen;
    const auto copy = virtualStoreCopyOf(chosen);
    if (!copy)
        return chosen;
    const auto decision = virtualstore::saveToWrite(virtualized, saveFile(chosen), saveFile(*copy));
    return decision == virtualstore::SaveToWrite::copy ? *copy : chosen;
}

std::wstring saveToWrite(const std::wstring& chosen)
{
    return saveToWrite(chosen, fileVirtualizationOn());
}

}  // namespace hoardwright::win32
