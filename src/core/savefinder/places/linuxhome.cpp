#include "core/savefinder/places/linuxhome.h"

#include "core/system/paths.h"

#include "core/savefinder/places/homepaths.h"
#include "core/savefinder/places/homeshapes.h"
#include "core/savefinder/places/placerules.h"
#include "core/savefinder/places/recordplaces.h"
#include "core/savefinder/places/steamplaces.h"
#include "core/savefinder/records/jsonrecords.h"
#include "core/savefinder/records/lutrisdb.h"
#include "core/savefinder/records/recordfolder.h"
#include "core/savefinder/records/records.h"
#include "core/savefinder/records/yamlrecords.h"

#include <array>

namespace hoardwright::savefinder {

using system::isAbsoluteLinuxPath;
using system::joinLinuxPath;

std::vector<SourceEntry> linuxSources(const Environment& env)
{
    const std::optional<Home> found = homeOf(env);
    if (!found)
        return {};
    const Home& h = *found;
    const std::string& home = h.home;
    std::vector<SourceEntry> sources;

    sources.push_back({"wine", [h](Discovery& d) {
                           const auto dotWine = d.lister().resolve(joinLinuxPath(h.home, ".wine"));
                           if (isAbsoluteLinuxPath(h.winePrefix)) {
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
                 // A game file is a few kilobytes: a larger one is not
                 // read, nor more of them than kRecordFolderBytes in all.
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
                                              auto file = d.lister().readRecord(db, kLutrisDatabaseBytes);
                                              return file ? lutrisGames(std::move(file->bytes), budget) : Records();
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
                 if (isAbsoluteLinuxPath(custom)
                     && !(custom.rfind("/run/user/", 0) == 0 && custom.find("/doc/") != std::string::npos)) {
                     folder = custom;
                     d.addSource({"bottles " + custom,
                                  [custom](Discovery& d) { addPrefixesIn(d, custom, "Bottles", bottles, false); }});
                 }
                 for (const std::string& bottle :
                      readRecords(d, joinLinuxPath(base, "library.yml"), bottlesLibraryBottles))
                     addNamedPrefix(d, h, isAbsoluteLinuxPath(bottle) ? bottle : joinLinuxPath(folder, bottle),
                                    "Bottles", bottles);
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
