/*
 * Turns the launchers' table into the search's Linux sources, one per launcher that has Linux
 * folders or records, with the shape scans' sources after them. Nothing is looked up while the
 * list is built: each source, when run, works out the sets of roots its launcher may use, the
 * home's own and then its sandboxes', and goes through the row once for each. Within one set,
 * folders come before records, because the record readers need the folder of prefixes found there.
 */
#include "core/savefinder/places/linuxhome.h"

#include "core/system/paths.h"

#include "core/savefinder/places/homepaths.h"
#include "core/savefinder/places/homeshapes.h"
#include "core/savefinder/places/launchers.h"
#include "core/savefinder/places/placerules.h"
#include "core/savefinder/places/recordplaces.h"
#include "core/savefinder/places/steamplaces.h"
#include "core/savefinder/records/recordfolder.h"

#include <optional>

namespace hoardwright::savefinder {

namespace {

using system::isAbsoluteLinuxPath;
using system::joinLinuxPath;

// The three folders a launcher's Linux paths start from: the home's own,
// or those of its sandbox's home.
struct Roots {
    std::string home;
    std::string data;
    std::string config;
};

std::vector<Roots> rootsOf(const Launcher& l, const Home& h)
{
    // The home's own roots stay first: linuxSources takes the first set as the own one. With the
    // Flatpak id "net.lutris.Lutris", a second set starts at ~/.var/app/net.lutris.Lutris, its
    // data in data below that.
    std::vector<Roots> roots {{h.home, h.dataHome, h.configHome}};
    if (!l.flatpak.empty()) {
        const std::string app = joinLinuxPath(h.home, ".var/app/" + std::string(l.flatpak));
        roots.push_back({app, joinLinuxPath(app, "data"), joinLinuxPath(app, "config")});
    }
    if (!l.snap.empty()) {
        const std::string common = joinLinuxPath(h.home, "snap/" + std::string(l.snap) + "/common");
        roots.push_back({common, joinLinuxPath(common, ".local/share"), joinLinuxPath(common, ".config")});
    }
    return roots;
}

// A path of the table in one set of roots; nothing for $WINEPREFIX when it
// is unset, or outside the home's own roots.
std::optional<std::string> pathIn(const Roots& r, bool own, const Home& h, Under under, std::string_view path)
{
    switch (under) {
    case Under::home:
        return joinLinuxPath(r.home, path);
    case Under::data:
        return joinLinuxPath(r.data, path);
    case Under::config:
        return joinLinuxPath(r.config, path);
    case Under::winePrefix:
        // $WINEPREFIX is one folder whatever the sandbox, so only the own roots give it, and a
        // relative value counts as unset.
        if (own && isAbsoluteLinuxPath(h.winePrefix))
            return path.empty() ? h.winePrefix : joinLinuxPath(h.winePrefix, path);
        return std::nullopt;
    }
    return std::nullopt;
}

// One launcher's folders and records in one set of roots.
void addLauncherIn(Discovery& d, const Launcher& l, const Home& h, const Roots& r, bool own)
{
    RecordPlaces places {.home = h,
                         .owner = {std::string(l.label), std::string(l.key), l.rank},
                         .relativeBelowPrefixes = l.namesBelowPrefixes,
                         .nestedPrefixes = l.nestedPrefixes,
                         .skip = l.skipInGames};
    for (const LinuxFolder& f : l.linux) {
        const auto path = pathIn(r, own, h, f.under, f.path);
        if (!path)
            continue;
        switch (f.holds) {
        case Holds::prefix:
            if (f.under == Under::winePrefix) {
                // Resolved first, so that the name comes from the real folder and not from a link
                // to it: a prefix at /games/omen is named by "omen". One that does not resolve is
                // left out.
                if (const auto prefix = d.lister().resolve(*path))
                    addPrefix(d, *prefix, places.owner.named(system::lastPart(*prefix, '/')));
            } else {
                addPrefix(d, *path, places.owner);
            }
            break;
        case Holds::prefixes:
            // The first folder of prefixes is the one records start from; later ones are searched
            // but do not replace it.
            if (places.prefixesFolder.empty())
                places.prefixesFolder = *path;
            addPrefixesIn(d, *path, places.owner, l.nestedPrefixes);
            break;
        case Holds::games:
            addGamesFolder(d, *path, places.owner, places.skipInGames());
            break;
        case Holds::game:
            addGame(d, *path, places.owner);
            break;
        case Holds::steam:
            steamInstall(d, *path);
            break;
        }
    }
    for (const LinuxRecordFile& file : l.records) {
        const auto path = pathIn(r, own, h, file.under, file.path);
        if (!path)
            continue;
        // A copy, so that a file's own label ("Heroic (Epic)") does not carry over to the files
        // after it.
        RecordPlaces named = places;
        if (!file.label.empty())
            named.owner.label = std::string(file.label);
        const std::size_t slash = path->rfind('/');
        if (path->compare(slash + 1, 1, "*") == 0) {
            // A folder of record files, read in a task of their own, a few
            // dozen at a time.
            const Reader read = file.read;
            readRecordFolder(d, path->substr(0, slash), path->substr(slash + 2), file.bytes,
                             [named, read](Discovery& d, std::string bytes) mutable {
                                 addRecords(d, named, parseRecords(d, std::move(bytes), read));
                             });
        } else {
            // Order in the table matters here: Bottles' data.yml is read before library.yml, whose
            // names are then looked for below the folder data.yml chose.
            addRecords(d, named, readRecords(d, *path, file.read, file.bytes));
            // A folder of prefixes a record chose is where the launcher's
            // later records name theirs.
            places.prefixesFolder = named.prefixesFolder;
        }
    }
}

}  // namespace

std::vector<SourceEntry> linuxSources(const Environment& env)
{
    const std::optional<Home> found = homeOf(env);
    if (!found)
        return {};
    const Home& h = *found;
    std::vector<SourceEntry> sources;
    for (const Launcher& l : launchers()) {
        // Rows with Windows folders alone, such as "gog", give no source.
        if (l.linux.empty() && l.records.empty())
            continue;
        // The home is copied because the source runs after this function has returned; the
        // launcher can be a reference, as the table is static.
        sources.push_back({std::string(l.key), [h, &l](Discovery& d) {
                               bool own = true;
                               for (const Roots& r : rootsOf(l, h)) {
                                   if (d.stopping())
                                       return;
                                   addLauncherIn(d, l, h, r, own);
                                   own = false;
                               }
                           }});
    }
    // Prefixes and game folders no launcher names, known by their shape.
    for (SourceEntry& source : homeShapeSources(env))
        sources.push_back(std::move(source));
    return sources;
}

}  // namespace hoardwright::savefinder
