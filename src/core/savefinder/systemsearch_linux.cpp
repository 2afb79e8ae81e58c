#include "core/savefinder/systemsearch.h"

#include "core/savefinder/places/linuxhome.h"
#include "core/savefinder/saverule.h"
#include "core/system/environment_linux.h"

namespace hoardwright::savefinder {

std::unique_ptr<SystemSearch> systemSearch()
{
    // The home and the launchers' variables, read once, here: the places
    // see only what they are handed.
    Environment env;
    env.home = system::homeFolder();
    env.winePrefix = system::environmentVariable("WINEPREFIX");
    env.xdgDataHome = system::environmentVariable("XDG_DATA_HOME");
    env.xdgConfigHome = system::environmentVariable("XDG_CONFIG_HOME");
    Options options;
    options.patterns = savePatterns();
    return std::make_unique<SystemSearch>(linuxSearch(env, std::move(options)));
}

}  // namespace hoardwright::savefinder
