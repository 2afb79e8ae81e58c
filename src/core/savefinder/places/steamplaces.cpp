#include "core/savefinder/places/steamplaces.h"

#include "core/system/paths.h"

#include "core/savefinder/places/placerules.h"
#include "core/savefinder/places/recordplaces.h"
#include "core/savefinder/records/records.h"
#include "core/savefinder/records/steamvdf.h"

namespace hoardwright::savefinder {

namespace {

using system::joinLinuxPath;

// One Steam library: its games' own folders and its Proton prefixes. A
// library is a group of its own, even to find its real path: one on a
// stalled share stalls alone.
void addSteamLibrary(Discovery& d, const std::string& path)
{
    d.addSource({"steam library " + path, [path](Discovery& d) {
                     const auto library = d.lister().resolve(path);
                     if (!library || !d.claim("steam library:" + *library))
                         return;
                     const std::string steamapps = joinLinuxPath(*library, "steamapps");
                     addGamesFolder(d, joinLinuxPath(steamapps, "common"), "Steam", steam);
                     // A compatdata folder linked to another library's is
                     // read once, through its real path.
                     const auto compatdata = d.lister().resolve(joinLinuxPath(steamapps, "compatdata"));
                     if (!compatdata)
                         return;
                     for (const std::string& id : childFolders(d.lister(), *compatdata)) {
                         if (d.stopping())
                             return;
                         addPrefix(d, joinLinuxPath(joinLinuxPath(*compatdata, id), "pfx"), "Steam (Proton)", steam);
                     }
                 }});
}

// Games added to Steam by hand (non-Steam shortcuts), for each of its users.
void addSteamShortcuts(Discovery& d, const std::string& root)
{
    if (!d.claim("steam shortcuts:" + root))
        return;
    const std::string userdata = joinLinuxPath(root, "userdata");
    for (const std::string& user : childFolders(d.lister(), userdata)) {
        if (d.stopping())
            return;
        addRecords(d, Home {}, readRecords(d, joinLinuxPath(userdata, user + "/config/shortcuts.vdf"), steamShortcuts),
                   "Steam (shortcut)", steam);
    }
}

}  // namespace

void steamInstall(Discovery& d, const std::string& install)
{
    const auto root = d.lister().resolve(install);
    if (!root)
        return;
    addSteamLibrary(d, *root);
    for (const std::string& path :
         readRecords(d, joinLinuxPath(*root, "steamapps/libraryfolders.vdf"), steamLibraryPaths))
        addSteamLibrary(d, path);
    addSteamShortcuts(d, *root);
}

}  // namespace hoardwright::savefinder
