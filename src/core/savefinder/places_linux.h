#pragma once

#include "lister_linux.h"
#include "savefinder.h"

#include <memory>
#include <string>
#include <vector>

// Where Linux players' Windows games keep their saves, and how the search
// reaches Linux folders (lister_linux.h). Only the Linux program uses this file's parts.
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

// A Linux search, not yet started.
std::unique_ptr<Search> linuxSearch(const Environment& env, Options options);

// Runs a Linux search to its end on search threads and returns what it
// found, every save folder (tests and benchmarks).
Snapshot findSaveFolders(const Environment& env, Options options);

}  // namespace hoardwright::savefinder
