#include "core/virtualstore/virtualstore_windows.h"

#include "core/system/environment_windows.h"
#include "core/system/paths.h"

#include <windows.h>

#include <vector>

namespace hoardwright::virtualstore {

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

// The file's state for the rule: a folder is not a save.
SaveFile saveFile(const std::wstring& path)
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

SystemFolders systemFolders()
{
    const auto folder = [](const wchar_t* name) { return longFullPath(environmentVariable(name)); };
    SystemFolders folders;
    // ProgramFiles is "Program Files (x86)" for a 32-bit program on 64-bit
    // Windows; ProgramW6432 is then the 64-bit one.
    folders.programFiles = folder(L"ProgramFiles");
    folders.programFilesX86 = folder(L"ProgramFiles(x86)");
    folders.programW6432 = folder(L"ProgramW6432");
    folders.programData = folder(L"ProgramData");
    folders.systemRoot = folder(L"SystemRoot");
    folders.localAppData = folder(L"LOCALAPPDATA");
    wchar_t windows[MAX_PATH + 1];
    const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
    if (n > 0 && n <= MAX_PATH)
        folders.windows = longFullPath(std::wstring(windows, n));
    return folders;
}

Folders protectedFolders(const SystemFolders& system)
{
    Folders folders;
    folders.localAppData = system.localAppData;
    for (const std::wstring* folder : {&system.programFiles, &system.programFilesX86, &system.programW6432,
                                       &system.programData, &system.systemRoot, &system.windows})
        if (!folder->empty())
            folders.protectedFolders.push_back(*folder);
    return folders;
}

Folders protectedFolders()
{
    return protectedFolders(systemFolders());
}

namespace {

bool setVirtualization(DWORD enabled)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_ADJUST_DEFAULT, &token))
        return false;
    const BOOL ok = SetTokenInformation(token, TokenVirtualizationEnabled, &enabled, sizeof enabled);
    CloseHandle(token);
    return ok != 0;
}

class ProcessToken final : public Virtualization {
public:
    bool on() override { return fileVirtualizationOn(); }
    // Asked again: only a token that now says "off" writes the original.
    bool turnOff() override { return setVirtualization(FALSE) && !fileVirtualizationOn(); }
    void turnOn() override { setVirtualization(TRUE); }
};

}  // namespace

Virtualization& processVirtualization()
{
    static ProcessToken token;
    return token;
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
    return virtualStorePath(longFullPath(path), protectedFolders());
}

SaveWrite saveWrite(const std::wstring& chosen, bool virtualized)
{
    if (chosen.empty())
        return {chosen};
    const auto copy = virtualStoreCopyOf(chosen);
    if (!copy)
        return {chosen};
    switch (saveToWrite(virtualized, saveFile(chosen), saveFile(*copy))) {
    case SaveToWrite::copy:
        return {*copy};
    case SaveToWrite::chosenWithoutVirtualization:
        return {chosen, true};
    case SaveToWrite::chosen:
        break;
    }
    return {chosen};
}

std::wstring saveToWrite(const std::wstring& chosen, bool virtualized)
{
    return saveWrite(chosen, virtualized).path;
}

std::wstring saveToWrite(const std::wstring& chosen)
{
    return saveToWrite(chosen, fileVirtualizationOn());
}

SaveFix fixSave(const std::wstring& chosen, std::int32_t amount, Virtualization& virtualization)
{
    const SaveWrite write = saveWrite(chosen, virtualization.on());
    if (!write.withoutVirtualization)
        return {write.path, savegame::patchGold(write.path, amount)};
    if (!virtualization.turnOff())
        return {write.path, {}, true};
    // On again however the write ends, a thrown error included.
    struct TurnOnAgain {
        Virtualization& virtualization;
        ~TurnOnAgain() { virtualization.turnOn(); }
    } turnOnAgain {virtualization};
    return {write.path, savegame::patchGold(write.path, amount)};
}

}  // namespace hoardwright::virtualstore
