#pragma once

#include <string_view>

// The names the game gives its saves, and the names of its own files that
// share them. The game keeps its saves as "darkomen." and any extension
// (DARKOMEN.SAV, darkomen.001 ...), beside files of its own with the same
// stem: DARKOMEN.EXE, a library, a help page. Those are never a save, and
// the gold field's offset in a program is its header's section table.
namespace hoardwright::savegame {

// The open-file dialogs' pattern and the search's, letters of either case.
inline constexpr std::string_view kSaveNamePattern = "darkomen.*";

// A kind of file a game ships beside its saves and that can carry the
// game's name (a program, a library, a shortcut, a text, a picture, a
// sound ...), by the name's extension, letters of either case.
bool isShippedKind(std::string_view fileName);

// A name of the game's own files: matches the save pattern, but is of a
// kind the game ships ("DARKOMEN.EXE", "darkomen.dll"). A name outside the
// pattern is not one: the player may keep a save under any name.
bool isGameFileName(std::string_view fileName);

// The file name a path ends in, on this system's paths: after the last
// "/" (and on Windows "\" or a drive's "C:"), without a Windows stream
// ("::$DATA") or the trailing dots and spaces Windows drops when it opens
// a name.
std::string_view fileNameOf(std::string_view path);

}  // namespace hoardwright::savegame
