#pragma once

#include "core/savefinder/engine/search.h"

#include <string>

// Steam's places, on either system: its libraries, their Proton prefixes
// and the games added to it by hand. Steam writes the same files on Linux
// and on Windows; the paths are the lister's own.
namespace hoardwright::savefinder {

// One Steam install (on Linux native, Debian's, Flatpak or Snap; on
// Windows the one the registry names): every library it lists, itself
// among them, and its users' shortcuts.
void steamInstall(Discovery& d, const std::string& install);

}  // namespace hoardwright::savefinder
