#pragma once

// Scratch folders and save-like files for the Windows tests, which run
// under Wine or Windows.

#include <windows.h>

#include "../support/savebytes.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace hoardwright::wintest {

// A fresh folder under the system's temporary folder, removed with
// everything in it when the test ends (read-only attributes included).
class ScratchDir {
public:
    ScratchDir()
    {
        wchar_t base[MAX_PATH + 1];
        if (!GetTempPathW(MAX_PATH + 1, base))
            throw std::runtime_error("no temporary folder");
        for (unsigned n = GetTickCount() ^ GetCurrentProcessId();; ++n) {
            path_ = std::filesystem::path(base) / (L"hoardwright-" + std::to_wstring(n));
            if (CreateDirectoryW(path_.c_str(), nullptr))
                return;
            if (GetLastError() != ERROR_ALREADY_EXISTS)
                throw std::runtime_error("cannot make a scratch folder");
        }
    }
    ~ScratchDir()
    {
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
            SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::wstring& name) const { return path_ / name; }

    std::vector<std::filesystem::path> listing() const { return testing::listing(path_); }

private:
    std::filesystem::path path_;
};

using testing::patternBytes;
using testing::readFile;
using testing::writeFile;

inline std::vector<std::uint8_t> patched(std::vector<std::uint8_t> bytes, std::uint8_t low, std::uint8_t high)
{
    bytes[652] = low;
    bytes[653] = high;
    return bytes;
}

// Sets a file's last-written time, in FILETIME ticks, as a game's save
// would leave it. False where the file could not be opened or changed.
inline bool setWritten(const std::filesystem::path& file, std::uint64_t ticks)
{
    const HANDLE handle = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const FILETIME time {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const bool set = SetFileTime(handle, nullptr, nullptr, &time) != 0;
    CloseHandle(handle);
    return set;
}

}  // namespace hoardwright::wintest
