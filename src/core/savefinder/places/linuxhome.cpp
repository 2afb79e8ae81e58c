#include "core/savefinder/places/linuxhome.h"

#include "core/system/paths.h"

#include "core/savefinder/places/homeshapes.h"
#include "core/savefinder/records/records.h"
#include "core/savefinder/records/steamvdf.h"
#include "core/savefinder/records/jsonrecords.h"
#include "core/savefinder/records/recordfolder.h"
#include "core/savefinder/records/yamlrecords.h"
#include "core/savefinder/records/lutrisdb.h"

#include <algorithm>
#include <array>

namespace hoardwright::savefinder {

namespace {

using system::joinLinuxPath;

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

bool isAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

// Which launcher names a folder that two of them reach: the one that set
// it up, before a place that merely holds it.
enum Rank { wine, steam, lutris, heroic, bottles, winetricks, playOnLinux, crossOver, unpacked };

// Where the sources of one home look.
struct Home {
    std::string home;
    std::string winePrefix;
    std::string dataHome;
    std::string configHome;

    std::string expand(const std::string& path) const
    {
        if (path == "~")
            return home;
        if (path.rfind("~/", 0) == 0)
            return joinLinuxPath(home, path.substr(2));
        return path;
    }
};

// The real sub-folders of a folder, by name (a link is not one).
std::vector<std::string> childFolders(Lister& lister, const std::string& dir)
{
    FolderId id;
    std::vector<Entry> entries;
    std::vector<std::string> names;
    if (lister.list(dir, id, entries))
        for (const Entry& e : entries)
            if (e.kind == EntryKind::folder)
                names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

// A Wine prefix: its games and saves lie in the folders at the top of its
// drive_c (program folders, GOG Games, Games, a game of its own, the
// users' folders), never in drive_c/windows; dosdevices is not looked at.
void addPrefix(Discovery& d, const std::string& path, const std::string& launcher, int rank)
{
    const auto prefix = d.lister().resolve(path);
    if (!prefix || !d.claim(std::to_string(rank) + ':' + *prefix))
        return;
    const std::string driveC = joinLinuxPath(*prefix, "drive_c");
    d.addPlace({driveC, driveC, launcher, {"windows"}, false, rank});
}

// Each sub-folder is a prefix, named after it; with nested, so is each of
// theirs (Heroic keeps game prefixes inside its default prefix folder).
void addPrefixesIn(Discovery& d, const std::string& dir, const std::string& launcher, int rank, bool nested)
{
    const auto folder = d.lister().resolve(dir);
    if (!folder)
        return;
    for (const std::string& name : childFolders(d.lister(), *folder)) {
        if (d.stopping())
            return;
        const std::string prefix = joinLinuxPath(*folder, name);
        addPrefix(d, prefix, launcher + " (" + name + ")", rank);
        if (!nested)
            continue;
        for (const std::string& inner : childFolders(d.lister(), prefix)) {
            if (inner != "drive_c" && inner != "dosdevices")
                addPrefix(d, joinLinuxPath(prefix, inner), launcher + " (" + inner + ")", rank);
        }
    }
}

// A prefix a launcher's settings name: it may be on any disk, so it is a
// group of its own.
void addNamedPrefix(Discovery& d, const Home& h, const std::string& path, const std::string& launcher, int rank)
{
    const std::string expanded = h.expand(path);
    if (!isAbsolute(expanded))
        return;
    d.addSource({"prefix " + expanded,
                 [=](Discovery& d) { addPrefix(d, expanded, launcher + " (" + baseName(expanded) + ")", rank); }});
}

// A folder of games that save beside themselves: each game's folder is
// named in the labels ("Heroic: Dark Omen/SAVEGAME").
void addGamesFolder(Discovery& d, const std::string& dir, const std::string& launcher, int rank,
                    std::vector<std::string> skip = {})
{
    if (const auto folder = d.lister().resolve(dir))
        d.addPlace({*folder, *folder, launcher, std::move(skip), false, rank});
}

// One game's own folder, wherever the launcher installed it (a group of
// its own, as it may be on any disk).
void addGame(Discovery& d, const std::string& dir, const std::string& launcher, int rank)
{
    if (!isAbsolute(dir))
        return;
    d.addSource({"game " + dir, [=](Discovery& d) {
                     if (const auto folder = d.lister().resolve(dir))
                         d.addPlace({*folder, parentOf(*folder), launcher, {}, true, rank});
                 }});
}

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

// What one launcher record names, read within its budget: it stops when
// the search does. A reader that fails (a parser's exception, memory that
// ran out) loses only this record, never the places its source has found.
template <class Read>
auto guardedRecord(Discovery& d, Read read) -> decltype(read(std::declval<RecordBudget&>()))
{
    try {
        RecordBudget budget([&d] { return d.stopping(); });
        return read(budget);
    } catch (...) {
        return {};
    }
}

// What one launcher record names, given its bytes.
template <class Parse>
auto parseRecords(Discovery& d, std::string_view bytes, Parse parse)
{
    return guardedRecord(d, [&](RecordBudget& budget) { return parse(bytes, budget); });
}

// What one launcher record file names: its reading fails as its reader
// does, alone.
template <class Parse>
auto readRecords(Discovery& d, const std::string& path, Parse parse)
{
    return guardedRecord(d, [&](RecordBudget& budget) { return parse(d.lister().readSettings(path), budget); });
}

// Reads one key's string values, wherever they sit in a JSON record.
auto jsonKey(std::string key)
{
    return
        [key = std::move(key)](std::string_view text, RecordBudget& budget) { return jsonStrings(text, key, budget); };
}

// Each record as the place it is: a prefix, a game's folder, or the folder
// beside a game's program.
void addRecords(Discovery& d, const Home& h, const Records& records, const std::string& launcher, int rank)
{
    for (const Record& r : records) {
        // Steam's records are absolute (no home to expand "~" against).
        const std::string path = r.kind == Record::program ? programFolder(r.path) : r.path;
        // Many files may name one place (hard links, copies): it is queued once.
        if (path.empty() || !d.claim("record " + std::to_string(r.kind) + ' ' + launcher + ' ' + path))
            continue;
        if (r.kind == Record::prefix)
            addNamedPrefix(d, h, path, launcher, rank);
        else
            addGame(d, h.home.empty() ? path : h.expand(path), launcher, rank);
    }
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

}  // namespace

std::vector<SourceEntry> linuxSources(const Environment& env)
{
    if (!isAbsolute(env.home))
        return {};
    Home h;
    h.home = env.home;
    while (h.home.size() > 1 && h.home.back() == '/')
        h.home.pop_back();
    h.winePrefix = env.winePrefix;
    h.dataHome = isAbsolute(env.xdgDataHome) ? env.xdgDataHome : joinLinuxPath(h.home, ".local/share");
    h.configHome = isAbsolute(env.xdgConfigHome) ? env.xdgConfigHome : joinLinuxPath(h.home, ".config");
    const std::string& home = h.home;
    std::vector<SourceEntry> sources;

    sources.push_back({"wine", [h](Discovery& d) {
                           const auto dotWine = d.lister().resolve(joinLinuxPath(h.home, ".wine"));
                           if (isAbsolute(h.winePrefix)) {
                               const auto prefix = d.lister().resolve(h.winePrefix);
                               if (prefix)
                                   addPrefix(d, *prefix,
                                             prefix == dotWine ? "Wine" : "Wine (" + baseName(*prefix) + ")", wine);
                           }
                           if (dotWine)
                               addPrefix(d, *dotWine, "Wine", wine);
                       }});
    // winetricks keeps a prefix per game here when WINEPREFIX is not set.
    sources.push_back({"winetricks", [h](Discovery& d) {
                           addPrefixesIn(d, joinLinuxPath(h.dataHome, "wineprefixes"), "Wine", winetricks, false);
                       }});

    // Steam: native, Debian's, Flatpak and Snap. ~/.steam/steam and
    // ~/.steam/root are usually links to one of the others: each library
    // is taken once, by its real path.
    const std::string flatpakSteam = joinLinuxPath(home, ".var/app/com.valvesoftware.Steam");
    const std::string snapSteam = joinLinuxPath(home, "snap/steam/common");
    for (const std::string& install :
         {joinLinuxPath(home, ".local/share/Steam"), joinLinuxPath(h.dataHome, "Steam"),
          joinLinuxPath(home, ".steam/steam"), joinLinuxPath(home, ".steam/root"),
          joinLinuxPath(home, ".steam/debian-installation"), joinLinuxPath(flatpakSteam, ".local/share/Steam"),
          joinLinuxPath(flatpakSteam, "data/Steam"), joinLinuxPath(snapSteam, ".local/share/Steam"),
          joinLinuxPath(snapSteam, ".steam/steam")}) {
        sources.push_back({"steam", [install](Discovery& d) { steamInstall(d, install); }});
    }

    sources.push_back(
        {"lutris", [h](Discovery& d) {
             const std::string flatpak = joinLinuxPath(h.home, ".var/app/net.lutris.Lutris");
             for (const std::string& dir :
                  {joinLinuxPath(h.configHome, "lutris/games"), joinLinuxPath(h.dataHome, "lutris/games"),
                   joinLinuxPath(flatpak, "config/lutris/games"), joinLinuxPath(flatpak, "data/lutris/games")}) {
                 // A game file is a few kilobytes; a large one, or more
                 // of them than any player has, costs a parse each.
                 readRecordFolder(d, dir, ".yml", kLutrisGameFileBytes, [h](Discovery& d, std::string_view file) {
                     addRecords(d, h, parseRecords(d, file, lutrisGameFile), "Lutris", lutris);
                 });
             }
             addPrefixesIn(d, joinLinuxPath(h.home, "Games"), "Lutris", lutris, false);
         }});

    sources.push_back(
        {"heroic", [h](Discovery& d) {
             const std::string games = joinLinuxPath(h.home, "Games/Heroic");
             addPrefixesIn(d, joinLinuxPath(games, "Prefixes"), "Heroic", heroic, true);
             // Heroic installs GOG games here, and such a game
             // saves beside itself.
             addGamesFolder(d, games, "Heroic", heroic, {"Prefixes"});
             for (const std::string& dir :
                  {joinLinuxPath(h.configHome, "heroic"),
                   joinLinuxPath(h.home, ".var/app/com.heroicgameslauncher.hgl/config/heroic")}) {
                 const auto settings =
                     readRecords(d, joinLinuxPath(dir, "config.json"), [](std::string_view text, RecordBudget& budget) {
                         return std::array {jsonStrings(text, "winePrefix", budget),
                                            jsonStrings(text, "defaultWinePrefix", budget),
                                            jsonStrings(text, "defaultInstallPath", budget)};
                     });
                 for (const std::string& prefix : settings[0])
                     addNamedPrefix(d, h, prefix, "Heroic", heroic);
                 for (const std::string& folder : settings[1])
                     addPrefixesIn(d, h.expand(folder), "Heroic", heroic, true);
                 for (const std::string& folder : settings[2])
                     addGamesFolder(d, h.expand(folder), "Heroic", heroic, {"Prefixes"});
                 // A game installed at a path of the player's choosing.
                 for (const std::string& folder :
                      readRecords(d, joinLinuxPath(dir, "gog_store/installed.json"), jsonKey("install_path")))
                     addGame(d, h.expand(folder), "Heroic", heroic);
                 // Each game's own settings, read as Lutris' game files are.
                 readRecordFolder(d, joinLinuxPath(dir, "GamesConfig"), ".json", kSettingsBytes,
                                  [h](Discovery& d, std::string_view file) {
                                      Records prefixes;
                                      for (std::string& prefix : parseRecords(d, file, jsonKey("winePrefix")))
                                          prefixes.push_back({Record::prefix, std::move(prefix)});
                                      addRecords(d, h, prefixes, "Heroic", heroic);
                                  });
             }
         }});

    sources.push_back({"bottles", [h](Discovery& d) {
                           addPrefixesIn(d, joinLinuxPath(h.dataHome, "bottles/bottles"), "Bottles", bottles, false);
                           addPrefixesIn(d,
                                         joinLinuxPath(h.home, ".var/app/com.usebottles.bottles/data/bottles/bottles"),
                                         "Bottles", bottles, false);
                       }});
    sources.push_back(
        {"playonlinux", [h](Discovery& d) {
             addPrefixesIn(d, joinLinuxPath(h.home, ".PlayOnLinux/wineprefix"), "PlayOnLinux", playOnLinux, false);
             addPrefixesIn(d, joinLinuxPath(h.home, ".var/app/com.playonlinux.PlayOnLinux4/.PlayOnLinux/wineprefix"),
                           "PlayOnLinux", playOnLinux, false);
         }});
    sources.push_back({"crossover", [h](Discovery& d) {
                           addPrefixesIn(d, joinLinuxPath(h.home, ".cxoffice"), "CrossOver", crossOver, false);
                       }});
    // A game unpacked by hand, outside any prefix (GOG's offline installers).
    // Heroic's own folder there is Heroic's.
    sources.push_back({"games", [h](Discovery& d) {
                           addGamesFolder(d, joinLinuxPath(h.home, "Games"), "Games", unpacked, {"Heroic"});
                           addGamesFolder(d, joinLinuxPath(h.home, "GOG Games"), "GOG Games", unpacked);
                       }});

    // The launchers' own records of their games: Heroic's other stores and
    // sideloaded games, Legendary, Lutris' game database, Bottles' chosen
    // folder and library, and Flatpak Wine's default prefix.
    sources.push_back(
        {"heroic records", [h](Discovery& d) {
             for (const std::string& dir :
                  {joinLinuxPath(h.configHome, "heroic"),
                   joinLinuxPath(h.home, ".var/app/com.heroicgameslauncher.hgl/config/heroic")}) {
                 addRecords(d, h, readRecords(d, joinLinuxPath(dir, "sideload_apps/library.json"), heroicSideloadGames),
                            "Heroic", heroic);
                 addRecords(
                     d, h,
                     readRecords(d, joinLinuxPath(dir, "legendaryConfig/legendary/installed.json"), legendaryInstalled),
                     "Heroic (Epic)", heroic);
                 addRecords(d, h, readRecords(d, joinLinuxPath(dir, "nile_config/nile/installed.json"), nileInstalled),
                            "Heroic (Amazon)", heroic);
             }
             addRecords(d, h,
                        readRecords(d, joinLinuxPath(h.configHome, "legendary/installed.json"), legendaryInstalled),
                        "Legendary", heroic);
         }});
    sources.push_back(
        {"lutris records", [h](Discovery& d) {
             for (const std::string& db : {joinLinuxPath(h.dataHome, "lutris/pga.db"),
                                           joinLinuxPath(h.home, ".var/app/net.lutris.Lutris/data/lutris/pga.db")}) {
                 addRecords(d, h,
                            guardedRecord(d,
                                          [&d, &db](RecordBudget& budget) {
                                              const auto file = d.lister().readRecord(db, kLutrisDatabaseBytes);
                                              return file ? lutrisGames(file->bytes, budget) : Records();
                                          }),
                            "Lutris", lutris);
             }
         }});
    sources.push_back(
        {"bottles records", [h](Discovery& d) {
             for (const std::string& base : {joinLinuxPath(h.dataHome, "bottles"),
                                             joinLinuxPath(h.home, ".var/app/com.usebottles.bottles/data/bottles")}) {
                 std::string folder = joinLinuxPath(base, "bottles");
                 const std::string custom =
                     h.expand(readRecords(d, joinLinuxPath(base, "data.yml"), bottlesCustomPath));
                 // Bottles itself ignores a folder lent through the document
                 // portal, whose calls may stall.
                 if (isAbsolute(custom)
                     && !(custom.rfind("/run/user/", 0) == 0 && custom.find("/doc/") != std::string::npos)) {
                     folder = custom;
                     d.addSource({"bottles " + custom,
                                  [custom](Discovery& d) { addPrefixesIn(d, custom, "Bottles", bottles, false); }});
                 }
                 for (const std::string& bottle :
                      readRecords(d, joinLinuxPath(base, "library.yml"), bottlesLibraryBottles))
                     addNamedPrefix(d, h, isAbsolute(bottle) ? bottle : joinLinuxPath(folder, bottle), "Bottles",
                                    bottles);
             }
         }});
    sources.push_back({"wine flatpak", [h](Discovery& d) {
                           addPrefix(d, joinLinuxPath(h.home, ".var/app/org.winehq.Wine/data/wine"), "Wine (Flatpak)",
                                     wine);
                       }});
    // Prefixes and game folders no launcher names, known by their shape.
    for (SourceEntry& source : homeShapeSources(env))
        sources.push_back(std::move(source));
    return sources;
}

}  // namespace hoardwright::savefinder
