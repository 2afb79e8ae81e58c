#include "core/savefinder/places/steamplaces.h"

#include "core/savefinder/places/launchers.h"
#include "core/savefinder/places/placerules.h"
#include "core/savefinder/places/recordplaces.h"
#include "core/savefinder/records/records.h"
#include "core/savefinder/records/steamvdf.h"

namespace hoardwright::savefinder {

namespace {

// Steam's places, whichever file or folder named them, count against its
// row's one share of places.
Owner steamOwner(std::string label)
{
    return {std::move(label), std::string(kSteamKey), steam};
}

// One Steam library: its games' own folders and its Proton prefixes (on
// Linux). A library is a group of its own, even to find its real path: one
// on a stalled share stalls alone.
void addSteamLibrary(Discovery& d, const std::string& path)
{
    d.addSource({"steam library " + path, [path](Discovery& d) {
                     Lister& lister = d.lister();
                     const auto library = lister.resolve(path);
                     if (!library || !d.claim("steam library:" + *library))
                         return;
                     const std::string steamapps = lister.join(*library, "steamapps");
                     addGamesFolder(d, lister.join(steamapps, "common"), steamOwner("Steam"));
                     // A compatdata folder linked to another library's is
                     // read once, through its real path.
                     const auto compatdata = lister.resolve(lister.join(steamapps, "compatdata"));
                     if (!compatdata)
                         return;
                     for (const std::string& id : childFolders(lister, *compatdata)) {
                         if (d.stopping())
                             return;
                         addPrefix(d, lister.join(lister.join(*compatdata, id), "pfx"), steamOwner("Steam (Proton)"));
                     }
                 }});
}

// Games added to Steam by hand (non-Steam shortcuts), for each of its
// users; their paths are absolute, on the system Steam runs on.
void addSteamShortcuts(Discovery& d, const std::string& root)
{
    if (!d.claim("steam shortcuts:" + root))
        return;
    Lister& lister = d.lister();
    const std::string userdata = lister.join(root, "userdata");
    RecordPlaces places {.owner = steamOwner("Steam (shortcut)")};
    for (const std::string& user : childFolders(lister, userdata)) {
        if (d.stopping())
            return;
        const std::string file = lister.join(lister.join(lister.join(userdata, user), "config"), "shortcuts.vdf");
        addRecords(d, places, readRecords(d, file, steamShortcuts));
    }
}

}  // namespace

void steamInstall(Discovery& d, const std::string& install)
{
    const auto root = d.lister().resolve(install);
    if (!root)
        return;
    addSteamLibrary(d, *root);
    const std::string folders = d.lister().join(d.lister().join(*root, "steamapps"), "libraryfolders.vdf");
    for (const Record& library : readRecords(d, folders, steamLibraryPaths))
        addSteamLibrary(d, library.path);
    addSteamShortcuts(d, *root);
}

}  // namespace hoardwright::savefinder
