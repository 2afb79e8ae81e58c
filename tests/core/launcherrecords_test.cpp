// The launchers' own records of where games are: each kind read from files
// shaped as the launcher writes them (tests/core/data/launchers), and each
// hostile record as a small file that must cost the search a bounded amount.

#include "core/savefinder/records/jsonrecords.h"
#include "core/savefinder/records/recordfolder.h"
#include "core/savefinder/records/settingsfile.h"
#include "core/savefinder/records/yamlrecords.h"
#include "core/savefinder/places/lister_linux.h"
#include "core/savefinder/places/linuxhome.h"
#include "core/savefinder/records/records.h"
#include "core/savefinder/records/lutrisdb.h"
#include "core/savefinder/engine/forwardinglister.h"
#include "core/savefinder/engine/search.h"
#include "core/savefinder/records/steamvdf.h"
#include "core/savefinder/places/userdirs.h"
#include "support/finderhome.h"
#include "support/hostilerecords.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace hoardwright::savefinder {
namespace {

namespace fs = std::filesystem;
using hoardwright::testing::FinderHome;
using hoardwright::testing::withHome;

const std::string kData = std::string(HOARDWRIGHT_TESTS_DIR) + "/core/data/launchers/";

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A Lutris pga.db as Lutris' own schema lays it out.
void writeLutrisDatabase(const std::string& path, const std::vector<std::pair<std::string, std::string>>& games)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const char* schema =
        "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, sortname TEXT, slug TEXT, installer_slug TEXT, "
        "parent_slug TEXT, platform TEXT, runner TEXT, executable TEXT, directory TEXT, updated DATETIME, "
        "lastplayed INTEGER, installed INTEGER, installed_at INTEGER, year INTEGER, configpath TEXT, "
        "has_custom_banner INTEGER, has_custom_icon INTEGER, has_custom_coverart_big INTEGER, playtime REAL, "
        "service TEXT, service_id TEXT, discord_id TEXT);"
        "CREATE TABLE categories (id INTEGER PRIMARY KEY, name TEXT UNIQUE);"
        "BEGIN;";
    ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "INSERT INTO games (name, slug, runner, platform, directory, executable, lastplayed, "
                                 "installed, configpath) VALUES (?, ?, 'wine', 'Windows', ?, ?, ?, 1, ?)",
                                 -1, &insert, nullptr),
              SQLITE_OK);
    int n = 0;
    for (const auto& [directory, executable] : games) {
        const std::string slug = "game-" + std::to_string(++n);
        sqlite3_bind_text(insert, 1, slug.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, slug.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, directory.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, executable.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 5, 1'700'000'000 + n);
        sqlite3_bind_text(insert, 6, (slug + "-1700000000").c_str(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

using hoardwright::testing::aliasBomb;

// Bottles' library.yml listing the given number of bottles (a legal file
// of under 1 MiB); the first is the real one, the others are not there.
std::string manyBottles(int n)
{
    std::string yml = "e0: {bottle: {name: Omen, path: $HOME/Windows Games/Omen}, id: p0, name: Dark Omen}\n";
    for (int i = 1; i < n; ++i)
        yml += "e" + std::to_string(i) + ": {bottle: {path: /n/" + std::to_string(i) + "}}\n";
    return yml;
}

// A libraryfolders.vdf in the older layout listing the given number of
// libraries, the first real.
std::string manyLibraries(int n)
{
    std::string vdf = "\"LibraryFolders\"\n{\n\t\"1\"\t\"$HOME/SteamLibrary\"\n";
    for (int i = 2; i <= n; ++i)
        vdf += "\t\"" + std::to_string(i) + "\"\t\"/n/" + std::to_string(i) + "\"\n";
    return vdf + "}\n";
}

std::vector<std::pair<std::string, std::string>> manyGames(int n)
{
    // The real game was played last: the most recent are read first.
    std::vector<std::pair<std::string, std::string>> games;
    for (int i = 1; i < n; ++i)
        games.push_back({"/n/" + std::to_string(i), ""});
    games.push_back({"$HOME/Jeux/Omen", ""});
    return games;
}

// A Lutris game file of about the given size, naming a prefix per line.
std::string manyLutrisPrefixes(std::size_t bytes)
{
    std::string yml = "game:\n  prefix: $HOME/Lutris/p0\nextra:\n";
    for (int i = 1; yml.size() < bytes; ++i)
        yml += "- prefix: $HOME/Lutris/p" + std::to_string(i) + "\n";
    return yml;
}

// Lutris game files of about 61 KB each, distinct, past the per-folder cap
// in all: a folder of more games than any player has.
std::string paddedLutrisFile(int n)
{
    std::string yml = "game:\n  working_dir: $HOME/Filler/" + std::to_string(n) + "\n";
    while (yml.size() < 61 * 1024)
        yml += "# " + std::string(78, 'x') + "\n";
    return yml;
}

// A Heroic per-game settings file naming its prefix, a few kilobytes.
std::string heroicGameSettings(const std::string& prefix)
{
    std::string json = "{\"omen\": {\"winePrefix\": \"" + prefix + "\", \"notes\": [";
    for (int i = 0; i < 200; ++i)
        json += (i ? ", " : "") + std::string("\"note\"");
    return json + "]}}";
}

// A record whose reading fails: the test lister throws what a reader that
// runs out of memory throws when asked for a file of exactly this text.
const std::string kFailingRecord = "(this record's reader fails)";

using Item = hoardwright::testing::HomeItem;
using hoardwright::testing::HardLinks;
using hoardwright::testing::Link;
using hoardwright::testing::Save;
using hoardwright::testing::Text;

// A file shaped as the launcher writes it, from tests/core/data/launchers.
Item Fixture(std::string path, const std::string& name)
{
    return Text(std::move(path), fileText(kData + name));
}
Item LutrisDb(std::string path, std::vector<std::pair<std::string, std::string>> games)
{
    return hoardwright::testing::Made(std::move(path), [games](const std::string& at, const std::string& home) {
        auto named = games;
        for (auto& [directory, executable] : named) {
            directory = withHome(directory, home);
            executable = withHome(executable, home);
        }
        writeLutrisDatabase(at, named);
    });
}

using Home = FinderHome;

// The search's calls into the file system, counted: what a record costs.
class CountingLister : public ForwardingLister {
public:
    CountingLister()
        : ForwardingLister(posixLister())
    {}
    std::optional<std::string> resolve(const std::string& path) override
    {
        ++resolves;
        return inner().resolve(path);
    }
    std::optional<RecordFile> readRecord(const std::string& path, std::uint64_t most) override
    {
        ++reads;
        auto file = inner().readRecord(path, most);
        if (file && file->bytes == kFailingRecord)
            throw std::bad_alloc();
        return file;
    }

    std::atomic<std::size_t> resolves {0};
    std::atomic<std::size_t> reads {0};
};

// A home that names a few dozen places asks for a few hundred real paths;
// a record that names thousands must not make the search ask for each.
constexpr std::size_t kMostResolves = 3000;
// A home reads a few dozen settings files; one file under a thousand
// names (hard links) is read once.
constexpr std::size_t kMostReads = 200;

Snapshot search(const Home& home, CountingLister*& counted)
{
    auto lister = std::make_shared<CountingLister>();
    counted = lister.get();
    Options o;
    o.patterns = {"darkomen.*"};
    o.bounds.time = std::chrono::minutes(10);
    o.background = false;
    // A record parsed on a loaded machine is slow, not stalled.
    o.stalledAfter = std::chrono::minutes(1);
    Search s(lister, linuxSources(home.environment()), o);
    s.start();
    s.waitUntilFinished(std::chrono::minutes(11));
    Snapshot found = s.snapshot();
    // The lister outlives the search's threads through the shared pointer,
    // but the count is read now, while this test holds it too.
    static std::vector<std::shared_ptr<CountingLister>> kept;
    kept.push_back(lister);
    return found;
}

struct HomeCase {
    const char* name;
    std::vector<Item> layout;
    std::vector<std::string> expected;  // "folder below home = label", most recent first
};

const std::string kGog = "drive_c/GOG Games/Dark Omen/SAVEGAME";
const std::string kGogLabel = "GOG Games/Dark Omen/SAVEGAME";

std::vector<Item> lutrisFolderPastItsCap()
{
    std::vector<Item> items;
    for (int i = 0; i < 140; ++i)
        items.push_back(Text(".config/lutris/games/filler-" + std::to_string(1000 + i) + ".yml", paddedLutrisFile(i)));
    items.push_back(Fixture(".var/app/net.lutris.Lutris/data/lutris/games/warhammer-dark-omen-1700000000.yml",
                            "lutris/games/warhammer-dark-omen-1700000000.yml"));
    items.push_back(Save("Spiele/Dark Omen/SAVEGAME/DARKOMEN.SAV", 2));
    items.push_back(Save("Games/omen/" + kGog + "/DARKOMEN.SAV", 1));
    return items;
}

const std::string kHeroicFlatpak = ".var/app/com.heroicgameslauncher.hgl/config/heroic/";

const HomeCase kHomes[] = {
    // A CD install added to Heroic by hand, native and Flatpak.
    {"HeroicSideloadedGame",
     {Fixture(".config/heroic/sideload_apps/library.json", "heroic/sideload_apps/library.json"),
      Save("CD Games/Dark Omen/SAVEGAME/DARKOMEN.SAV", 2)},
     {"CD Games/Dark Omen/SAVEGAME = Heroic: Dark Omen/SAVEGAME"}},
    {"FlatpakHeroicSideloadedGame",
     {Fixture(kHeroicFlatpak + "sideload_apps/library.json", "heroic/sideload_apps/library.json"),
      Save("CD Games/Dark Omen/SAVEGAME/DARKOMEN.SAV", 2)},
     {"CD Games/Dark Omen/SAVEGAME = Heroic: Dark Omen/SAVEGAME"}},
    // The program's folder is searched too: a game that saves beside it.
    {"HeroicSideloadedGameSavingBesideItsProgram",
     {Text(".config/heroic/sideload_apps/library.json",
           "{\"games\": [{\"app_name\": \"x\", \"install\": {\"executable\": \"$HOME/Setups/Omen/DARKOMEN.EXE\"}}]}"),
      Save("Setups/Omen/darkomen.sav", 2)},
     {"Setups/Omen = Heroic: Omen"}},
    {"HeroicEpicGame",
     {Fixture(".config/heroic/legendaryConfig/legendary/installed.json",
              "heroic/legendaryConfig/legendary/installed.json"),
      Save("Epic/DarkOmen/SAVEGAME/DARKOMEN.SAV", 2)},
     {"Epic/DarkOmen/SAVEGAME = Heroic (Epic): DarkOmen/SAVEGAME"}},
    {"HeroicAmazonGame",
     {Fixture(kHeroicFlatpak + "nile_config/nile/installed.json", "heroic/nile_config/nile/installed.json"),
      Save("Amazon Games/Dark Omen/SAVEGAME/DARKOMEN.SAV", 2)},
     {"Amazon Games/Dark Omen/SAVEGAME = Heroic (Amazon): Dark Omen/SAVEGAME"}},
    // Every record Heroic keeps nested as deep as a settings file may be:
    // the search stays up and still finds the save in Heroic's own folder.
    {"HeroicRecordsNestedAsDeepAsTheyMayBe",
     {Text(".config/heroic/config.json", std::string(kSettingsBytes / 2, '[') + std::string(kSettingsBytes / 2, ']')),
      Text(".config/heroic/GamesConfig/omen.json",
           std::string(kSettingsBytes / 2, '[') + std::string(kSettingsBytes / 2, ']')),
      Text(".config/heroic/gog_store/installed.json",
           std::string(kSettingsBytes / 2, '[') + std::string(kSettingsBytes / 2, ']')),
      Text(".config/heroic/sideload_apps/library.json",
           std::string(kSettingsBytes / 2, '[') + std::string(kSettingsBytes / 2, ']')),
      Save("Games/Heroic/Dark Omen/SAVEGAME/DARKOMEN.SAV", 2)},
     {"Games/Heroic/Dark Omen/SAVEGAME = Heroic: Dark Omen/SAVEGAME"}},
    {"LegendaryOnItsOwn",
     {Fixture(".config/legendary/installed.json", "legendary/installed.json"),
      Save("legendary/Dark Omen/SAVEGAME/DARKOMEN.SAV", 2)},
     {"legendary/Dark Omen/SAVEGAME = Legendary: Dark Omen/SAVEGAME"}},
    // The "Bottles directory" preference: bottles on another disk.
    {"BottlesInTheChosenFolder",
     {Fixture(".local/share/bottles/data.yml", "bottles/data.yml"),
      Save("SSD/Bottles/Omen/" + kGog + "/DARKOMEN.SAV", 2)},
     {"SSD/Bottles/Omen/" + kGog + " = Bottles (Omen): " + kGogLabel}},
    {"FlatpakBottlesLibraryNamesABottleElsewhere",
     {Text(".var/app/com.usebottles.bottles/data/bottles/library.yml",
           "3f0c6a5e-9a61-4a9b-8c0e-5b1d2f3a4c5d:\n  bottle:\n    name: Omen\n    path: $HOME/Windows Games/Omen\n"
           "  id: 9d2b7c41\n  name: Dark Omen\n  thumbnail: ''\n"),
      Save("Windows Games/Omen/" + kGog + "/DARKOMEN.SAV", 2)},
     {"Windows Games/Omen/" + kGog + " = Bottles (Omen): " + kGogLabel}},
    {"BottlesLibraryBelowTheChosenFolder",
     {Fixture(".local/share/bottles/data.yml", "bottles/data.yml"),
      Fixture(".local/share/bottles/library.yml", "bottles/library.yml"),
      Save("SSD/Bottles/Omen/" + kGog + "/DARKOMEN.SAV", 2)},
     {"SSD/Bottles/Omen/" + kGog + " = Bottles (Omen): " + kGogLabel}},
    // A game added to Steam as a non-Steam shortcut, outside any prefix.
    {"SteamShortcut",
     {Fixture(".local/share/Steam/userdata/40960123/config/shortcuts.vdf", "steam/shortcuts.vdf"),
      Save("CD Games/Omen/SAVEGAME/DARKOMEN.SAV", 2)},
     {"CD Games/Omen/SAVEGAME = Steam (shortcut): Omen/SAVEGAME"}},
    {"FlatpakSteamShortcut",
     {Fixture(".var/app/com.valvesoftware.Steam/.local/share/Steam/userdata/7/config/shortcuts.vdf",
              "steam/shortcuts.vdf"),
      Save("CD Games/Omen/PRG_ENG/darkomen.sav", 2)},
     {"CD Games/Omen/PRG_ENG = Steam (shortcut): PRG_ENG"}},
    // Lutris' database: a game installed outside ~/Games, its prefix, and
    // the Flatpak's database.
    {"LutrisDatabase",
     {LutrisDb(".local/share/lutris/pga.db", {{"$HOME/Jeux/Omen", ""}, {"$HOME/Lutris/prefixes/omen", ""}}),
      Save("Jeux/Omen/SAVEGAME/DARKOMEN.SAV", 3), Save("Lutris/prefixes/omen/" + kGog + "/DARKOMEN.SAV", 2)},
     {"Jeux/Omen/SAVEGAME = Lutris: Omen/SAVEGAME", "Lutris/prefixes/omen/" + kGog + " = Lutris (omen): " + kGogLabel}},
    {"FlatpakLutrisDatabase",
     {LutrisDb(".var/app/net.lutris.Lutris/data/lutris/pga.db", {{"", "$HOME/Native/Omen/bin/omen"}}),
      Save("Native/Omen/bin/DARKOMEN.SAV", 2)},
     {"Native/Omen/bin = Lutris: bin"}},
    // A Lutris game file whose game lies outside its prefix.
    {"LutrisGameOutsideItsPrefix",
     {Fixture(".config/lutris/games/warhammer-dark-omen-1700000000.yml",
              "lutris/games/warhammer-dark-omen-1700000000.yml"),
      Save("Spiele/Dark Omen/SAVEGAME/DARKOMEN.SAV", 2)},
     {"Spiele/Dark Omen/SAVEGAME = Lutris: Dark Omen/SAVEGAME"}},
    {"FlatpakWineDefaultPrefix",
     {Save(".var/app/org.winehq.Wine/data/wine/" + kGog + "/DARKOMEN.SAV", 2)},
     {".var/app/org.winehq.Wine/data/wine/" + kGog + " = Wine (Flatpak): " + kGogLabel}},

    // Hostile records, each beside a real game's record that must still be
    // read. A Lutris game file of a few hundred bytes whose aliases fan out
    // to 10^9 prefixes, read before the real one:
    {"LutrisFileOfAliasesToPrefixes",
     {Text(".config/lutris/games/a-bomb.yml", aliasBomb(9, "{prefix: $HOME/bomb}")),
      Fixture(".config/lutris/games/warhammer-dark-omen-1700000000.yml",
              "lutris/games/warhammer-dark-omen-1700000000.yml"),
      Save("bomb/" + kGog + "/DARKOMEN.SAV", 1), Save("Spiele/Dark Omen/SAVEGAME/DARKOMEN.SAV", 2)},
     {"Spiele/Dark Omen/SAVEGAME = Lutris: Dark Omen/SAVEGAME", "bomb/" + kGog + " = Lutris (bomb): " + kGogLabel}},
    {"LutrisFileOfAliasesToPlainValues",
     {Text(".config/lutris/games/a-bomb.yml", aliasBomb(9, "lol")),
      Fixture(".config/lutris/games/warhammer-dark-omen-1700000000.yml",
              "lutris/games/warhammer-dark-omen-1700000000.yml"),
      Save("Spiele/Dark Omen/SAVEGAME/DARKOMEN.SAV", 2)},
     {"Spiele/Dark Omen/SAVEGAME = Lutris: Dark Omen/SAVEGAME"}},
    // One legal file naming forty thousand places: the first are taken.
    {"BottlesLibraryOfTenThousandBottles",
     {Text(".local/share/bottles/library.yml", manyBottles(10'000)),
      Save("Windows Games/Omen/" + kGog + "/DARKOMEN.SAV", 2)},
     {"Windows Games/Omen/" + kGog + " = Bottles (Omen): " + kGogLabel}},
    {"SteamListingFortyThousandLibraries",
     {Text(".local/share/Steam/steamapps/libraryfolders.vdf", manyLibraries(40'000)),
      Save("SteamLibrary/steamapps/common/Dark Omen/SAVEGAME/DARKOMEN.SAV", 2)},
     {"SteamLibrary/steamapps/common/Dark Omen/SAVEGAME = Steam: Dark Omen/SAVEGAME"}},
    {"LutrisDatabaseOfFortyThousandGames",
     {LutrisDb(".local/share/lutris/pga.db", manyGames(40'000)), Save("Jeux/Omen/SAVEGAME/DARKOMEN.SAV", 3)},
     {"Jeux/Omen/SAVEGAME = Lutris: Omen/SAVEGAME"}},
    // Sixty names of one large Lutris file beside the real game's: the
    // large one costs no parse, the real one is read.
    {"SixtyHardLinksToOneLargeLutrisFile",
     {Text(".config/lutris/games/big.yml", manyLutrisPrefixes(500'000)), HardLinks(".config/lutris/games/big.yml", 60),
      Save("Lutris/p0/" + kGog + "/DARKOMEN.SAV", 1),
      Fixture(".config/lutris/games/warhammer-dark-omen-1700000000.yml",
              "lutris/games/warhammer-dark-omen-1700000000.yml"),
      Save("Spiele/Dark Omen/SAVEGAME/DARKOMEN.SAV", 2)},
     {"Spiele/Dark Omen/SAVEGAME = Lutris: Dark Omen/SAVEGAME"}},
    // A thousand names (hard links) of one GamesConfig file: read once.
    {"HeroicGamesConfigUnderAThousandNames",
     {Text(".config/heroic/GamesConfig/omen.json", heroicGameSettings("$HOME/Heroic/omen")),
      HardLinks(".config/heroic/GamesConfig/omen.json", 1000), Save("Heroic/omen/" + kGog + "/DARKOMEN.SAV", 1),
      Save("Games/Heroic/Dark Omen/SAVEGAME/DARKOMEN.SAV", 2)},
     {"Games/Heroic/Dark Omen/SAVEGAME = Heroic: Dark Omen/SAVEGAME",
      "Heroic/omen/" + kGog + " = Heroic (omen): " + kGogLabel}},
    // Lutris' game files past the cap in one folder: that folder is left,
    // the Flatpak's folder and the prefixes in ~/Games are still read.
    {"LutrisFolderPastItsCap",
     lutrisFolderPastItsCap(),
     {"Spiele/Dark Omen/SAVEGAME = Lutris: Dark Omen/SAVEGAME",
      "Games/omen/" + kGog + " = Lutris (omen): " + kGogLabel}},
    // A record whose reader fails (out of memory) after the source found
    // places: it costs only itself.
    {"HeroicConfigWhoseReaderFails",
     {Text(".config/heroic/config.json", kFailingRecord), Save("Games/Heroic/Dark Omen/SAVEGAME/DARKOMEN.SAV", 2)},
     {"Games/Heroic/Dark Omen/SAVEGAME = Heroic: Dark Omen/SAVEGAME"}},
    {"HeroicRecordWhoseReaderFailsAfterAGameWasRead",
     {Fixture(".config/heroic/sideload_apps/library.json", "heroic/sideload_apps/library.json"),
      Text(".config/heroic/legendaryConfig/legendary/installed.json", kFailingRecord),
      Save("CD Games/Dark Omen/SAVEGAME/DARKOMEN.SAV", 2)},
     {"CD Games/Dark Omen/SAVEGAME = Heroic: Dark Omen/SAVEGAME"}},
};

void PrintTo(const HomeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadsLauncherRecords : public ::testing::TestWithParam<HomeCase> {};

TEST_P(ReadsLauncherRecords, FindsTheGamesTheyName)
{
    const HomeCase& c = GetParam();
    Home home;
    home.build(c.layout);
    CountingLister* lister = nullptr;
    const Snapshot found = search(home, lister);
    EXPECT_EQ(home.shown(found), c.expected);
    EXPECT_TRUE(found.finished);
    EXPECT_FALSE(found.boundReached);
    EXPECT_LE(lister->resolves.load(), kMostResolves);
    EXPECT_LE(lister->reads.load(), kMostReads);
}

INSTANTIATE_TEST_SUITE_P(Homes, ReadsLauncherRecords, ::testing::ValuesIn(kHomes),
                         [](const ::testing::TestParamInfo<HomeCase>& info) { return std::string(info.param.name); });

// Settings files and Lutris' database by the names the search reads, but
// FIFOs or links to one: opening a FIFO to read would release a writer
// waiting on it (and a link to /dev/zero or a device would be opened). The
// search must look at them without opening any.
TEST(LauncherRecordsHostile, FifosAndLinksToThemAreNeverOpened)
{
    Home home;
    const std::vector<std::string> fifos = {".config/heroic/config.json",
                                            ".config/heroic/sideload_apps/library.json",
                                            ".config/heroic/gog_store/installed.json",
                                            ".local/share/Steam/steamapps/libraryfolders.vdf",
                                            ".local/share/Steam/userdata/1/config/shortcuts.vdf",
                                            ".local/share/bottles/library.yml",
                                            ".local/share/lutris/pga.db",
                                            "fifo-behind-links"};
    for (const std::string& f : fifos) {
        fs::create_directories(fs::path(home.path() + "/" + f).parent_path());
        ASSERT_EQ(::mkfifo((home.path() + "/" + f).c_str(), 0600), 0) << f;
    }
    home.build({Link(".config/legendary/installed.json", "$HOME/fifo-behind-links"),
                Link(".local/share/bottles/data.yml", "$HOME/fifo-behind-links"),
                Link(".var/app/net.lutris.Lutris/data/lutris/pga.db", "$HOME/fifo-behind-links"),
                Link(".config/heroic/nile_config/nile/installed.json", "/dev/zero"),
                Save(".wine/" + kGog + "/DARKOMEN.SAV", 1)});
    // A writer per FIFO, waiting in open() until a reader comes.
    std::atomic<int> released {0};
    std::vector<std::thread> writers;
    for (const std::string& f : fifos)
        writers.emplace_back([&, path = home.path() + "/" + f] {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                ++released;
                ::close(fd);
            }
        });
    CountingLister* lister = nullptr;
    const Snapshot found = search(home, lister);
    EXPECT_EQ(home.shown(found), (std::vector<std::string> {".wine/" + kGog + " = Wine: " + kGogLabel}));
    EXPECT_TRUE(found.finished);
    // Give a wrongly released writer the moment it needs to say so.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(released.load(), 0);
    // Let the writers go: each FIFO opened here, by the test.
    std::vector<int> readers;
    for (const std::string& f : fifos)
        readers.push_back(::open((home.path() + "/" + f).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    for (std::thread& t : writers)
        t.join();
    for (const int fd : readers)
        ::close(fd);
}

TEST(LauncherRecordsHostile, ReadSettingsFileTakesOnlyPlainFiles)
{
    Home home;
    home.build({Text("plain.json", "{}"), Link("link-to-plain.json", "$HOME/plain.json"),
                Link("link-to-zero.json", "/dev/zero"), Link("dangling.json", "$HOME/nothing"),
                Link("link-to-sys.json", "/sys/devices/system/cpu/online"),
                Link("link-to-proc.json", "/proc/self/status"), Link("link-to-proc-link.json", "/proc/self/exe"),
                Text("big.json", std::string(kSettingsBytes + 1, ' '))});
    ASSERT_EQ(::mkfifo((home.path() + "/fifo.json").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string text;
    } cases[] = {{"plain.json", "{}"},      {"link-to-plain.json", "{}"},
                 {"link-to-zero.json", ""}, {"link-to-sys.json", ""},
                 {"link-to-proc.json", ""}, {"link-to-proc-link.json", ""},
                 {"dangling.json", ""},     {"big.json", ""},
                 {"fifo.json", ""},         {"", ""},
                 {"missing.json", ""}};
    for (const auto& c : cases) {
        const auto file = loadRecordFile(home.path() + "/" + c.name, kSettingsBytes);
        EXPECT_EQ(file ? file->bytes : std::string(), c.text) << c.name;
    }
}

// A search that is over stops a record file's reading where it is.
TEST(LauncherRecordsBudget, StopsWhenTheSearchDoes)
{
    const std::string bomb = aliasBomb(9, "{prefix: /p}");
    const struct {
        const char* name;
        bool stopping;
        std::size_t nodes;
    } cases[] = {{"within the node budget", false, kRecordNodes}, {"the search is over", true, 1'000'000'000}};
    for (const auto& c : cases) {
        int asked = 0;
        RecordBudget budget(
            [&] {
                ++asked;
                return c.stopping;
            },
            {.nodes = c.nodes});
        const Records out = lutrisGameFile(bomb, budget);
        EXPECT_TRUE(budget.spent()) << c.name;
        EXPECT_LE(out.size(), kRecordValues) << c.name;
        EXPECT_GT(asked, 0) << c.name;
    }
}

struct ParseCase {
    const char* name;
    std::string text;
    Records expected;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string nameOf(const ::testing::TestParamInfo<ParseCase>& info)
{
    return info.param.name;
}

Records Game(std::string p)
{
    return {{Record::game, std::move(p)}};
}

Records operator+(Records a, const Records& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Records Program(std::string p)
{
    return {{Record::program, std::move(p)}};
}

Records Prefix(std::string p)
{
    return {{Record::prefix, std::move(p)}};
}

std::string fixture(const std::string& name)
{
    return withHome(fileText(kData + name), "/home/p");
}

// Binary VDF as Steam writes it, built field by field.
std::string vdfText(const std::string& key, const std::string& value)
{
    return '\x01' + key + '\0' + value + '\0';
}
std::string vdfMap(const std::string& key, const std::string& body)
{
    return '\0' + key + '\0' + body + '\x08';
}

class SteamShortcuts : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SteamShortcuts, Parse)
{
    RecordBudget budget;
    EXPECT_EQ(steamShortcuts(GetParam().text, budget), GetParam().expected);
}

const std::string kShortcuts = fixture("steam/shortcuts.vdf");

INSTANTIATE_TEST_SUITE_P(
    Files, SteamShortcuts,
    ::testing::Values(ParseCase {"AsSteamWritesIt", kShortcuts,
                                 Game("/home/p/CD Games/Omen") + Program("/home/p/CD Games/Omen/PRG_ENG/ENGREL.EXE")
                                     + Game("/home/p/tools/Tool") + Program("/home/p/tools/Tool/tool.exe")},
                      ParseCase {"CutShortInTheSecondShortcut", kShortcuts.substr(0, kShortcuts.find("tools") + 3),
                                 Game("/home/p/CD Games/Omen") + Program("/home/p/CD Games/Omen/PRG_ENG/ENGREL.EXE")},
                      ParseCase {"WindowsPaths",
                                 vdfMap("shortcuts", vdfMap("0", vdfText("exe", "\"C:\\Games\\Omen\\OMEN.EXE\"")
                                                                     + vdfText("StartDir", "\"C:\\Games\\Omen\\\""))),
                                 Game("C:\\Games\\Omen") + Program("C:\\Games\\Omen\\OMEN.EXE")},
                      ParseCase {
                          "ARootIsNoGameFolder",
                          vdfMap("shortcuts", vdfMap("0", vdfText("exe", "\"/x.exe\"") + vdfText("StartDir", "\"/\""))),
                          Program("/x.exe")},
                      ParseCase {"UnknownTypeByte",
                                 std::string("\x00shortcuts\x00\x00"
                                             "0\x00\x09what\x00",
                                             21),
                                 {}},
                      ParseCase {"TextFile", "\"shortcuts\" { }", {}}, ParseCase {"Empty", "", {}}),
    nameOf);

TEST(SteamShortcuts, ShortcutsBeyondTheCapAreLeftOut)
{
    std::string shortcuts;
    for (int i = 0; i < 1000; ++i)
        shortcuts += vdfMap(std::to_string(i), vdfText("StartDir", "\"/g/" + std::to_string(i) + "\""));
    RecordBudget budget;
    EXPECT_EQ(steamShortcuts(vdfMap("shortcuts", shortcuts) + '\x08', budget).size(), kRecordValues);
}

TEST(Records, ProgramFolders)
{
    const struct {
        const char* program;
        const char* folder;
    } cases[] = {{"/g/Dark Omen/DARKOMEN.EXE", "/g/Dark Omen"},
                 {"\"/g/Dark Omen/DARKOMEN.EXE\"", "/g/Dark Omen"},
                 {"  \"/g/Omen/omen\" -window", "/g/Omen"},
                 {"C:\\Games\\Omen\\OMEN.EXE", "C:\\Games\\Omen"},
                 {"/omen", ""},
                 {"C:\\OMEN.EXE", ""},
                 {"OMEN.EXE", ""},
                 {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(programFolder(c.program), c.folder) << c.program;
}

class JsonRecords : public ::testing::TestWithParam<ParseCase> {};

TEST_P(JsonRecords, Parse)
{
    const ParseCase& c = GetParam();
    RecordBudget budget;
    const std::string name = c.name;
    const Records got = name.rfind("Sideload", 0) == 0 ? heroicSideloadGames(c.text, budget)
                        : name.rfind("Nile", 0) == 0   ? nileInstalled(c.text, budget)
                                                       : legendaryInstalled(c.text, budget);
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, JsonRecords,
    ::testing::Values(
        ParseCase {"SideloadAsHeroicWritesIt", fixture("heroic/sideload_apps/library.json"),
                   Game("/home/p/CD Games/Dark Omen") + Program("/home/p/CD Games/Dark Omen/PRG_ENG/ENGREL.EXE")},
        ParseCase {"SideloadWithoutFolder", "{\"games\": [{\"install\": {\"executable\": \"/g/x.exe\"}}, 5, null]}",
                   Program("/g/x.exe")},
        ParseCase {"SideloadNotAList", "{\"games\": {\"folder_name\": \"/g\"}}", {}},
        ParseCase {"LegendaryAsHeroicWritesIt", fixture("heroic/legendaryConfig/legendary/installed.json"),
                   Game("/home/p/Epic/DarkOmen") + Program("/home/p/Epic/DarkOmen/Bin/DarkOmen.exe")},
        ParseCase {"LegendaryWithoutProgram", "{\"a\": {\"install_path\": \"/g/a\"}, \"b\": {\"title\": \"b\"}}",
                   Game("/g/a")},
        ParseCase {"LegendaryCutShort", "{\"a\": {\"install_path\": \"/g/a\"", {}},
        ParseCase {"NileAsHeroicWritesIt", fixture("heroic/nile_config/nile/installed.json"),
                   Game("/home/p/Amazon Games/Dark Omen")},
        ParseCase {"NileEmpty", "[]", {}}),
    nameOf);

class YamlRecords : public ::testing::TestWithParam<ParseCase> {};

TEST_P(YamlRecords, Parse)
{
    RecordBudget budget;
    EXPECT_EQ(lutrisGameFile(GetParam().text, budget), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    LutrisGameFiles, YamlRecords,
    ::testing::Values(
        ParseCase {"AsLutrisWritesIt", fixture("lutris/games/warhammer-dark-omen-1700000000.yml"),
                   Prefix("/home/p/Games/warhammer-dark-omen") + Program("/home/p/Spiele/Dark Omen/PRG_ENG/ENGREL.EXE")
                       + Game("/home/p/Spiele/Dark Omen")},
        ParseCase {"ProgramBelowThePrefix",
                   "game:\n  exe: drive_c/GOG Games/Omen/omen.exe\n  prefix: /home/p/Games/omen\n",
                   Prefix("/home/p/Games/omen") + Program("/home/p/Games/omen/drive_c/GOG Games/Omen/omen.exe")},
        ParseCase {"RelativeProgramWithoutPrefix", "game:\n  exe: omen.exe\n", {}},
        ParseCase {"NotYaml", "game: [unclosed\n", {}},
        // YAML's nulls name no folder; a quoted "~" is text.
        ParseCase {"NullPrefixes", "game:\n  prefix: ~\n  working_dir: null\n  exe:\nx: {prefix: NULL}\n", {}},
        ParseCase {"QuotedAndEscaped",
                   "game:\n  prefix: \"/home/p/Games/\\u00e9t\\u00e9\"\n  working_dir: '/g/it''s'\n",
                   Prefix("/home/p/Games/\u00e9t\u00e9") + Game("/g/it's")},
        ParseCase {"AnchoredPrefix", "a: &p /home/p/pfx\ngame:\n  prefix: *p\n  exe: x.exe\n",
                   Prefix("/home/p/pfx") + Program("/home/p/pfx/x.exe")},
        ParseCase {"OnlyTheFirstDocument", "game:\n  working_dir: /g/one\n---\ngame:\n  working_dir: /g/two\n",
                   Game("/g/one")}),
    nameOf);

TEST(BottlesRecords, ChosenFolderAndLibrary)
{
    RecordBudget budget;
    EXPECT_EQ(bottlesData(fixture("bottles/data.yml"), budget), (Records {{Record::prefixes, "/home/p/SSD/Bottles"}}));
    EXPECT_EQ(bottlesData("custom_bottles_path: ''\n", budget), Records());
    EXPECT_EQ(bottlesData("[1, 2]", budget), Records());
    // Bottles itself ignores a folder lent through the document portal.
    EXPECT_EQ(bottlesData("custom_bottles_path: /run/user/1000/doc/ab12/Bottles\n", budget), Records());
    EXPECT_EQ(bottlesLibrary(fixture("bottles/library.yml"), budget), (Records {{Record::prefix, "Omen"}}));
    EXPECT_EQ(bottlesLibrary("a: 1\nb: {bottle: 3}\nc: {bottle: {path: /x}}\n", budget),
              (Records {{Record::prefix, "/x"}}));
}

// Before 2021 Steam listed extra libraries as numbered values, on either
// system's paths.
TEST(SteamLibraries, OldNumberedLibrariesOnEitherSystem)
{
    RecordBudget budget;
    EXPECT_EQ(steamLibraryPaths("\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1600000000\"\n"
                                "\t\"1\"\t\t\"D:\\\\SteamLibrary\"\n\t\"2\"\t\t\"/mnt/games/SteamLibrary\"\n}\n",
                                budget),
              (Records {{Record::library, "D:\\SteamLibrary"}, {Record::library, "/mnt/games/SteamLibrary"}}));
}

// Records nested as deep as a settings file the search reads may be (1 MiB
// of brackets, dashes or maps), each with a real value beside the nesting.
// The readers run on a thread with the stack a search thread has on
// Windows (1 MiB, its default), the smaller of the two systems'; a reader
// that recursed once per level would end the program here.
struct DeepCase {
    const char* name;
    std::string text;
    std::function<Records(std::string, RecordBudget&)> read;
    std::vector<std::string> expected;  // the records' paths
};

void PrintTo(const DeepCase& c, std::ostream* os)
{
    *os << c.name;
}

// Opening, then the same closing, as many times as fit in a settings file
// beside the rest.
std::string nested(std::string_view open, std::string_view close, std::size_t besides = 64)
{
    const std::size_t times = (kSettingsBytes - besides) / (open.size() + close.size());
    std::string text;
    text.reserve(kSettingsBytes);
    for (std::size_t i = 0; i < times; ++i)
        text += open;
    for (std::size_t i = 0; i < times; ++i)
        text += close;
    return text;
}

std::vector<std::string> paths(const Records& records)
{
    std::vector<std::string> out;
    for (const Record& r : records)
        out.push_back(r.path);
    return out;
}

void runOnSearchThreadStack(const std::function<void()>& body)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 1 << 20), 0);
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

class DeepRecords : public ::testing::TestWithParam<DeepCase> {};

TEST_P(DeepRecords, CostNoStackAndKeepWhatLiesBeside)
{
    const DeepCase& c = GetParam();
    ASSERT_LE(c.text.size(), kSettingsBytes);
    std::vector<std::string> got;
    runOnSearchThreadStack([&] {
        RecordBudget budget;
        got = paths(c.read(c.text, budget));
    });
    EXPECT_EQ(got, c.expected);
}

const auto kJsonKey = heroicGameConfig;
const auto kLegendary = legendaryInstalled;
const auto kSideload = heroicSideloadGames;
const auto kLutris = lutrisGameFile;
const auto kBottles = bottlesLibrary;
const auto kSteamText = steamLibraryPaths;
const auto kSteamBinary = steamShortcuts;

INSTANTIATE_TEST_SUITE_P(
    AsDeepAsTheSearchReads, DeepRecords,
    ::testing::Values(
        DeepCase {"JsonArrays", "{\"winePrefix\": \"/p\", \"x\": " + nested("[", "]") + "}", kJsonKey, {"/p"}},
        DeepCase {"JsonObjects", "{\"winePrefix\": \"/p\", \"x\": " + nested("{\"a\":[", "]}") + "}", kJsonKey, {"/p"}},
        DeepCase {"LegendaryInstalled",
                  "{\"a\": {\"install_path\": \"/g/a\"}, \"b\": " + nested("[", "]") + "}",
                  kLegendary,
                  {"/g/a"}},
        DeepCase {"HeroicSideload",
                  "{\"games\": [{\"folder_name\": \"/g/s\"}, " + nested("[", "]") + "]}",
                  kSideload,
                  {"/g/s"}},
        DeepCase {"YamlFlowSequences", "game:\n  working_dir: /g/w\nx: " + nested("[", "]") + "\n", kLutris, {}},
        DeepCase {
            "YamlBlockSequences", "game:\n  working_dir: /g/w\nx:\n" + nested("- ", "") + "y\n", kLutris, {"/g/w"}},
        DeepCase {"YamlFlowMaps", "a: {bottle: {path: /x}}\nb: " + nested("{a: ", "}") + "\n", kBottles, {}},
        DeepCase {"SteamText",
                  "\"libraryfolders\" { \"0\" { \"path\" \"/s\" } \"1\" " + nested("{ \"a\" ", "}") + " }",
                  kSteamText,
                  {"/s"}},
        DeepCase {"SteamBinary",
                  vdfMap("shortcuts",
                         vdfMap("0", vdfText("StartDir", "\"/g/b\"")) + nested(vdfMap("a", "").substr(0, 3), "\x08")),
                  kSteamBinary,
                  {"/g/b"}}),
    [](const ::testing::TestParamInfo<DeepCase>& info) { return std::string(info.param.name); });

// Bottles' data.yml of half a million nodes (1 MiB of a flow list), its
// chosen folder after them: the parse stops at the budget, so the value
// beyond it is never built.
std::string bottlesDataOfHalfAMillionNodes()
{
    std::string yml = "x: [";
    for (int i = 0; i < 519'990; ++i)
        yml += "1,";
    return yml + "1]\ncustom_bottles_path: /late\n";
}

// Bottles' library.yml whose thousand entries each alias one map of
// twenty thousand keys, the bottle's path last: the parse and each scan of
// the map through an alias are counted, and the budget runs out in the
// second entry.
std::string bottlesLibraryAliasingABigMap()
{
    std::string yml = "m: &m {";
    for (int i = 0; i < 20'000; ++i)
        yml += "k" + std::to_string(i) + ": 0, ";
    yml += "path: /x}\n";
    for (int i = 0; i < 1000; ++i)
        yml += "e" + std::to_string(i) + ": {bottle: *m}\n";
    return yml;
}

const auto kBottlesCustom = bottlesData;
// A budget two levels deep: what lies deeper is not read, by any reader.
const auto kJsonTwoDeep = [](std::string text, RecordBudget&) {
    RecordBudget shallow({}, {.depth = 2});
    return heroicGameConfig(std::move(text), shallow);
};
const auto kYamlTwoDeep = [](std::string text, RecordBudget&) {
    RecordBudget shallow({}, {.depth = 2});
    return lutrisGameFile(std::move(text), shallow);
};
const auto kSteamTextOneValue = [](std::string text, RecordBudget&) {
    RecordBudget one({}, {.values = 1});
    return steamLibraryPaths(std::move(text), one);
};

INSTANTIATE_TEST_SUITE_P(
    WithinTheirBudget, DeepRecords,
    ::testing::Values(
        DeepCase {"BottlesDataOfHalfAMillionNodes", bottlesDataOfHalfAMillionNodes(), kBottlesCustom, {}},
        DeepCase {"BottlesLibraryAliasingATwentyThousandKeyMap", bottlesLibraryAliasingABigMap(), kBottles, {"/x"}},
        DeepCase {"JsonWithinTheDepth", "{\"a\": {\"winePrefix\": \"/x\"}}", kJsonTwoDeep, {"/x"}},
        DeepCase {"JsonPastTheDepth", "{\"a\": {\"b\": {\"winePrefix\": \"/x\"}}}", kJsonTwoDeep, {}},
        DeepCase {"YamlWithinTheDepth", "a:\n  prefix: /x\n", kYamlTwoDeep, {"/x"}},
        DeepCase {"YamlPastTheDepth", "a:\n  b:\n    c:\n      prefix: /x\n", kYamlTwoDeep, {}},
        DeepCase {"YamlAliasPastTheDepth", "a: &a {b: {prefix: /x}}\nc: {d: *a}\n", kYamlTwoDeep, {}},
        DeepCase {"SteamTextPlacesFromTheBudget",
                  "\"l\" { \"0\" { \"path\" \"/a\" } \"1\" { \"path\" \"/b\" } }",
                  kSteamTextOneValue,
                  {"/a"}}),
    [](const ::testing::TestParamInfo<DeepCase>& info) { return std::string(info.param.name); });

TEST(LutrisDatabase, UnreadableOrForeignDatabasesNameNothing)
{
    Home home;
    home.build({Text("garbage.db", std::string(4096, 'x')), Text("empty.db", "")});
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((home.path() + "/other.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE things (directory TEXT); INSERT INTO things VALUES ('/g');", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    for (const char* name : {"garbage.db", "empty.db", "other.db", "missing.db"}) {
        RecordBudget budget;
        EXPECT_TRUE(lutrisDatabase(home.path() + "/" + name, budget).empty()) << name;
    }
}

// Every reader against every hostile shape a record file can take, each
// at most as large as the search reads: whatever the reader, the nodes it
// spends stay within the file's allowance, its places within their cap,
// its stack within a search thread's, and a search that is over stops it
// at the budget's next stop check.
struct ReaderRow {
    const char* name;
    Reader read;
    std::uint64_t bytes;
    // A shape of its own format that costs more than the allowance: the
    // reader spends it all (none where no file within its size can).
    const char* exhausts;
};

const ReaderRow kReaders[] = {
    {"SteamLibraries", steamLibraryPaths, kSettingsBytes, "VdfBlocksWithoutPaths"},
    {"SteamShortcuts", steamShortcuts, kSettingsBytes, "BinaryVdfMaps"},
    {"HeroicConfig", heroicConfig, kSettingsBytes, "WideList"},
    {"HeroicGameConfig", heroicGameConfig, kSettingsBytes, "WideList"},
    {"HeroicGogInstalled", heroicGogInstalled, kSettingsBytes, "WideList"},
    {"HeroicSideload", heroicSideloadGames, kSettingsBytes, "WideList"},
    {"Legendary", legendaryInstalled, kSettingsBytes, "WideList"},
    {"Nile", nileInstalled, kSettingsBytes, "WideList"},
    {"LutrisGameFile", lutrisGameFile, kLutrisGameFileBytes, "YamlAliasBombWithoutPlaces"},
    {"LutrisDatabase", lutrisGames, kLutrisDatabaseBytes, ""},
    {"BottlesData", bottlesData, kSettingsBytes, "WideList"},
    {"BottlesLibrary", bottlesLibrary, kSettingsBytes, "WideList"},
    {"UserDirs", userDirs, kUserDirsBytes, ""},
};

// Repeats a piece to fill a settings file.
std::string filled(const std::string& piece, std::size_t bytes = kSettingsBytes - 64)
{
    std::string text;
    text.reserve(bytes);
    while (text.size() + piece.size() <= bytes)
        text += piece;
    return text;
}

// A Lutris database of many games, at most the database's size bound.
std::string manyGamesDatabase()
{
    const std::string path = ::testing::TempDir() + "hostile-pga.db";
    std::remove(path.c_str());
    std::vector<std::pair<std::string, std::string>> games;
    for (int i = 0; i < 20'000; ++i)
        games.push_back({"/g/" + std::to_string(i), "/g/" + std::to_string(i) + "/omen.exe"});
    writeLutrisDatabase(path, games);
    return fileText(path);
}

struct HostileShape {
    const char* name;
    std::function<std::string()> make;
};

const HostileShape kShapes[] = {
    {"Empty", [] { return std::string(); }},
    {"Zeros", [] { return std::string(kSettingsBytes, '\0'); }},
    {"Noise",
     [] {
         std::string text(kSettingsBytes, ' ');
         std::uint32_t x = 12345;
         for (char& c : text)
             c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
         return text;
     }},
    {"DeepBrackets", [] { return nested("[", "]"); }},
    {"DeepBraces", [] { return nested("{\"a\":", "}"); }},
    {"DeepDashes", [] { return "x:\n" + nested("- ", "") + "y\n"; }},
    {"WideList", [] { return "[" + filled("0,") + "0]"; }},
    {"WideMap", [] { return "{" + filled("\"winePrefix\": \"/p\", ") + "\"z\": 0}"; }},
    {"YamlAliasBomb", [] { return aliasBomb(9, "{prefix: /p, path: /p, bottle: {path: /p}}"); }},
    {"YamlAliasBombWithoutPlaces", [] { return aliasBomb(9, "{a: lol}"); }},
    {"ManyValues", [] { return filled("prefix: /p\nXDG_A_DIR=\"/p\"\n\"path\" \"/p\"\n"); }},
    {"VdfBlocks", [] { return filled("\"0\" { \"path\" \"/s\" } "); }},
    {"VdfBlocksWithoutPaths", [] { return filled("\"a\" { \"b\" \"c\" } "); }},
    {"BinaryVdfMaps", [] { return vdfMap("shortcuts", filled(vdfMap("0", vdfText("StartDir", "/g")), 900'000)); }},
    {"LongLine", [] { return "{\"winePrefix\": \"/" + std::string(kSettingsBytes - 64, 'a') + "\"}"; }},
    {"ManyGamesDatabase", manyGamesDatabase},
};

void PrintTo(const ReaderRow& row, std::ostream* os)
{
    *os << row.name;
}

void PrintTo(const HostileShape& shape, std::ostream* os)
{
    *os << shape.name;
}

class EveryReader : public ::testing::TestWithParam<std::tuple<ReaderRow, HostileShape>> {};

TEST_P(EveryReader, SpendsWithinItsBudgetAndStopsWhenTheSearchDoes)
{
    const auto& [reader, shape] = GetParam();
    std::string text = shape.make();
    if (text.size() > reader.bytes)
        text.resize(reader.bytes);
    std::size_t spent = 0;
    std::size_t spentStopped = 0;
    Records records;
    runOnSearchThreadStack([&] {
        RecordBudget budget({}, {.bytes = reader.bytes});
        records = reader.read(text, budget);
        spent = budget.spentNodes();
        int asked = 0;
        RecordBudget over(
            [&] {
                ++asked;
                return true;
            },
            {.bytes = reader.bytes});
        reader.read(text, over);
        spentStopped = over.spentNodes();
        EXPECT_LE(asked, 1) << "the search was asked again after it said it was over";
    });
    EXPECT_LE(spent, kRecordNodes);
    if (std::string_view(reader.exhausts) == shape.name) {
        EXPECT_EQ(spent, kRecordNodes) << "its parse is not counted";
    }
    EXPECT_LE(records.size(), kRecordValues);
    // A reader that spent past one stop check's interval was stopped there.
    if (spent > kStopCheckEvery) {
        EXPECT_LE(spentStopped, kStopCheckEvery);
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, EveryReader,
                         ::testing::Combine(::testing::ValuesIn(kReaders), ::testing::ValuesIn(kShapes)),
                         [](const ::testing::TestParamInfo<std::tuple<ReaderRow, HostileShape>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace hoardwright::savefinder
