#pragma once

#include "core/savefinder/engine/search.h"

#include <memory>
#include <string>
#include <vector>

// Where Linux players' Windows games keep their saves. The Linux program
// searches them with its own lister (lister_linux.h); the Windows program,
// run under Wine or Proton, searches them through drive Z:
// (winehome_windows.h), reading the same launchers' records with the same
// readers.
namespace hoardwright::savefinder {

// The player's home and the environment values that move places within
// it. The face reads them from the process, so a search sees only what it
// is given.
struct Environment {
    std::string home;
    std::string winePrefix;     // $WINEPREFIX; empty when unset
    std::string xdgDataHome;    // $XDG_DATA_HOME; empty when unset
    std::string xdgConfigHome;  // $XDG_CONFIG_HOME; empty when unset
};

// Every Linux place: Wine ($WINEPREFIX, ~/.wine, winetricks' prefixes),
// Steam (native, Debian's, Flatpak, Snap, and every library it lists),
// Lutris, Heroic (its prefixes, its games wherever installed), Bottles,
// PlayOnLinux, CrossOver, and games unpacked in ~/Games or ~/GOG Games.
std::vector<SourceEntry> linuxSources(const Environment& env);

// The Linux program's (linuxhome_linux.cpp): a search of the Linux home
// through the Linux lister, not yet started.
std::unique_ptr<Search> linuxSearch(const Environment& env, Options options);

// Runs a Linux search on search threads until it ends, or for its time
// bound and 5 s more, and returns what it found by then, every save folder
// (tests and benchmarks).
Snapshot findSaveFolders(const Environment& env, Options options);

}  // namespace hoardwright::savefinder
