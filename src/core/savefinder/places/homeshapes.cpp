#include "core/savefinder/places/homeshapes.h"

#include "core/savefinder/places/placeshapes.h"
#include "core/savefinder/places/userdirs.h"

#include <memory>
#include <string>

namespace hoardwright::savefinder {

namespace {

std::string join(const std::string& dir, std::string_view name)
{
    std::string out = dir;
    if (out.empty() || out.back() != '/')
        out += '/';
    out += name;
    return out;
}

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
    const std::string dataHome = isAbsolute(env.xdgDataHome) ? env.xdgDataHome : join(home, ".local/share");
    const std::string configHome = isAbsolute(env.xdgConfigHome) ? env.xdgConfigHome : join(home, ".config");
    const std::string winePrefix = env.winePrefix;
    return {{"shapes", [=](Discovery& d) {
                 Lister& lister = d.lister();
                 const auto realHome = lister.resolve(home);
                 if (!realHome)
                     return;
                 auto scan = std::make_shared<ShapeScan>(*realHome, true);
                 // What the launchers' places already take as prefixes keeps
                 // their names.
                 for (const std::string& prefix : {join(home, ".wine"), winePrefix})
                     if (isAbsolute(prefix))
                         if (const auto real = lister.resolve(prefix))
                             scan->knownPrefix(*real);
                 for (const std::string& folder :
                      {join(home, "Games"), join(home, ".cxoffice"), join(dataHome, "wineprefixes"),
                       join(home, ".PlayOnLinux/wineprefix"), join(dataHome, "bottles/bottles")})
                     if (const auto real = lister.resolve(folder))
                         scan->knownPrefixFolder(*real);

                 d.addSource(ShapeScan::source(scan, {home, "Home", 1, true, false}));
                 d.addSource(ShapeScan::source(scan, {dataHome, "", 1, true, false}));
                 d.addSource(ShapeScan::source(scan, {join(home, "Games"), "Games", 1, true, false}));
                 for (const UserFolder& f :
                      parseUserDirs(lister.readSettings(join(configHome, "user-dirs.dirs")), home)) {
                     if (isGameKeepingFolder(f.key))
                         d.addSource(
                             ShapeScan::source(scan, {f.folder, baseName(f.folder), kUserFolderLevels, false, true}));
                     else
                         d.addSource(ShapeScan::source(scan, {f.folder, baseName(f.folder), 1, true, false}));
                 }
                 for (const char* name : {"Desktop", "Downloads", "Documents"})
                     d.addSource(ShapeScan::source(scan, {join(home, name), name, kUserFolderLevels, false, true}));
             }}};
}

}  // namespace hoardwright::savefinder
