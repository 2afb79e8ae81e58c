#pragma once

#include "core/savefinder/places/linuxhome.h"
#include "core/savefinder/engine/search.h"

#include <memory>
#include <optional>

// The Windows program under Wine or Proton: the game's saves are most often
// in another prefix (Proton's, Heroic's, Lutris', Bottles'), reachable
// through drive Z:, which Wine maps to the Linux root. There the program
// also searches the Linux program's places (linuxhome.h), with Linux
// paths turned into Z: paths at each call (winepaths.h). No windows.h here:
// both programs' code may include this header.
namespace hoardwright::savefinder {

// Whether this process runs under Wine (ntdll says so).
bool runningUnderWine();

// The Linux places' environment as Wine passes it: the home from
// WINEHOMEDIR, WINEPREFIX and the XDG folders as they are. Nothing when
// not under Wine, or when the home is not on Z:.
std::optional<Environment> wineLinuxEnvironment();

// Reaches Linux paths through Z: with the given Windows lister (reparse
// points never followed), so that the Linux places and labels work as on
// Linux; the root and the kernel's folders are off limits as there.
std::shared_ptr<Lister> zDriveLister(std::shared_ptr<Lister> windows);

// The Linux places' search through Z:, its every listing in a child process
// (lister_child_windows.h), not yet started; nothing when not under Wine. Its save folders are Linux paths:
// withLinuxFolders (systemsearch.h) names them through Z:.
std::unique_ptr<Search> wineLinuxSearch(Options options);

}  // namespace hoardwright::savefinder
