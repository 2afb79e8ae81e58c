#pragma once

// What the Windows tests, which run under Wine or Windows, add to the
// scratch folders and save-like files both systems' tests use.

#include <windows.h>

#include "../support/scratchdir.h"
#include "core/system/environment_windows.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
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

// A game of the test's own installed under Program Files (the 32-bit one
// where there are two, as DarkOmen's installer picks), and the folder where
// Windows keeps the copies a virtualized program writes there: the save's
// path in each. Only the save's folder under Program Files is made; both
// trees go when the test ends. Throws where the system names no Program
// Files or LOCALAPPDATA.
class ProgramFilesGame {
public:
    explicit ProgramFilesGame(const std::wstring& name)
    {
        std::filesystem::path programFiles = system::environmentVariable(L"ProgramFiles(x86)");
        if (programFiles.empty())
            programFiles = system::environmentVariable(L"ProgramFiles");
        const std::filesystem::path local = system::environmentVariable(L"LOCALAPPDATA");
        if (programFiles.empty() || local.empty())
            throw std::runtime_error("no Program Files or LOCALAPPDATA folder");
        // The process id keeps tests run side by side apart.
        const std::wstring game = name + L" " + std::to_wstring(GetCurrentProcessId());
        installed = programFiles / game;
        copyRoot = local / L"VirtualStore" / programFiles.relative_path() / game;
        original = installed / L"SAVEGAME" / L"DARKOMEN.SAV";
        copy = copyRoot / L"SAVEGAME" / L"DARKOMEN.SAV";
        std::filesystem::create_directories(original.parent_path());
    }
    ~ProgramFilesGame()
    {
        std::error_code ec;
        std::filesystem::remove_all(installed, ec);
        std::filesystem::remove_all(copyRoot, ec);
    }
    ProgramFilesGame(const ProgramFilesGame&) = delete;
    ProgramFilesGame& operator=(const ProgramFilesGame&) = delete;

    std::filesystem::path installed, copyRoot, original, copy;
};

}  // namespace hoardwright::wintest
