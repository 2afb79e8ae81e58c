#include "core/savefinder/places/homeshapes.h"

#include "core/system/paths.h"

#include "core/savefinder/places/placeshapes.h"
#include "core/savefinder/places/userdirs.h"

#include <memory>
#include <string>

namespace hoardwright::savefinder {

namespace {

using system::joinLinuxPath;

bool isAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Levels of the player's folders looked into for a game folder.
constexpr int kUserFolderLevels = 3;

}  // namespace

std::vector<SourceEntry> homeShapeSources(const Environment& env)
{
    if (!isAbsolute(env.home))
        return {};
    std::string home = env.home;
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    const std::string dataHome = isAbsolute(env.xdgDataHome) ? env.xdgDataHome : joinLinuxPath(home, ".local/share");
    const std::string configHome = isAbsolute(env.xdgConfigHome) ? env.xdgConfigHome : joinLinuxPath(home, ".config");
    const std::string winePrefix = env.winePrefix;
    return {{"shapes", [=](Discovery& d) {
                 Lister& lister = d.lister();
                 const auto realHome = lister.resolve(home);
                 if (!realHome)
                     return;
                 auto scan = std::make_shared<ShapeScan>(*realHome, true);
                 // What the launchers' places already take as prefixes keeps
                 // their names.
                 for (const std::string& prefix : {joinLinuxPath(home, ".wine"), winePrefix})
                     if (isAbsolute(prefix))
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
