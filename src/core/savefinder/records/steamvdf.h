#pragma once

#include "core/savefinder/records/records.h"

#include <string>
#include <string_view>

// Steam's own formats, text VDF and binary VDF, read only as far as needed
// to find its libraries and the games added to it by hand (no Debian
// library reads them). Steam writes the same files on Linux and Windows.
namespace hoardwright::savefinder {

// The library folders listed in Steam's steamapps/libraryfolders.vdf: each
// "path" value, or in the older layout each numbered value. Read without
// recursion, each step a node of the budget (a token, a brace, a comment
// or one blank character), each library one of its places.
Records steamLibraryPaths(std::string vdf, RecordBudget& budget);

// Steam's non-Steam game shortcuts (userdata/<user>/config/shortcuts.vdf,
// binary VDF): each shortcut's StartDir as a game folder, its exe as a
// program. Steam writes the same file on Linux and Windows.
Records steamShortcuts(std::string bytes, RecordBudget& budget);

}  // namespace hoardwright::savefinder
