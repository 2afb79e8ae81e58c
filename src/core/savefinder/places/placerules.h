#pragma once

#include "core/savefinder/engine/search.h"
#include "core/savefinder/places/homepaths.h"
#include "core/savefinder/places/launchers.h"

#include <string>
#include <string_view>
#include <vector>

// How the Linux home's launchers' folders become places: a Wine prefix, a
// folder of prefixes, a folder of games, one game's folder; and the Linux
// folders that never are one. Compiled for both systems, as the Linux
// home's places are.
namespace hoardwright::savefinder {

// Folders of the home that hold the player's secrets and can hold neither a
// game nor a prefix: the shape scans never list them, nor look into them
// (below the home, and below $XDG_DATA_HOME wherever it is).
inline constexpr std::string_view kSecretHomeFolders[] = {".ssh",
                                                          ".gnupg",
                                                          ".password-store",
                                                          ".pki",
                                                          ".ecryptfs",
                                                          "Private",
                                                          ".aws",
                                                          ".kube",
                                                          ".local/share/keyrings",
                                                          ".local/share/kwalletd"};
inline constexpr std::string_view kSecretDataFolders[] = {"keyrings", "kwalletd"};

// Whose a place is: what the player knows it by ("Steam (Proton)"), the
// launcher whose share of places it counts against (its key in the
// launcher table, "steam"), and its rank.
struct Owner {
    std::string label;
    std::string key;
    int rank = 0;

    // The same launcher's place named after one of its folders: "Wine (omen)".
    Owner named(const std::string& name) const { return {label + " (" + name + ")", key, rank}; }
    // Its place at folder, labelled below base.
    Place place(std::string folder, std::string base, std::vector<std::string> skipAtTop, bool savesAtTop) const
    {
        return {std::move(folder), std::move(base), label, std::move(skipAtTop), savesAtTop, rank, key};
    }
};

// The real sub-folders of a folder, by name (a link is not one).
std::vector<std::string> childFolders(Lister& lister, const std::string& dir);

// A Wine prefix: its games and saves lie in the folders at the top of its
// drive_c (program folders, GOG Games, Games, a game of its own, the
// users' folders), never in drive_c/windows; dosdevices is not looked at.
void addPrefix(Discovery& d, const std::string& path, const Owner& owner);

// Each sub-folder is a prefix, named after it; with nested, so is each of
// theirs (Heroic keeps game prefixes inside its default prefix folder).
void addPrefixesIn(Discovery& d, const std::string& dir, const Owner& owner, bool nested);

// A folder of games that save beside themselves: each game's folder is
// named in the labels ("Heroic: Dark Omen/SAVEGAME").
void addGamesFolder(Discovery& d, const std::string& dir, const Owner& owner, std::vector<std::string> skip = {});

// One game's own folder, wherever the launcher installed it (a group of
// its own, as it may be on any disk).
void addGame(Discovery& d, const std::string& dir, const Owner& owner);

}  // namespace hoardwright::savefinder
