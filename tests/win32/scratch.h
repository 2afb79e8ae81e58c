#pragma once

// What the Windows tests, which run under Wine or Windows, add to the
// scratch folders and save-like files both systems' tests use.

#include <windows.h>

#include "../support/scratchdir.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace hoardwright::wintest {

using ScratchDir = testing::ScratchDir;
using testing::patternBytes;
using testing::readFile;
using testing::withGold;
using testing::writeFile;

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
