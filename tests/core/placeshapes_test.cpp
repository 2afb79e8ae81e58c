// Prefixes and game folders the player put where no launcher names them,
// found by their shape in a throwaway home, and the first dialog's folder
// (the newest save's) among them and the launchers' places.

#include "core/savefinder/places/linuxhome.h"
#include "support/finderhome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace hoardwright::savefinder {
namespace {

namespace fs = std::filesystem;
using hoardwright::testing::FinderHome;

using Item = hoardwright::testing::HomeItem;
using hoardwright::testing::Folder;
using hoardwright::testing::Link;
using hoardwright::testing::Save;
using hoardwright::testing::Text;

// A small file: a prefix's system.reg, the game's program.
Item File(std::string path)
{
    return Text(std::move(path), "WINE REGISTRY Version 2\n");
}

// A Wine prefix as wineboot leaves it, with a save in GOG's folder.
std::vector<Item> Prefix(const std::string& at, int time, bool dosdevicesOnly = false)
{
    std::vector<Item> items {Save(at + "/drive_c/GOG Games/Dark Omen/SAVEGAME/DARKOMEN.SAV", time),
                             Folder(at + "/drive_c/windows/system32")};
    if (dosdevicesOnly)
        items.push_back(Link(at + "/dosdevices/c:", "../drive_c"));
    else
        items.insert(items.end(), {File(at + "/system.reg"), File(at + "/user.reg"), Link(at + "/dosdevices/z:", "/")});
    return items;
}

std::vector<Item> operator+(std::vector<Item> a, const std::vector<Item>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using Home = FinderHome;

const std::string kGogLabel = "GOG Games/Dark Omen/SAVEGAME";
const std::string kGog = "drive_c/" + kGogLabel;

struct ShapeCase {
    const char* name;
    std::vector<Item> layout;
    // What the first dialog opens at: "folder below home = label".
    std::string first;
    // Every save folder found, newest first, when the row says so.
    std::vector<std::string> all = {};
    std::string winePrefix = {};
};

void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kUserDirs = "# This file is written by xdg-user-dirs-update\n"
                              "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                              "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                              "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                              "XDG_MUSIC_DIR=\"$HOME/Musik\"\n";

const ShapeCase kShapes[] = {
    // WINEARCH=win32 WINEPREFIX=~/mygames-prefix, the usual set-up for an
    // old game: the older save in ~/.wine was the dialog's folder.
    {"PrefixThePlayerNamedAtTheHomesTop",
     Prefix("mygames-prefix", 5) + Prefix(".wine", 2),
     "mygames-prefix/" + kGog + " = Wine (~/mygames-prefix): " + kGogLabel,
     {"mygames-prefix/" + kGog + " = Wine (~/mygames-prefix): " + kGogLabel,
      ".wine/" + kGog + " = Wine: " + kGogLabel}},
    {"HiddenPrefixKnownByItsDosdevices", Prefix(".omen32", 5, true) + Prefix(".wine", 2),
     ".omen32/" + kGog + " = Wine (~/.omen32): " + kGogLabel},
    {"PrefixOneLevelDownInAHiddenFolder", Prefix(".prefixes/darkomen", 5) + Prefix(".wine", 2),
     ".prefixes/darkomen/" + kGog + " = Wine (~/.prefixes/darkomen): " + kGogLabel},
    // ~/Games' own sub-folders are Lutris' prefixes; one level further is
    // no launcher's.
    {"PrefixTwoLevelsIntoGames", Prefix("Games/wine/omen", 5) + Prefix("Games/lutris-omen", 2),
     "Games/wine/omen/" + kGog + " = Wine (~/Games/wine/omen): " + kGogLabel},
    // Three levels below the home, in the player's localized documents.
    {"PrefixInLocalizedDocuments",
     Prefix("Dokumente/Spiele/omen", 5) + Prefix(".wine", 2)
         + std::vector<Item> {Text(".config/user-dirs.dirs", kUserDirs)},
     "Dokumente/Spiele/omen/" + kGog + " = Wine (~/Dokumente/Spiele/omen): " + kGogLabel},
    {"PrefixInXdgDataHome", Prefix(".local/share/omen-prefix", 5) + Prefix(".wine", 2),
     ".local/share/omen-prefix/" + kGog + " = Wine (~/.local/share/omen-prefix): " + kGogLabel},
    // Named by a launcher, found by its shape too: the launcher's label.
    {"DotWineKeepsItsLabel",
     Prefix(".wine", 5),
     ".wine/" + kGog + " = Wine: " + kGogLabel,
     {".wine/" + kGog + " = Wine: " + kGogLabel}},
    {"EnvironmentPrefixKeepsItsLabel",
     Prefix("omen32", 5) + Prefix(".wine", 2),
     "omen32/" + kGog + " = Wine (omen32): " + kGogLabel,
     {"omen32/" + kGog + " = Wine (omen32): " + kGogLabel, ".wine/" + kGog + " = Wine: " + kGogLabel},
     "$HOME/omen32"},
    {"LutrisPrefixKeepsItsLabel", Prefix("Games/omen", 5), "Games/omen/" + kGog + " = Lutris (omen): " + kGogLabel},
    // Two names lead to one prefix (a link at the home's top, the player's
    // documents folder set to a folder that holds it): found once.
    {"OnePrefixByTwoNames",
     Prefix("stuff/omen", 5) + Prefix(".wine", 2)
         + std::vector<Item> {Link("omen-link", "$HOME/stuff/omen"),
                              Text(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/stuff\"\n")},
     "stuff/omen/" + kGog + " = Wine (~/stuff/omen): " + kGogLabel,
     {"stuff/omen/" + kGog + " = Wine (~/stuff/omen): " + kGogLabel, ".wine/" + kGog + " = Wine: " + kGogLabel}},
    // Shallow levels only: four below the home, in no player's folder.
    {"PrefixTooDeepIsNotLookedFor",
     Prefix("a/b/c/omen", 5) + Prefix(".wine", 2),
     ".wine/" + kGog + " = Wine: " + kGogLabel,
     {".wine/" + kGog + " = Wine: " + kGogLabel}},
    // drive_c alone is no prefix (a backup of one, a game's data).
    {"DriveCWithoutWinesFilesIsNoPrefix",
     {Save("backup/drive_c/GOG Games/Dark Omen/SAVEGAME/DARKOMEN.SAV", 5), Save(".wine/" + kGog + "/x.sav", 1)},
     "",
     {}},

    // A game folder unpacked in downloads and run from there.
    {"GameFolderInDownloads",
     Prefix(".wine", 2)
         + std::vector<Item> {File("Downloads/DarkOmen/DARKOMEN.EXE"),
                              Save("Downloads/DarkOmen/SAVEGAME/DARKOMEN.SAV", 5)},
     "Downloads/DarkOmen/SAVEGAME = Downloads: DarkOmen/SAVEGAME"},
    // The program in lower case, its saves beside it, on a localized desktop.
    {"GameFolderOnLocalizedDesktop",
     Prefix(".wine", 2)
         + std::vector<Item> {Text(".config/user-dirs.dirs", kUserDirs), File("Schreibtisch/Spiele/Omen/darkomen.exe"),
                              Save("Schreibtisch/Spiele/Omen/darkomen.001", 5)},
     "Schreibtisch/Spiele/Omen = Schreibtisch: Spiele/Omen"},
    // Known by its SAVEGAME folder with saves, three levels into documents.
    {"GameFolderBySavegameThreeLevelsIntoDocuments",
     Prefix(".wine", 2) + std::vector<Item> {Save("Documents/old/games/Omen/SAVEGAME/DARKOMEN.SAV", 5)},
     "Documents/old/games/Omen/SAVEGAME = Documents: old/.../Omen/SAVEGAME"},
    {"GameFolderFourLevelsDownIsNotLookedFor",
     Prefix(".wine", 2) + std::vector<Item> {Save("Documents/a/old/games/Omen/SAVEGAME/DARKOMEN.SAV", 5)},
     ".wine/" + kGog + " = Wine: " + kGogLabel},
    // Another game's SAVEGAME folder is not this game's folder; nor is a
    // folder of the player's music, which holds no program.
    {"OtherGamesSaveFolderIsNoGameFolder",
     Prefix(".wine", 2)
         + std::vector<Item> {Save("Documents/Other/SAVEGAME/other.sav", 5), Save("Musik/x/DARKOMEN.SAV", 6),
                              Text(".config/user-dirs.dirs", kUserDirs)},
     ".wine/" + kGog + " = Wine: " + kGogLabel,
     {".wine/" + kGog + " = Wine: " + kGogLabel}},
};

Options unhurried()
{
    Options o;
    o.patterns = {"darkomen.*"};
    o.bounds.time = std::chrono::minutes(10);
    o.background = false;
    return o;
}

class FindsPlacesByShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(FindsPlacesByShape, FirstDialogOpensAtTheNewestSave)
{
    const ShapeCase& c = GetParam();
    Home home;
    home.build(c.layout);
    const Snapshot found = findSaveFolders(home.environment(c.winePrefix), unhurried());
    const std::vector<std::string> shown = home.shown(found);
    if (c.first.empty()) {
        EXPECT_TRUE(shown.empty()) << ::testing::PrintToString(shown);
    } else {
        EXPECT_EQ(shown.empty() ? "" : shown.front(), c.first) << ::testing::PrintToString(shown);
    }
    if (!c.all.empty()) {
        EXPECT_EQ(shown, c.all);
    }
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), shown.size()) << "each folder once";
    EXPECT_EQ(found.failures, 0u);
    EXPECT_TRUE(found.finished);
}

INSTANTIATE_TEST_SUITE_P(Homes, FindsPlacesByShape, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// Homes with more folders at the shallow levels than the search may read:
// the shape scans' listings are counted in the search's entries and end at
// its bound, and the walk, taking turns with them, still finds the save.
struct BoundCase {
    const char* name;
    void (*build)(const Home&);
    std::size_t bound;
};

void PrintTo(const BoundCase& c, std::ostream* os)
{
    *os << c.name;
}

const BoundCase kBounds[] = {
    // Downloads three levels deep and wide: more entries than the bound,
    // each of its folders read in turn, and the game's folder the last of
    // its own.
    {"DownloadsWideThreeLevelsDown",
     [](const Home& home) {
         for (int a = 0; a < 50; ++a)
             home.bulk("Downloads/a" + std::to_string(a), 50, 30);
         home.build(
             {File("Downloads/a49/zz/DarkOmen/DARKOMEN.EXE"), Save("Downloads/a49/zz/DarkOmen/darkomen.sav", 5)});
     },
     60'000},
    // Thousands of folders at the home's top, each listed and looked into,
    // and a prefix with a newer save after them by name.
    {"ThousandsOfFoldersAtTheHomesTop",
     [](const Home& home) {
         for (int n = 0; n < 4000; ++n)
             fs::create_directories(home / ("f" + std::to_string(n)));
         home.build(Prefix("zz-prefix", 5));
     },
     5'000},
};

class ShapeScansAtTheBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(ShapeScansAtTheBound, CountedInTheEntriesAndTheWalkStillFindsTheSave)
{
    const BoundCase& c = GetParam();
    Home home;
    home.build(Prefix(".wine", 2));
    c.build(home);
    Options options = unhurried();
    options.bounds.entries = c.bound;
    const Snapshot found = findSaveFolders(home.environment(), options);
    EXPECT_EQ(home.shown(found), std::vector<std::string> {".wine/" + kGog + " = Wine: " + kGogLabel})
        << "the newer save lies past the bound";
    EXPECT_TRUE(found.boundReached);
    // The walk of ~/.wine reads a few dozen entries: the rest are the scans'.
    EXPECT_GE(found.entriesRead, c.bound);
    EXPECT_TRUE(found.finished);
    EXPECT_EQ(found.failures, 0u);
}

INSTANTIATE_TEST_SUITE_P(Homes, ShapeScansAtTheBound, ::testing::ValuesIn(kBounds),
                         [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hoardwright::savefinder
