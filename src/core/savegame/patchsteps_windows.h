#pragma once

// The patch's steps on Windows, written once against a table of system calls
// so that tests can make any single call fail. The product instantiates it
// with Win32Calls (plain inline forwards to kernel32), so the seam costs
// nothing.

#include "refusal.h"
#include "savegame.h"
#include "savename.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace hoardwright::savegame {

struct Win32Calls {
    static BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info)
    {
        return ::GetFileAttributesExW(path, level, info);
    }
    static HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE templateFile)
    {
        return ::CreateFileW(path, access, share, security, disposition, flags, templateFile);
    }
    static DWORD GetFileType(HANDLE file) { return ::GetFileType(file); }
    static BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info)
    {
        return ::GetFileInformationByHandle(file, info);
    }
    static BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER to, PLARGE_INTEGER now, DWORD method)
    {
        return ::SetFilePointerEx(file, to, now, method);
    }
    static BOOL WriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
    {
        return ::WriteFile(file, data, size, written, overlapped);
    }
    static BOOL FlushFileBuffers(HANDLE file) { return ::FlushFileBuffers(file); }
    static BOOL CloseHandle(HANDLE handle) { return ::CloseHandle(handle); }
};

namespace detail {

inline wchar_t upper(wchar_t c)
{
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

inline bool startsWithNoCase(std::wstring_view text, std::wstring_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const wchar_t a = text[i] == L'/' ? L'\\' : upper(text[i]);
        if (a != prefix[i])
            return false;
    }
    return true;
}

// Windows keeps the old DOS device names in every folder: "NUL",
// "C:\Games\com1.sav" or "lpt1 .txt" open a device, not a file. Only the
// part before the first dot counts, trailing spaces and a colon ignored.
inline bool isReservedDeviceName(std::wstring_view name)
{
    name = name.substr(0, name.find_first_of(L".:"));
    while (!name.empty() && name.back() == L' ')
        name.remove_suffix(1);
    std::wstring upperName;
    for (const wchar_t c : name)
        upperName += upper(c);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"})
        if (upperName == device)
            return true;
    if (upperName.size() == 4 && (upperName.starts_with(L"COM") || upperName.starts_with(L"LPT"))) {
        const wchar_t n = upperName[3];
        // Digits and the superscripts one, two and three.
        return (n >= L'0' && n <= L'9') || n == L'\u00B9' || n == L'\u00B2' || n == L'\u00B3';
    }
    return false;
}

// A path that names a device (a pipe, a console, a serial port, a raw disk)
// rather than a file on a disk: these are refused before anything is
// opened, because opening some devices already does something. "\\?\C:\..."
// and "\\?\UNC\..." are the long forms of ordinary paths and stay allowed.
inline bool isDevicePath(std::wstring_view path)
{
    if (startsWithNoCase(path, L"\\\\.\\") || startsWithNoCase(path, L"\\??\\"))
        return true;
    if (startsWithNoCase(path, L"\\\\?\\")) {
        const std::wstring_view rest = path.substr(4);
        const bool drive = rest.size() >= 3 && rest[1] == L':' && (rest[2] == L'\\' || rest[2] == L'/');
        if (!drive && !startsWithNoCase(rest, L"UNC\\"))
            return true;
    }
    const std::size_t cut = path.find_last_of(L"\\/:");
    return isReservedDeviceName(cut == std::wstring_view::npos ? path : path.substr(cut + 1));
}

// Whether the path's last name is one of the game's own files. Those names
// are ASCII, so a letter outside it stands in as '?', which none holds.
inline bool isGameFile(std::wstring_view path)
{
    const std::size_t cut = path.find_last_of(L"\\/");
    std::string name;
    for (const wchar_t c : cut == std::wstring_view::npos ? path : path.substr(cut + 1))
        name += c < 0x80 ? static_cast<char>(c) : '?';
    return isGameFileName(fileNameOf(name));
}

// What the file's attributes and length say, before and after it is opened.
// The read-only attribute is what a player who protected a save set.
inline PatchError classify(DWORD attributes, std::uint64_t size)
{
    return refusal({.regularFile = (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0,
                    .size = size,
                    .readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0});
}

inline PatchError openError(DWORD err)
{
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DELETE_PENDING:  // being deleted: gone for every new opener
        return PatchError::NotFound;
    case ERROR_ACCESS_DENIED:
        return PatchError::AccessDenied;
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_READ_ONLY:
        return PatchError::ReadOnly;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return PatchError::InUse;
    case ERROR_DIRECTORY:
    case ERROR_PIPE_BUSY:
    case ERROR_BAD_DEVICE:
        return PatchError::NotRegularFile;
    default:
        return PatchError::OpenFailed;
    }
}

inline std::uint64_t fileSize(DWORD high, DWORD low)
{
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// Checks on the open file itself (whatever a link led to), then the two
// bytes and the flush.
template <class Calls>
PatchResult writeOpen(HANDLE file, std::int32_t amount)
{
    if (Calls::GetFileType(file) != FILE_TYPE_DISK)
        return {PatchError::NotRegularFile, 0};
    BY_HANDLE_FILE_INFORMATION info {};
    if (!Calls::GetFileInformationByHandle(file, &info))
        return {PatchError::OpenFailed, static_cast<int>(::GetLastError())};
    if (const PatchError kind = classify(info.dwFileAttributes, fileSize(info.nFileSizeHigh, info.nFileSizeLow));
        kind != PatchError::None)
        return {kind, 0};

    LARGE_INTEGER at {};
    at.QuadPart = kGoldOffset;
    if (!Calls::SetFilePointerEx(file, at, nullptr, FILE_BEGIN))
        return {PatchError::WriteFailed, static_cast<int>(::GetLastError())};
    const auto bytes = encodeGold(amount);
    DWORD done = 0;
    while (done < bytes.size()) {
        DWORD wrote = 0;
        if (!Calls::WriteFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size()) - done, &wrote, nullptr))
            return {PatchError::WriteFailed, static_cast<int>(::GetLastError())};
        // Nothing written without an error would loop for ever.
        if (wrote == 0)
            return {PatchError::WriteFailed, ERROR_WRITE_FAULT};
        done += wrote;
    }
    if (!Calls::FlushFileBuffers(file))
        return {PatchError::SyncFailed, static_cast<int>(::GetLastError())};
    return {};
}

}  // namespace detail

template <class Calls>
PatchResult patchGoldWith(const std::wstring& path, std::int32_t amount)
{
    if (path.empty())
        return {PatchError::EmptyPath, 0};
    if (detail::isGameFile(path))
        return {PatchError::GameFile, 0};
    if (detail::isDevicePath(path))
        return {PatchError::NotRegularFile, 0};

    // Look before opening, so that a folder, a short file or a protected
    // one is refused without being touched. A link is judged by what it
    // leads to, once open.
    WIN32_FILE_ATTRIBUTE_DATA look {};
    if (!Calls::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &look)) {
        const DWORD err = ::GetLastError();
        return {detail::openError(err), static_cast<int>(err)};
    }
    if (!(look.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        const PatchError kind =
            detail::classify(look.dwFileAttributes, detail::fileSize(look.nFileSizeHigh, look.nFileSizeLow));
        if (kind != PatchError::None)
            return {kind, 0};
    }

    // Write access only, shared with nobody, never created or truncated.
    const HANDLE file =
        Calls::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        return {detail::openError(err), static_cast<int>(err)};
    }
    PatchResult result = detail::writeOpen<Calls>(file, amount);
    if (!Calls::CloseHandle(file) && result.ok())
        result = {PatchError::CloseFailed, static_cast<int>(::GetLastError())};
    return result;
}

}  // namespace hoardwright::savegame
