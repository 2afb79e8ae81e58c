#pragma once

#include "core/savefinder/places/lister_windows.h"
#include "core/savefinder/engine/search.h"

#include <memory>
#include <string>
#include <vector>

// Where DarkOmen is installed on Windows (the lister is lister_windows.h).
// Only the registry, folder listings and Steam's libraryfolders.vdf are
// read, nothing written. No windows.h here: both programs' code may
// include this header.
namespace hoardwright::savefinder {

// What the places are found from: the environment's folders and the fixed
// drives, read once on the GUI thread; the registry and Steam's files are
// read later, on the search's threads.
struct WindowsFolders {
    std::wstring programFiles;              // %ProgramFiles% (the 32-bit one for a 32-bit program)
    std::wstring programFilesX86;           // %ProgramFiles(x86)%
    std::wstring programW6432;              // %ProgramW6432%
    std::wstring localAppData;              // %LOCALAPPDATA%
    std::vector<std::wstring> fixedDrives;  // "C:\", "D:\" ...
};
WindowsFolders windowsFolders();

// The places: GOG's installed games from the registry (its 32- and 64-bit
// views), Steam's libraries (its registry path and libraryfolders.vdf),
// "GOG Games" at the top of each fixed drive, GOG Galaxy's games folder,
// the Program Files folders and their VirtualStore copies, and the top of
// each fixed drive. Each drive is a group of its own.
std::vector<SourceEntry> windowsSources(const WindowsFolders& folders);

// GOG's registry entries for installed games, in both registry views:
// HKLM\Software\GOG.com\Games\<id>, value "path".
std::vector<std::wstring> gogGamePaths();

}  // namespace hoardwright::savefinder
