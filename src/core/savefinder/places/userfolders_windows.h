#pragma once

#include "core/savefinder/engine/search.h"

#include <string>
#include <vector>

// The Windows player's own folders, where a game folder unpacked by hand
// is kept: the desktop, downloads and documents as the shell has them now
// (moved to OneDrive or elsewhere included). No windows.h here: both
// programs' code may include this header.
namespace hoardwright::savefinder {

// The Known Folders FOLDERID_Desktop, FOLDERID_Downloads and
// FOLDERID_Documents, each once, those the shell can name.
std::vector<std::wstring> knownUserFolders();

// Game folders in these folders, three levels down (placeshapes.h), each
// folder's scan in a group of its own; labelled "Downloads: Dark Omen".
std::vector<SourceEntry> userFolderSources(const std::vector<std::wstring>& folders);

// A source that asks the shell for the Known Folders on a search thread and
// scans them.
SourceEntry knownUserFoldersSource();

}  // namespace hoardwright::savefinder
