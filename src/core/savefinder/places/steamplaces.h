#pragma once

#include "core/savefinder/engine/search.h"

#include <string>

// Steam's places in the Linux home: its libraries, their Proton prefixes
// and the games added to it by hand. Compiled for both systems, as the
// Linux home's places are.
namespace hoardwright::savefinder {

// One Steam install (native, Debian's, Flatpak or Snap): every library it
// lists, itself among them, and its users' shortcuts.
void steamInstall(Discovery& d, const std::string& install);

}  // namespace hoardwright::savefinder
