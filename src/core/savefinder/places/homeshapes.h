#pragma once

#include "core/savefinder/engine/search.h"
#include "core/savefinder/places/linuxhome.h"

#include <vector>

// The Linux home's prefixes and game folders known by their shape
// (placeshapes.h): where players put them by hand. Compiled for both
// systems, as the Linux home's places are (the Windows program searches
// them under Wine).
namespace hoardwright::savefinder {

// One source that reads the player's folders (user-dirs.dirs) and the
// prefixes the launchers already name, then scans, on the scans' own
// threads, each folder at a root's top in a group of its own: the home's
// hidden folders and a look into each of theirs for a prefix, its visible
// ones (but the player's folders below) three levels down for prefixes and
// game folders; $XDG_DATA_HOME, ~/Games and the player's folders other than
// these three as the hidden ones; the desktop, downloads and documents
// folders (their localized names, and the English ones) three levels down,
// for prefixes and game folders. The folders that hold the player's secrets
// (placerules.h) are never listed.
std::vector<SourceEntry> homeShapeSources(const Environment& env);

}  // namespace hoardwright::savefinder
