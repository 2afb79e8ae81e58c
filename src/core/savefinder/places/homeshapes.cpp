/*
 * Offers one source that, once run, sets up a scan of the home by folder shape and adds a further
 * source for each root to scan. It resolves the home, tells one shared ShapeScan which prefixes
 * are known and which folders must not be listed, then collects the roots. The scan must know all
 * this before the first addSource, since every source added works with it.
 */
#include "core/savefinder/places/homeshapes.h"

#include "core/system/paths.h"

#include "core/savefinder/places/homepaths.h"
#include "core/savefinder/places/launchers.h"
#include "core/savefinder/places/placerules.h"
#include "core/savefinder/places/placeshapes.h"
#include "core/savefinder/places/recordplaces.h"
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
    // Captures by value, the Home in h too: the source runs after this function has returned.
    return {{"shapes",
             [=](Discovery& d) {
                 Lister& lister = d.lister();
                 const auto realHome = lister.resolve(home);
                 if (!realHome)
                     return;
                 auto scan = std::make_shared<ShapeScan>(*realHome, true);
                 // What the launchers' places already take as prefixes, or
                 // as folders of them, keeps their names.
                 for (const Launcher& l : launchers())
                     for (const LinuxFolder& f : l.linux) {
                         if (f.holds != Holds::prefix && f.holds != Holds::prefixes)
                             continue;
                         // The last case covers the Wine prefix, which homeOf does not check; the
                         // test below skips an empty or relative one.
                         const std::string base = f.under == Under::home     ? home
                                                  : f.under == Under::data   ? dataHome
                                                  : f.under == Under::config ? configHome
                                                                             : winePrefix;
                         if (!isAbsoluteLinuxPath(base))
                             continue;
                         // An empty path means the base itself. A folder that does not resolve is
                         // not recorded.
                         const auto real = lister.resolve(f.path.empty() ? base : joinLinuxPath(base, f.path));
                         if (real && f.holds == Holds::prefix)
                             scan->knownPrefix(*real);
                         else if (real)
                             scan->knownPrefixFolder(*real);
                     }

                 for (const std::string_view secret : kSecretHomeFolders)
                     scan->neverListed(joinLinuxPath(*realHome, secret));
                 // Resolved on its own, as XDG_DATA_HOME may lie outside the home or be reached
                 // through a link.
                 if (const auto realData = lister.resolve(dataHome))
                     for (const std::string_view secret : kSecretDataFolders)
                         scan->neverListed(joinLinuxPath(*realData, secret));

                 // The player's folders are roots of their own, looked at
                 // after the home's top, each with its own caps.
                 std::vector<ShapeRoot> roots {{joinLinuxPath(home, "Games"), "Games", 1, true, false}};
                 for (const Record& f :
                      readRecords(d, joinLinuxPath(configHome, "user-dirs.dirs"), userDirs, kUserDirsBytes)) {
                     const std::string folder = h->expand(f.path);
                     // The home is a root of its own below, with other limits, so a record that
                     // names it must not add it again.
                     if (!isAbsoluteLinuxPath(folder) || folder == home)
                         continue;
                     if (f.kind == Record::games)
                         roots.push_back({folder, system::lastPart(folder, '/'), kUserFolderLevels, false, true});
                     else
                         roots.push_back({folder, system::lastPart(folder, '/'), 1, true, false});
                 }
                 for (const char* name : {"Desktop", "Downloads", "Documents"})
                     roots.push_back({joinLinuxPath(home, name), name, kUserFolderLevels, false, true});
                 // The home's own folders: not those roots again.
                 ShapeRoot own {home, "Home", 1, true, false, true};
                 // Only a direct child of the home can be skipped by name at its top. With the
                 // home "/home/me", "/home/me/Games" gives "Games", while "/home/me/Media/Games"
                 // has a further "/" and adds nothing, so Media is still looked at.
                 for (const ShapeRoot& r : roots)
                     if (r.folder.size() > home.size() + 1 && r.folder.compare(0, home.size() + 1, home + "/") == 0
                         && r.folder.find('/', home.size() + 1) == std::string::npos)
                         own.skipAtTop.push_back(r.folder.substr(home.size() + 1));
                 // The names to skip must be complete by now, since own is moved away here; the
                 // loop above also had to read the roots before the last loop moves them.
                 d.addSource(ShapeScan::source(scan, std::move(own)));
                 d.addSource(ShapeScan::source(scan, {dataHome, "", 1, true, false}));
                 for (ShapeRoot& r : roots)
                     d.addSource(ShapeScan::source(scan, std::move(r)));
             },
             0, Share::shapes}};
}

}  // namespace hoardwright::savefinder
