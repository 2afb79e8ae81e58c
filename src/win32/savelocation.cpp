#include "savelocation.h"

#include <windows.h>

#include <vector>

namespace hoardwright::win32 {

namespace {

std::wstring environment(const wchar_t* name)
{
    std::wstring value(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (n == 0)
            return {};
        if (n < value.size()) {
            value.resize(n);
            return value;
        }
        value.resize(n);
    }
}

std::wstring fullPath(const std::wstring& path)
{
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return path;
    std::wstring full(n, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    if (written == 0 || written >= n)
        return path;
    full.resize(written);
    return full;
}

bool isFile(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

virtualstore::Folders protectedFolders()
{
    virtualstore::Folders folders;
    folders.localAppData = environment(L"LOCALAPPDATA");
    // ProgramFiles is "Program Files (x86)" for a 32-bit program on 64-bit
    // Windows; ProgramW6432 is then the 64-bit one.
    for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432", L"ProgramData", L"SystemRoot"})
        if (std::wstring folder = environment(name); !folder.empty())
            folders.protectedFolders.push_back(std::move(folder));
    wchar_t windows[MAX_PATH + 1];
    const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
    if (n > 0 && n <= MAX_PATH)
        folders.protectedFolders.emplace_back(windows, n);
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
    return virtualstore::virtualStorePath(fullPath(path), protectedFolders());
}

std::wstring saveToWrite(const std::wstring& chosen)
{
    if (chosen.empty() || fileVirtualizationOn())
        return chosen;
    const auto copy = virtualStoreCopyOf(chosen);
    return copy && isFile(*copy) ? *copy : chosen;
}

}  // namespace hoardwright::win32
