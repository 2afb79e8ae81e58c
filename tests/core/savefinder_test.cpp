#include "core/savefinder/configfiles.h"
#include "core/savefinder/savefinder.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace hoardwright::savefinder {
namespace {

namespace fs = std::filesystem;
using hoardwright::testing::ScratchDir;

const std::vector<std::string> kPatterns = {"darkomen.*"};

// One thing a throwaway home holds. Paths are below the home; in link
// targets, texts and environment values "$HOME" stands for the home.
struct Item {
    enum Kind { save, folder, link, text } kind;
    std::string path;
    std::string arg;  // link target or file text
    int time = 0;     // a save's age order: larger is newer
};

Item Save(std::string path, int time) { return {Item::save, std::move(path), {}, time}; }
Item Folder(std::string path) { return {Item::folder, std::move(path), {}, 0}; }
Item Link(std::string path, std::string target) { return {Item::link, std::move(path), std::move(target), 0}; }
Item Text(std::string path, std::string text) { return {Item::text, std::move(path), std::move(text), 0}; }

std::string withHome(std::string s, const std::string& home)
{
    for (std::size_t at; (at = s.find("$HOME")) != std::string::npos;)
        s.replace(at, 5, home);
    return s;
}

// A home folder built by the test and removed after it.
class Home {
public:
    Home() : home_(fs::canonical(scratch_.path()).string()) { fs::permissions(home_, fs::perms(0755)); }

    const std::string& path() const { return home_; }
    std::string operator/(const std::string& rel) const { return home_ + "/" + rel; }

    void build(const std::vector<Item>& items) const
    {
        for (const Item& item : items) {
            const fs::path at = *this / item.path;
            fs::create_directories(item.kind == Item::folder ? at : at.parent_path());
            switch (item.kind) {
            case Item::save: {
                std::ofstream(at, std::ios::binary) << std::string(700, '\x5a');
                // Whole seconds from a fixed day, so the order is the table's.
                const struct timespec times[2] = {{1'700'000'000 + item.time, 0}, {1'700'000'000 + item.time, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, at.c_str(), times, 0), 0) << at;
                break;
            }
            case Item::folder:
                break;
            case Item::link:
                fs::create_symlink(withHome(item.arg, home_), at);
                break;
            case Item::text:
                std::ofstream(at, std::ios::binary) << withHome(item.arg, home_);
                break;
            }
        }
    }

    Environment environment(const std::string& winePrefix = {}, const std::string& dataHome = {},
                            const std::string& configHome = {}) const
    {
        return {home_, withHome(winePrefix, home_), withHome(dataHome, home_), withHome(configHome, home_)};
    }

    // Each folder found, below the home, with its label.
    std::vector<std::string> shown(const Found& found) const
    {
        std::vector<std::string> out;
        for (const SaveFolder& f : found.folders) {
            std::string folder = f.folder.string();
            if (folder.rfind(home_ + "/", 0) == 0)
                folder = folder.substr(home_.size() + 1);
            out.push_back(folder + " = " + f.label);
        }
        return out;
    }

private:
    ScratchDir scratch_;
    std::string home_;
};

struct HomeCase {
    const char* name;
    std::vector<Item> layout;
    std::vector<std::string> expected;  // "folder below home = label", most recent first
    std::string winePrefix = {};
    std::string dataHome = {};
    std::string configHome = {};
};

const std::string kGog = "drive_c/GOG Games/Dark Omen/SAVEGAME";

const HomeCase kHomes[] = {
    {"EmptyHome", {}, {}},
    {"WinePrefixGogAndUserFolders",
     {Save(".wine/" + kGog + "/DARKOMEN.SAV", 2),
      Save(".wine/drive_c/users/player/Documents/Dark Omen/darkomen.sav", 5),
      // Not where games keep saves: never looked at.
      Save(".wine/drive_c/windows/DARKOMEN.SAV", 9), Save(".wine/drive_c/windows/system32/DARKOMEN.SAV", 9),
      Save(".wine/drive_c/DARKOMEN.SAV", 9),
      Save(".wine/DARKOMEN.SAV", 9)},
     {".wine/drive_c/users/player/Documents/Dark Omen = Wine: users/.../Dark Omen",
      ".wine/" + kGog + " = Wine: GOG Games/.../SAVEGAME"}},
    {"ProgramFilesFoldersAndGames",
     {Save(".wine/drive_c/Program Files (x86)/Dark Omen/SAVEGAME/DARKOMEN.SAV", 3),
      Save(".wine/drive_c/Program Files/Dark Omen/DARKOMEN.SAV", 1),
      Save(".wine/drive_c/games/DarkOmen/DARKOMEN.SAV", 2)},
     {".wine/drive_c/Program Files (x86)/Dark Omen/SAVEGAME = Wine: Program Files (x86)/.../SAVEGAME",
      ".wine/drive_c/games/DarkOmen = Wine: games/DarkOmen",
      ".wine/drive_c/Program Files/Dark Omen = Wine: Program Files/Dark Omen"}},
    {"WinePrefixFromTheEnvironment",
     {Save("prefixes/darkomen/" + kGog + "/DARKOMEN.SAV", 4), Save(".wine/" + kGog + "/DARKOMEN.SAV", 1)},
     {"prefixes/darkomen/" + kGog + " = Wine (darkomen): GOG Games/.../SAVEGAME",
      ".wine/" + kGog + " = Wine: GOG Games/.../SAVEGAME"},
     "$HOME/prefixes/darkomen"},
    {"WinePrefixThatIsDotWineThroughALink",
     {Save(".wine/" + kGog + "/DARKOMEN.SAV", 1), Link("wine-link", "$HOME/.wine")},
     {".wine/" + kGog + " = Wine: GOG Games/.../SAVEGAME"},
     "$HOME/wine-link"},
    {"RelativeWinePrefixIsIgnored",
     {Save("prefixes/darkomen/" + kGog + "/DARKOMEN.SAV", 4)},
     {},
     "prefixes/darkomen"},
    {"TwoSteamLibrariesOneOnlyInLibraryFolders",
     {Save(".local/share/Steam/steamapps/compatdata/2000/pfx/" + kGog + "/DARKOMEN.SAV", 3),
      Text(".local/share/Steam/steamapps/libraryfolders.vdf",
           "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"$HOME/.local/share/Steam\"\n"
           "\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"404262992\"\n\t\t}\n\t}\n"
           "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"$HOME/drives/games/SteamLibrary\"\n\t\t\"label\"\t\t\"\"\n\t}\n}\n"),
      Save("drives/games/SteamLibrary/steamapps/common/Dark Omen/SAVEGAME/DarkOmen.001", 6),
      Save("drives/games/SteamLibrary/steamapps/compatdata/3000/pfx/drive_c/users/steamuser/Saved Games/darkomen.sav",
           1),
      // A library Steam does not list is not one.
      Save("drives/other/SteamLibrary/steamapps/common/Dark Omen/DARKOMEN.SAV", 9)},
     {"drives/games/SteamLibrary/steamapps/common/Dark Omen/SAVEGAME = Steam: Dark Omen/SAVEGAME",
      ".local/share/Steam/steamapps/compatdata/2000/pfx/" + kGog + " = Steam (Proton): GOG Games/.../SAVEGAME",
      "drives/games/SteamLibrary/steamapps/compatdata/3000/pfx/drive_c/users/steamuser/Saved Games"
      " = Steam (Proton): users/.../Saved Games"}},
    {"SteamLinksCountOnce",
     {Save(".local/share/Steam/steamapps/compatdata/2000/pfx/" + kGog + "/DARKOMEN.SAV", 3),
      Link(".steam/steam", "$HOME/.local/share/Steam"), Link(".steam/root", "$HOME/.local/share/Steam")},
     {".local/share/Steam/steamapps/compatdata/2000/pfx/" + kGog + " = Steam (Proton): GOG Games/.../SAVEGAME"}},
    {"DebianSteamBehindItsLink",
     {Save(".steam/debian-installation/steamapps/common/Dark Omen/DARKOMEN.SAV", 3),
      Link(".steam/steam", "$HOME/.steam/debian-installation")},
     {".steam/debian-installation/steamapps/common/Dark Omen = Steam: Dark Omen"}},
    {"FlatpakSteam",
     {Save(".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/1/pfx/drive_c/Program Files/"
           "Dark Omen/DARKOMEN.SAV",
           2),
      Save(".var/app/com.valvesoftware.Steam/data/Steam/steamapps/common/Dark Omen/DARKOMEN.SAV", 4)},
     {".var/app/com.valvesoftware.Steam/data/Steam/steamapps/common/Dark Omen = Steam: Dark Omen",
      ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/1/pfx/drive_c/Program Files/Dark Omen"
      " = Steam (Proton): Program Files/Dark Omen"}},
    {"SameGameInTwoProtonPrefixesIsNumbered",
     {Save(".local/share/Steam/steamapps/compatdata/10/pfx/" + kGog + "/DARKOMEN.SAV", 2),
      Save(".local/share/Steam/steamapps/compatdata/20/pfx/" + kGog + "/DARKOMEN.SAV", 7)},
     {".local/share/Steam/steamapps/compatdata/20/pfx/" + kGog + " = Steam (Proton): GOG Games/.../SAVEGAME",
      ".local/share/Steam/steamapps/compatdata/10/pfx/" + kGog + " = Steam (Proton): GOG Games/.../SAVEGAME (2)"}},
    {"BottlesAndFlatpakBottles",
     {Save(".local/share/bottles/bottles/Games/" + kGog + "/DARKOMEN.SAV", 2),
      Save(".var/app/com.usebottles.bottles/data/bottles/bottles/Old Games/drive_c/Program Files (x86)/Dark Omen/"
           "darkomen.sav",
           5)},
     {".var/app/com.usebottles.bottles/data/bottles/bottles/Old Games/drive_c/Program Files (x86)/Dark Omen"
      " = Bottles (Old Games): Program Files (x86)/Dark Omen",
      ".local/share/bottles/bottles/Games/" + kGog + " = Bottles (Games): GOG Games/.../SAVEGAME"}},
    {"DataHomeMovesBottlesAndSteam",
     {Save("data/bottles/bottles/B/" + kGog + "/DARKOMEN.SAV", 1),
      Save("data/Steam/steamapps/common/Dark Omen/DARKOMEN.SAV", 2)},
     {"data/Steam/steamapps/common/Dark Omen = Steam: Dark Omen",
      "data/bottles/bottles/B/" + kGog + " = Bottles (B): GOG Games/.../SAVEGAME"},
     {},
     "$HOME/data"},
    {"LutrisGamesFolderAndItsGameFiles",
     {Save("Games/dark-omen/" + kGog + "/DARKOMEN.SAV", 2),
      Text(".config/lutris/games/dark-omen-1700000000.yml",
           "game:\n  exe: $HOME/lutris-prefixes/omen/drive_c/x.exe\n  prefix: $HOME/lutris-prefixes/omen\n"
           "system:\n  prefix_command: ''\nwine:\n  version: lutris-7.2\n"),
      Save("lutris-prefixes/omen/drive_c/users/me/AppData/Local/Dark Omen/darkomen.sav", 4),
      Text("cfg/lutris/games/other-1.yml", "game:\n  prefix: '$HOME/moved-config/omen'\n"),
      Save("moved-config/omen/" + kGog + "/DARKOMEN.SAV", 1)},
     {"lutris-prefixes/omen/drive_c/users/me/AppData/Local/Dark Omen = Lutris (omen): users/.../Dark Omen",
      "Games/dark-omen/" + kGog + " = Lutris (dark-omen): GOG Games/.../SAVEGAME"}},
    {"LutrisGameFilesUnderConfigHome",
     {Text("cfg/lutris/games/other-1.yml", "game:\n  prefix: '$HOME/moved-config/omen'\n"),
      Save("moved-config/omen/" + kGog + "/DARKOMEN.SAV", 1)},
     {"moved-config/omen/" + kGog + " = Lutris (omen): GOG Games/.../SAVEGAME"},
     {},
     {},
     "$HOME/cfg"},
    {"HeroicPrefixesGamesAndConfig",
     {Save("Games/Heroic/Prefixes/default/Dark Omen/" + kGog + "/DARKOMEN.SAV", 3),
      Save("Games/Heroic/Dark Omen/SAVEGAME/DARKOMEN.SAV", 5),
      Text(".config/heroic/GamesConfig/abc.json",
           "{\n  \"abc\": {\n    \"winePrefix\": \"$HOME/heroic-elsewhere/Omen\",\n    \"wineVersion\": {}\n  }\n}\n"),
      Save("heroic-elsewhere/Omen/drive_c/Games/Dark Omen/darkomen.sav", 1),
      Text(".config/heroic/config.json", "{\"defaultSettings\": {\"defaultInstallPath\": \"$HOME/HeroicGames\"}}"),
      Save("HeroicGames/Dark Omen/darkomen.sav", 0)},
     {"Games/Heroic/Dark Omen/SAVEGAME = Heroic: Dark Omen/SAVEGAME",
      "Games/Heroic/Prefixes/default/Dark Omen/" + kGog + " = Heroic (Dark Omen): GOG Games/.../SAVEGAME",
      "heroic-elsewhere/Omen/drive_c/Games/Dark Omen = Heroic (Omen): Games/Dark Omen",
      "HeroicGames/Dark Omen = Heroic: Dark Omen"}},
    {"NamesOfEitherCase",
     {Save(".wine/drive_c/GOG Games/A/DARKOMEN.SAV", 3), Save(".wine/drive_c/GOG Games/B/DarkOmen.001", 2),
      Save(".wine/drive_c/GOG Games/C/darkomen", 9), Save(".wine/drive_c/GOG Games/C/notdarkomen.sav", 9),
      Save(".wine/drive_c/GOG Games/C/darkomen_sav", 9), Save(".wine/drive_c/GOG Games/C/DARKOMEN", 9),
      Folder(".wine/drive_c/GOG Games/D/darkomen.dir")},
     {".wine/drive_c/GOG Games/A = Wine: GOG Games/A", ".wine/drive_c/GOG Games/B = Wine: GOG Games/B"}},
    {"LinkedFoldersAreNotFollowed",
     {Save(".wine/" + kGog + "/DARKOMEN.SAV", 1), Link(".wine/dosdevices/z:", "/"),
      Link(".wine/dosdevices/c:", "../drive_c"),
      // Were these followed, the saves below would be found through them.
      Link(".wine/drive_c/Games/z:", "/"), Link(".wine/drive_c/Games/home", "$HOME"),
      Link(".wine/drive_c/GOG Games/Elsewhere", "$HOME/outside"), Save("outside/SAVEGAME/DARKOMEN.SAV", 9),
      Link(".wine/drive_c/users/player/Documents", "$HOME/Documents"), Save("Documents/Dark Omen/DARKOMEN.SAV", 8),
      Link(".local/share/Steam/steamapps/common/Linked Game", "$HOME/outside"),
      Link(".local/share/bottles/bottles/Linked", "$HOME/.wine")},
     {".wine/" + kGog + " = Wine: GOG Games/.../SAVEGAME"}},
    {"PrefixInsideAGameFolderIsNotWalkedThrough",
     {Text(".config/heroic/config.json", "{\"defaultInstallPath\": \"$HOME/Games\"}"),
      Save("Games/omen/" + kGog + "/DARKOMEN.SAV", 1), Save("Games/omen/drive_c/windows/DARKOMEN.SAV", 9),
      Save("Games/Native Game/saves/DARKOMEN.SAV", 2)},
     {"Games/Native Game/saves = Heroic: Native Game/saves",
      "Games/omen/" + kGog + " = Lutris (omen): GOG Games/.../SAVEGAME"}},
    {"PrefixWithNoSave",
     {Folder(".local/share/bottles/bottles/Empty/drive_c/Program Files/Some Game/Saves"),
      Folder(".local/share/Steam/steamapps/compatdata/99/pfx/drive_c/users/steamuser"),
      Save(".local/share/bottles/bottles/Full/" + kGog + "/DARKOMEN.SAV", 1)},
     {".local/share/bottles/bottles/Full/" + kGog + " = Bottles (Full): GOG Games/.../SAVEGAME"}},
    {"DepthLimit",
     {Save(".wine/drive_c/GOG Games/1/2/3/4/5/6/DARKOMEN.SAV", 1),
      Save(".wine/drive_c/GOG Games/1/2/3/4/5/6/7/DARKOMEN.SAV", 2)},
     {".wine/drive_c/GOG Games/1/2/3/4/5/6 = Wine: GOG Games/.../6"}},
    {"NewestSaveDecidesTheFolder",
     {Save(".wine/drive_c/GOG Games/A/darkomen.sav", 1), Save(".wine/drive_c/GOG Games/A/darkomen.001", 9),
      Save(".wine/drive_c/GOG Games/B/darkomen.sav", 5)},
     {".wine/drive_c/GOG Games/A = Wine: GOG Games/A", ".wine/drive_c/GOG Games/B = Wine: GOG Games/B"}},
    {"MostRecentFirstAcrossPlaces",
     {Save(".wine/" + kGog + "/DARKOMEN.SAV", 2),
      Save(".local/share/Steam/steamapps/compatdata/5/pfx/" + kGog + "/DARKOMEN.SAV", 8),
      Save(".local/share/bottles/bottles/B/" + kGog + "/DARKOMEN.SAV", 5),
      Save("Games/omen/" + kGog + "/DARKOMEN.SAV", 1)},
     {".local/share/Steam/steamapps/compatdata/5/pfx/" + kGog + " = Steam (Proton): GOG Games/.../SAVEGAME",
      ".local/share/bottles/bottles/B/" + kGog + " = Bottles (B): GOG Games/.../SAVEGAME",
      ".wine/" + kGog + " = Wine: GOG Games/.../SAVEGAME", "Games/omen/" + kGog + " = Lutris (omen): GOG Games/.../SAVEGAME"}},
};

void PrintTo(const HomeCase& c, std::ostream* os)
{
    *os << c.name;
}

class FindsSaveFolders : public ::testing::TestWithParam<HomeCase> {};

TEST_P(FindsSaveFolders, MostRecentFirst)
{
    const HomeCase& c = GetParam();
    Home home;
    home.build(c.layout);
    Budget unhurried;
    unhurried.time = std::chrono::hours(1);
    const Found found = findSaveFolders(home.environment(c.winePrefix, c.dataHome, c.configHome), kPatterns, unhurried);
    EXPECT_EQ(home.shown(found), c.expected);
    EXPECT_FALSE(found.budgetSpent);
}

INSTANTIATE_TEST_SUITE_P(Homes, FindsSaveFolders, ::testing::ValuesIn(kHomes),
                         [](const ::testing::TestParamInfo<HomeCase>& info) { return std::string(info.param.name); });

TEST(SaveFinder, NewestTimeIsTheNewestSaves)
{
    Home home;
    home.build({Save(".wine/drive_c/GOG Games/A/darkomen.sav", 1), Save(".wine/drive_c/GOG Games/A/darkomen.001", 9)});
    const Found found = findSaveFolders(home.environment(), kPatterns);
    ASSERT_EQ(found.folders.size(), 1u);
    EXPECT_EQ(found.folders[0].newest, std::chrono::system_clock::from_time_t(1'700'000'000 + 9));
}

// Links and launcher files that name a place again do not make it read twice.
TEST(SaveFinder, PlaceNamedTwiceIsReadOnce)
{
    Home home;
    home.build({Save(".local/share/Steam/steamapps/compatdata/7/pfx/" + kGog + "/DARKOMEN.SAV", 6),
                Save(".wine/" + kGog + "/DARKOMEN.SAV", 1)});
    const Found once = findSaveFolders(home.environment(), kPatterns);
    home.build({Link(".steam/steam", "$HOME/.local/share/Steam"), Link(".steam/root", "$HOME/.local/share/Steam"),
                Text(".local/share/Steam/steamapps/libraryfolders.vdf",
                     "\"libraryfolders\" { \"0\" { \"path\" \"$HOME/.steam/steam\" } }"),
                Link("wine-link", "$HOME/.wine")});
    const Found twice = findSaveFolders(home.environment("$HOME/wine-link"), kPatterns);
    EXPECT_EQ(home.shown(twice), home.shown(once));
    EXPECT_EQ(twice.entriesRead, once.entriesRead);
}

// A tree far larger than the entry budget: the search stops there, keeps
// what it found near the top of every place, and does not fail.
TEST(SaveFinderBudget, LargeDecoyTreeSpendsTheEntryBudget)
{
    Home home;
    home.build({Save(".wine/" + kGog + "/DARKOMEN.SAV", 1)});
    const Budget defaults;
    const std::string decoy = home / ".local/share/bottles/bottles/Decoy/drive_c/Program Files/Big Game";
    // Wide and shallow first, then a save deep inside that is never reached.
    std::size_t made = 0;
    for (int a = 0; made < defaults.entries + 5000; ++a) {
        const std::string dir = decoy + "/data" + std::to_string(a);
        fs::create_directories(dir);
        for (int f = 0; f < 500; ++f, ++made)
            std::ofstream(dir + "/asset" + std::to_string(f) + ".bin");
    }
    home.build({Save(".local/share/bottles/bottles/Decoy/drive_c/Program Files/Big Game/data0/x/y/DARKOMEN.SAV", 5)});

    Budget entriesOnly;
    entriesOnly.time = std::chrono::hours(1);
    const Found found = findSaveFolders(home.environment(), kPatterns, entriesOnly);
    EXPECT_TRUE(found.budgetSpent);
    EXPECT_EQ(found.entriesRead, defaults.entries);
    EXPECT_EQ(home.shown(found), std::vector<std::string>{".wine/" + kGog + " = Wine: GOG Games/.../SAVEGAME"});

    // With room enough, the deep save is there after all.
    Budget roomy = entriesOnly;
    roomy.entries = 10 * defaults.entries;
    const Found all = findSaveFolders(home.environment(), kPatterns, roomy);
    EXPECT_FALSE(all.budgetSpent);
    EXPECT_EQ(all.folders.size(), 2u);
}

// The time budget, on a clock the test moves: once it has run out the
// search reads at most one more short run of entries and returns.
TEST(SaveFinderBudget, TimeBudgetStopsTheSearch)
{
    Home home;
    for (int p = 0; p < 20; ++p)
        home.build({Save(".local/share/bottles/bottles/B" + std::to_string(p) + "/" + kGog + "/DARKOMEN.SAV", p)});

    struct Case {
        const char* name;
        int looksBeforeTimeUp;
        bool spent;
        std::size_t foldersAtMost;
    };
    for (const Case& c : {Case{"out of time at the first look", 1, true, 0},
                          Case{"out of time part way", 40, true, 19},
                          Case{"never out of time", 1'000'000, false, 20}}) {
        SCOPED_TRACE(c.name);
        int looks = 0;
        const auto start = Budget::Clock::now();
        Budget budget;
        budget.time = std::chrono::milliseconds(30);
        budget.now = [&] { return ++looks > c.looksBeforeTimeUp ? start + std::chrono::hours(1) : start; };
        const Found found = findSaveFolders(home.environment(), kPatterns, budget);
        EXPECT_EQ(found.budgetSpent, c.spent);
        EXPECT_LE(found.folders.size(), c.foldersAtMost);
        if (!c.spent) {
            EXPECT_EQ(found.folders.size(), c.foldersAtMost);
        }
        // Once out of time the clock is not asked again.
        EXPECT_LE(looks, c.looksBeforeTimeUp + 1);
    }
}

std::string describe(const Found& found)
{
    std::string out;
    for (const SaveFolder& f : found.folders)
        out += f.folder.string() + '\n';
    return out;
}

// Folders another user's program cannot read are passed over in silence.
// Root reads everything, so as root the search runs in a child process under
// the unprivileged "nobody" ids.
TEST(SaveFinder, UnreadableFoldersAreSkipped)
{
    Home home;
    home.build({Save(".wine/" + kGog + "/DARKOMEN.SAV", 1),
                Save(".wine/drive_c/GOG Games/Locked/SAVEGAME/DARKOMEN.SAV", 5),
                Save(".local/share/Steam/steamapps/compatdata/7/pfx/" + kGog + "/DARKOMEN.SAV", 6),
                Save(".local/share/bottles/bottles/Shut/" + kGog + "/DARKOMEN.SAV", 7),
                Text(".config/heroic/config.json", "{\"winePrefix\": \"$HOME/.local/share/bottles/bottles/Shut\"}")});
    const std::string locked[] = {home / ".wine/drive_c/GOG Games/Locked",
                                  home / ".local/share/Steam/steamapps/compatdata/7",
                                  home / ".local/share/bottles/bottles/Shut", home / ".config/heroic/config.json"};
    for (const std::string& path : locked)
        fs::permissions(path, fs::perms::none);
    // Opened up again before the home is removed, whatever happens.
    struct Reopen {
        const std::string (&paths)[4];
        ~Reopen()
        {
            for (const std::string& path : paths)
                fs::permissions(path, fs::perms(0755));
        }
    } reopen{locked};
    const std::string expected = home / (".wine/" + kGog) + '\n';

    if (::geteuid() != 0) {
        EXPECT_EQ(describe(findSaveFolders(home.environment(), kPatterns)), expected);
        return;
    }
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        const gid_t nogroup = 65534;
        if (::setgroups(1, &nogroup) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        // Make sure the folders really are closed to this process.
        if (::access(locked[0].c_str(), R_OK) == 0)
            ::_exit(3);
        const std::string text = describe(findSaveFolders(home.environment(), kPatterns));
        const bool written = ::write(channel[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2 || WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "cannot take root's rights away here (exit " << WEXITSTATUS(status) << ")";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(text, expected);
}

// Every path and modification time below the home, folders included.
std::map<std::string, fs::file_time_type> snapshot(const std::string& home)
{
    std::map<std::string, fs::file_time_type> out;
    for (const auto& e : fs::recursive_directory_iterator(home)) {
        std::error_code ec;
        out[e.path().string()] = e.is_symlink() ? fs::file_time_type{} : fs::last_write_time(e.path(), ec);
    }
    return out;
}

TEST(SaveFinder, CreatesAndChangesNothing)
{
    Home home;
    home.build({Save(".wine/" + kGog + "/DARKOMEN.SAV", 1), Link(".wine/dosdevices/z:", "/"),
                Save(".local/share/Steam/steamapps/compatdata/7/pfx/" + kGog + "/DARKOMEN.SAV", 6),
                Text(".local/share/Steam/steamapps/libraryfolders.vdf", "\"libraryfolders\" { }"),
                Text(".config/heroic/config.json", "{}")});
    const auto before = snapshot(home.path());
    const Found found = findSaveFolders(home.environment(), kPatterns);
    EXPECT_EQ(found.folders.size(), 2u);
    EXPECT_EQ(snapshot(home.path()), before);
}

TEST(SaveFinder, NoHomeFindsNothing)
{
    EXPECT_TRUE(findSaveFolders(Environment{}, kPatterns).folders.empty());
    EXPECT_TRUE(findSaveFolders(Environment{"relative/home", {}, {}, {}}, kPatterns).folders.empty());
}

TEST(SaveFinderNames, PatternsMatchEitherCase)
{
    struct Case {
        const char* name;
        bool matches;
    };
    for (const Case& c : {Case{"darkomen.sav", true}, Case{"DARKOMEN.SAV", true}, Case{"DarkOmen.001", true},
                          Case{"darkomen.", true}, Case{"darkomen", false}, Case{"notdarkomen.sav", false},
                          Case{"darkomen_sav", false}, Case{"darkomen.sav.bak", true}, Case{"", false}}) {
        EXPECT_EQ(matchesAny(c.name, kPatterns), c.matches) << '"' << c.name << '"';
    }
    EXPECT_FALSE(matchesAny("darkomen.sav", {}));
    EXPECT_TRUE(matchesAny("GAME.SAV", {"darkomen.*", "*.sav"}));
}

TEST(SaveFinderNames, ShortPaths)
{
    struct Case {
        const char* relative;
        const char* shown;
    };
    for (const Case& c : {Case{"SAVEGAME", "SAVEGAME"}, Case{"Dark Omen/SAVEGAME", "Dark Omen/SAVEGAME"},
                          Case{"GOG Games/Dark Omen/SAVEGAME", "GOG Games/.../SAVEGAME"},
                          Case{"users/steamuser/AppData/Local/Dark Omen", "users/.../Dark Omen"}, Case{"", ""}}) {
        EXPECT_EQ(shortPath(c.relative), c.shown) << c.relative;
    }
}

struct TextCase {
    const char* name;
    std::string text;
    std::vector<std::string> values;
};

TEST(LauncherFiles, SteamLibraryFolders)
{
    const TextCase cases[] = {
        {"libraries as blocks with a path",
         "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/p/.local/share/Steam\"\n\t\t\"label\"\t\t\"\"\n"
         "\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"404262992\"\n\t\t}\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"/mnt/games/"
         "SteamLibrary\"\n\t}\n}\n",
         {"/home/p/.local/share/Steam", "/mnt/games/SteamLibrary"}},
        {"older numbered values",
         "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1600000000\"\n\t\"ContentStatsID\"\t\t\"-1\"\n"
         "\t\"1\"\t\t\"/mnt/games/SteamLibrary\"\n}\n",
         {"/mnt/games/SteamLibrary"}},
        {"escaped quote and backslash", "\"libraryfolders\" { \"0\" { \"path\" \"/mnt/a \\\"b\\\" \\\\c\" } }",
         {"/mnt/a \"b\" \\c"}},
        {"comments and a path cut short",
         "// written by Steam\n\"libraryfolders\" { \"0\" { \"path\" \"/ok\" } \"1\" { \"path\" \"/cut",
         {"/ok"}},
        {"app sizes are not paths", "\"libraryfolders\" { \"0\" { \"apps\" { \"10\" \"20\" } } }", {}},
        {"empty", "", {}},
        {"not a vdf at all", "\x7f" "ELF\x02\x01\x01{{{}}}\"", {}},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(steamLibraryPaths(c.text), c.values) << c.name;
}

TEST(LauncherFiles, LutrisGamePrefixes)
{
    const TextCase cases[] = {
        {"plain", "game:\n  exe: /g/x.exe\n  prefix: /home/p/Games/dark-omen\nwine:\n  version: x\n",
         {"/home/p/Games/dark-omen"}},
        {"single quotes", "game:\n  prefix: '/home/p/It''s here'\n", {"/home/p/It's here"}},
        {"double quotes", "game:\n  prefix: \"/home/p/a b\"\n", {"/home/p/a b"}},
        {"comment after a plain value", "game:\n  prefix: /home/p/x # the prefix\n", {"/home/p/x"}},
        {"other keys that start alike", "system:\n  prefix_command: firejail\n  prefixes: /x\n", {}},
        {"empty value", "game:\n  prefix:\n", {}},
        {"windows line ends", "game:\r\n  prefix: /home/p/y\r\n", {"/home/p/y"}},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(lutrisPrefixes(c.text), c.values) << c.name;
}

TEST(LauncherFiles, HeroicJsonStrings)
{
    const TextCase cases[] = {
        {"nested game settings", "{\"abc\": {\"winePrefix\": \"/home/p/Games/Heroic/Prefixes/default/Omen\"}}",
         {"/home/p/Games/Heroic/Prefixes/default/Omen"}},
        {"escapes", "{\"winePrefix\" : \"\\/home\\/p\\/\\\"q\\\"\\\\ \\u00e9\\ud83d\\ude00\"}",
         {"/home/p/\"q\"\\ \xc3\xa9\xf0\x9f\x98\x80"}},
        {"a longer key that ends alike", "{\"defaultWinePrefix\": \"/a\", \"winePrefix\": \"/b\"}", {"/b"}},
        {"the name as a value", "{\"note\": \"winePrefix\", \"x\": 1}", {}},
        {"not a string", "{\"winePrefix\": null}", {}},
        {"cut short", "{\"winePrefix\": \"/home/p/unfinished", {}},
        {"several", "{\"a\": {\"winePrefix\": \"/1\"}, \"b\": {\"winePrefix\": \"/2\"}}", {"/1", "/2"}},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(jsonStrings(c.text, "winePrefix"), c.values) << c.name;
}

}  // namespace
}  // namespace hoardwright::savefinder
