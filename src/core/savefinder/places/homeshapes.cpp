#include "core/savefinder/places/homeshapes.h"

#include "core/system/paths.h"

#include "core/savefinder/places/homepaths.h"
#include "core/savefinder/places/placerules.h"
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
    return {{"shapes",
             [=](Discovery& d) {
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

                 for (const std::string_view secret : kSecretHomeFolders)
                     scan->neverListed(joinLinuxPath(*realHome, secret));
                 if (const auto realData = lister.resolve(dataHome))
                     for (const std::string_view secret : kSecretDataFolders)
                         scan->neverListed(joinLinuxPath(*realData, secret));

                 // The player's folders are roots of their own, looked at
                 // after the home's top, each with its own caps.
                 std::vector<ShapeRoot> roots {{joinLinuxPath(home, "Games"), "Games", 1, true, false}};
                 for (const UserFolder& f :
                      parseUserDirs(lister.readSettings(joinLinuxPath(configHome, "user-dirs.dirs")), home)) {
                     if (isGameKeepingFolder(f.key))
                         roots.push_back({f.folder, baseName(f.folder), kUserFolderLevels, false, true});
                     else
                         roots.push_back({f.folder, baseName(f.folder), 1, true, false});
                 }
                 for (const char* name : {"Desktop", "Downloads", "Documents"})
                     roots.push_back({joinLinuxPath(home, name), name, kUserFolderLevels, false, true});
                 // The home's own folders: not those roots again.
                 ShapeRoot own {home, "Home", 1, true, false, true};
                 for (const ShapeRoot& r : roots)
                     if (r.folder.size() > home.size() + 1 && r.folder.compare(0, home.size() + 1, home + "/") == 0
                         && r.folder.find('/', home.size() + 1) == std::string::npos)
                         own.skipAtTop.push_back(r.folder.substr(home.size() + 1));
                 d.addSource(ShapeScan::source(scan, std::move(own)));
                 d.addSource(ShapeScan::source(scan, {dataHome, "", 1, true, false}));
                 for (ShapeRoot& r : roots)
                     d.addSource(ShapeScan::source(scan, std::move(r)));
             },
             0, Share::shapes}};
}

}  // namespace hoardwright::savefinder
