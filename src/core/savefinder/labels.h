#pragma once

#include <string>
#include <string_view>

// What the dialog's side bar calls a save folder.
namespace hoardwright::savefinder {

// A folder's path below its place as a label shows it: whole up to three
// parts, else the first and the last two ("users/.../Local/Dark Omen").
std::string shortPath(std::string_view relative, char separator = '/');

// A name as a label shows it: each control character (U+0000 to U+001F,
// U+007F to U+009F) as "\x" and its code in two capital hex digits, so a
// newline in a folder's name shows as "\x0A" on one line. All else, a
// backslash too, stays as it is; the folder's path is never changed.
std::string shownText(std::string_view text);

// "Heroic: Dark Omen/SAVEGAME": the launcher, then the folder's short path
// below the place's base, control characters shown as shownText does.
std::string folderLabel(const std::string& launcher, const std::string& base, const std::string& folder,
                        char separator);

}  // namespace hoardwright::savefinder
