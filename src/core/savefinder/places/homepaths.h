#pragma once

#include "core/savefinder/places/linuxhome.h"

#include <optional>
#include <string>

// Paths in the Linux home as its places name them: Linux paths, in both
// programs (the Windows one searches them under Wine).
namespace hoardwright::savefinder {

// Where the sources of one home look.
struct Home {
    std::string home;
    std::string winePrefix;
    std::string dataHome;
    std::string configHome;

    // "~" and "~/..." below the home; any other path as it is ("~user"
    // included).
    std::string expand(const std::string& path) const;
};

// The home as the environment gives it, without a "/" at its end, and the
// XDG folders where they are set to absolute paths, else their defaults.
// Nothing when the home is not an absolute path.
std::optional<Home> homeOf(const Environment& env);

}  // namespace hoardwright::savefinder
