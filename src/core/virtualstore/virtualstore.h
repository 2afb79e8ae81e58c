#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Windows' file virtualization. A 32-bit program without an execution level
// in its manifest, run by a standard user, as DarkOmen is, has its writes
// under the protected folders (Program Files, Windows, ProgramData) sent to
// a copy in the user's VirtualStore, and reads that copy first from then on:
// the game's real saves are those copies. A program that is not virtualized
// (run as administrator, or with virtualization turned off) sees the
// originals, which the game no longer reads.
namespace hoardwright::virtualstore {

struct Folders {
    // %LOCALAPPDATA%, where VirtualStore lives.
    std::wstring localAppData;
    // The protected folders as full paths with their drive ("C:\Program Files").
    std::vector<std::wstring> protectedFolders;
};

// The path with "/" as "\", "." and ".." parts resolved, doubled and
// trailing separators dropped and a leading "\\?\" taken off.
std::wstring normalized(std::wstring_view path);

// Whether the path is one of the protected folders or lies inside one,
// letters of either case.
bool isProtected(std::wstring_view path, const Folders& folders);

// Where Windows keeps its copy of the file: %LOCALAPPDATA%\VirtualStore
// followed by the file's (or folder's) path without its drive. Nothing for
// a path outside the protected folders or without a drive letter.
std::optional<std::wstring> virtualStorePath(std::wstring_view path, const Folders& folders);

// A save as the file system shows it: whether it is there as a file, and
// when it was last written, in any one clock for both files.
struct SaveFile {
    bool exists = false;
    std::int64_t written = 0;
};

enum class SaveToWrite {
    chosen,
    copy,
    // The chosen save, with this program's virtualization turned off for
    // the write; where Windows does not allow that, nothing is written.
    chosenWithoutVirtualization,
};

// The file Fix must write so that the game reads the gold, for a save under
// a protected folder: the chosen save or its VirtualStore copy. A
// virtualized program writing the chosen path has the write sent to the
// copy: where there is one, the game runs virtualized too and reads it; where
// there is none, the game's own writes never went there (it runs as
// administrator, or with virtualization off), and a copy made now would be
// one the game never reads, so the original is written with virtualization
// off (where the original is not writable then, the write is refused, never
// redirected). Otherwise neither
// file can be assumed stale (the game may run virtualized, as administrator,
// with virtualization off or under Wine): the game's own saves move its
// file's time, so of two files the one written last is the game's, and a
// lone file is the only candidate. Equal times tell nothing, and then the
// player's choice stands.
SaveToWrite saveToWrite(bool virtualized, const SaveFile& chosen, const SaveFile& copy);

// What a refused write under a protected folder adds to its reason: the
// game's own saves may be Windows' copies, not the file chosen.
std::wstring refusedHint(std::wstring_view copyPath);

}  // namespace hoardwright::virtualstore
