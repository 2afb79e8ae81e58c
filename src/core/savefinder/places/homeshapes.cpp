#include "core/savefinder/places/homeshapes.h"

#include "core/system/paths.h"

#include "core/savefinder/places/homepaths.h"
#include "core/savefinder/places/placeshapes.h"
#include "core/savefinder/places/userdirs.h"

#include <memory>
#include <string>

namespace hoardwright::savefinder {

namespace {

using system::isAbsoluteLinuxPath;
using system::joinLinuxPath;

}  // namespace

std::vector<SourceEntry> homeShapeSources(const Environment& env)
{
    const std::optional<Home> h = homeOf(env);
    if (!h)
        return {};
    const std::string home = h->home;
    const std::string dataHome = h->dataHome;
    const std::string configHome = h->configHome;
    const std::string winePrefix = h->winePrefix;
    return {{"shapes", [=](Discovery& d) {
                 Lister& lister = d.lister();
                 const auto realHome = lister.resolve(home);
                 if (!realHome)
                     return;
                 auto scan = std::make_shared<ShapeScan>(*realHome, true);
                 // What the launchers' places already take as prefixes keeps
                 // their names.
                 for (const std::string& prefix : {joinLinuxPath(home, ".wine"), winePrefix})
                     if (isAbsoluteLinuxPath(prefix))
                         if (const auto real = lister.resolve(prefix))
                             scan->knownPrefix(*real);
                 for (const std::string& folder :
                      {joinLinuxPath(home, "Games"), joinLinuxPath(home, ".cxoffice"),
                       joinLinuxPath(dataHome, "wineprefixes"), joinLinuxPath(home, ".PlayOnLinux/wineprefix"),
                       joinLinuxPath(dataHome, "bottles/bottles")})
                     if (const auto real = lister.resolve(folder))
                         scan->knownPrefixFolder(*real);

                 d.addSource(ShapeScan::source(scan, {home, "Home", 1, true, false}));
                 d.addSource(ShapeScan::source(scan, {dataHome, "", 1, true, false}));
                 d.addSource(ShapeScan::source(scan, {joinLinuxPath(home, "Games"), "Games", 1, true, false}));
                 for (const UserFolder& f :
                      parseUserDirs(lister.readSettings(joinLinuxPath(configHome, "user-dirs.dirs")), home)) {
                     if (isGameKeepingFolder(f.key))
                         d.addSource(
                             ShapeScan::source(scan, {f.folder, baseName(f.folder), kUserFolderLevels, false, true}));
                     else
                         d.addSource(ShapeScan::source(scan, {f.folder, baseName(f.folder), 1, true, false}));
                 }
                 for (const char* name : {"Desktop", "Downloads", "Documents"})
                     d.addSource(
                         ShapeScan::source(scan, {joinLinuxPath(home, name), name, kUserFolderLevels, false, true}));
             }}};
}

}  // namespace hoardwright::savefinder
