/*
 * Works out the folders that the sources of a Linux home start from, and expands a leading "~"
 * against that home.
 */
#include "core/savefinder/places/homepaths.h"

#include "core/system/paths.h"

namespace hoardwright::savefinder {

using system::isAbsoluteLinuxPath;
using system::joinLinuxPath;

std::string Home::expand(const std::string& path) const
{
    if (path == "~")
        return home;
    if (path.rfind("~/", 0) == 0)
        return joinLinuxPath(home, path.substr(2));
    return path;
}

std::optional<Home> homeOf(const Environment& env)
{
    if (!isAbsoluteLinuxPath(env.home))
        return std::nullopt;
    Home h;
    h.home = env.home;
    // "/home/me//" becomes "/home/me", while the root "/" keeps its one character. The defaults
    // below are joined to this trimmed form.
    while (h.home.size() > 1 && h.home.back() == '/')
        h.home.pop_back();
    // Taken unchecked, so it may be empty or relative.
    h.winePrefix = env.winePrefix;
    h.dataHome = isAbsoluteLinuxPath(env.xdgDataHome) ? env.xdgDataHome : joinLinuxPath(h.home, ".local/share");
    h.configHome = isAbsoluteLinuxPath(env.xdgConfigHome) ? env.xdgConfigHome : joinLinuxPath(h.home, ".config");
    return h;
}

}  // namespace hoardwright::savefinder
