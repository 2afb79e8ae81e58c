#pragma once

#include "core/savefinder/records/records.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The player's own folders on a Linux desktop, as xdg-user-dirs writes them
// in ~/.config/user-dirs.dirs: XDG_DESKTOP_DIR="$HOME/Schreibtisch". Plain
// text, read on both systems (the Windows program reads it under Wine).
namespace hoardwright::savefinder {

// At most this many folders are taken from one file, and only lines of at
// most kUserDirsLineBytes within its first kUserDirsBytes.
inline constexpr std::size_t kUserFolders = 16;
inline constexpr std::size_t kUserDirsBytes = 64 * 1024;
inline constexpr std::size_t kUserDirsLineBytes = 4096;

// The folders the file names, in its order, each line a node of the budget:
// the desktop, downloads and documents as folders of games, the others as
// folders. A line is taken only when it is XDG_<KEY>_DIR="<path>" with the
// path "$HOME/..." (given as "~/...") or absolute (a backslash keeps the
// character after it); a folder set to the home itself (xdg-user-dirs' way
// of turning one off; the reader's caller drops an absolute one), a
// relative or odd path, a control character and a key named twice (the
// first counts) are left out.
Records userDirs(std::string file, RecordBudget& budget);

// The folders the player keeps games unpacked by hand in: the desktop,
// downloads and documents.
bool isGameKeepingFolder(std::string_view key);

}  // namespace hoardwright::savefinder
