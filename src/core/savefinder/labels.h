#pragma once

#include <string>
#include <string_view>

// What the dialog's side bar calls a save folder.
namespace hoardwright::savefinder {

// A folder's path below its place as a label shows it: whole up to three
// parts, else the first and the last two ("users/.../Local/Dark Omen").
std::string shortPath(std::string_view relative, char separator = '/');

// "Heroic: Dark Omen/SAVEGAME": the launcher, then the folder's short path
// below the place's base.
std::string folderLabel(const std::string& launcher, const std::string& base, const std::string& folder,
                        char separator);

}  // namespace hoardwright::savefinder
