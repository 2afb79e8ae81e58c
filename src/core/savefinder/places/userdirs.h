#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The player's own folders on a Linux desktop, as xdg-user-dirs writes them
// in ~/.config/user-dirs.dirs: XDG_DESKTOP_DIR="$HOME/Schreibtisch". Plain
// text, read on both systems (the Windows program reads it under Wine).
namespace hoardwright::savefinder {

struct UserFolder {
    std::string key;     // "DESKTOP", "DOWNLOAD", "DOCUMENTS", "MUSIC" ...
    std::string folder;  // absolute
};

// At most this many folders are taken from one file, and only lines of at
// most kUserDirsLineBytes within its first kUserDirsBytes.
inline constexpr std::size_t kUserFolders = 16;
inline constexpr std::size_t kUserDirsBytes = 64 * 1024;
inline constexpr std::size_t kUserDirsLineBytes = 4096;

// The folders the file names, in its order. A line is taken only when it
// is XDG_<KEY>_DIR="<path>" with the path "$HOME/..." or absolute (a
// backslash keeps the character after it); a folder set to the home itself
// (xdg-user-dirs' way of turning one off), a relative or odd path, a control
// character and a key named twice (the first counts) are left out.
std::vector<UserFolder> parseUserDirs(std::string_view text, const std::string& home);

// The folders the player keeps games unpacked by hand in: the desktop,
// downloads and documents.
bool isGameKeepingFolder(std::string_view key);

}  // namespace hoardwright::savefinder
