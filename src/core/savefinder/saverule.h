#pragma once

#include "core/savefinder/engine/search.h"
#include "core/savegame/savegame.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the search counts as one of the game's saves, and which folders it
// looks in first.
namespace hoardwright::savefinder {

// The names the game gives its saves, for the search and both dialogs'
// filters ("darkomen.*": DARKOMEN.SAV, darkomen.001 ...).
std::vector<std::string> savePatterns();

// What counts as a save: a regular file whose name matches a pattern
// (either case), at least kMinimumSaveBytes long, and not a kind of file
// the game ships beside its saves (a program, a library, a shortcut, a
// text, a help page ...).
// A save holds at least the bytes before its gold field: the patch refuses
// anything shorter.
inline constexpr auto kMinimumSaveBytes = static_cast<std::uint64_t>(savegame::kGoldOffset);
bool isSaveName(std::string_view name, const std::vector<std::string>& patterns);
bool isSave(std::string_view name, const FileFacts& facts, const std::vector<std::string>& patterns);

// Whether a name matches one of the glob patterns, letters of either case.
bool matchesAny(std::string_view name, const std::vector<std::string>& patterns);

// Letters and digits only, lower case: "Warhammer - Dark Omen" and
// "DARKOMEN" read alike, as do "drive_c" and "Drive C".
std::string squeezed(std::string_view name);

// A Wine prefix's own folders, which no walk or scan enters from around
// them: its drive_c, searched only where a source makes the prefix a place
// (without drive_c/windows), and dosdevices, links to its drives (z: is
// the root). Wine names them so, in lower case; isPrefixShape knows a
// prefix by the same names, so a folder the player named "Drive C" is no
// prefix's and is searched as any other.
bool isPrefixSystemFolder(std::string_view name);

// Folders named like the game ("Dark Omen", "DarkOmen", "Warhammer Dark
// Omen") or like a save folder ("SAVEGAME") are searched before others.
bool looksLikeTheGame(std::string_view name);

}  // namespace hoardwright::savefinder
