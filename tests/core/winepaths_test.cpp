// The Windows program under Wine: Linux paths through drive Z:, the Linux
// home from WINEHOMEDIR, and both searches' folders in one list. Run by
// both builds.

#include "core/savefinder/places/winepaths.h"
#include "core/savefinder/systemsearch.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace hoardwright::savefinder {
namespace {

// home is std::nullopt where the value gives no Linux home. That differs from "/", a real answer,
// which the TheRoot row expects.
struct HomeCase {
    const char* name;
    std::string wineHomeDir;
    std::optional<std::string> home;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// HomeCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const HomeCase& c, std::ostream* out)
{
    *out << c.name;
}

class WineHomeDir : public ::testing::TestWithParam<HomeCase> {};

TEST_P(WineHomeDir, GivesTheLinuxHomeOnlyOnZ)
{
    EXPECT_EQ(linuxHomeFromWineHomeDir(GetParam().wineHomeDir), GetParam().home);
}

// A trailing separator is dropped unless it is the whole path. The row names become GoogleTest
// names, so they must be unique and made of letters, digits and underscores. The space after \xA9
// also ends that escape: a hex digit in its place would be read as part of it.
INSTANTIATE_TEST_SUITE_P(
    Table, WineHomeDir,
    ::testing::Values(HomeCase {"RootAsWine8SetsIt", "\\??\\Z:\\root", "/root"},
                      HomeCase {"SteamDeck", "\\??\\Z:\\home\\deck", "/home/deck"},
                      HomeCase {"LowerCaseDriveAndTrailingSeparator", "\\??\\z:\\home\\deck\\", "/home/deck"},
                      HomeCase {"Win32Form", "\\\\?\\Z:\\home\\deck", "/home/deck"},
                      HomeCase {"DosForm", "Z:\\home\\deck", "/home/deck"},
                      HomeCase {"SpacesAndUtf8", "\\??\\Z:\\home\\Jos\xC3\xA9 M", "/home/Jos\xC3\xA9 M"},
                      HomeCase {"TheRoot", "\\??\\Z:\\", "/"},
                      HomeCase {"AnotherDrive", "\\??\\C:\\users\\deck", std::nullopt},
                      HomeCase {"UnixNtPath", "\\??\\unix\\home\\deck", std::nullopt},
                      HomeCase {"DriveNameLonger", "\\??\\ZZ:\\home", std::nullopt},
                      HomeCase {"NoSeparatorAfterDrive", "\\??\\Z:home", std::nullopt},
                      HomeCase {"Unset", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct PathCase {
    const char* name;
    std::string linuxPath;
    std::string windowsPath;  // empty: not reachable through Z:
};

void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << c.name;
}

class ZDrivePath : public ::testing::TestWithParam<PathCase> {};

// zDrivePath refuses with an empty string, linuxPathFromZ with std::nullopt. The way back is tried
// only where a Windows path came out, as in "/" to "Z:\" and back to "/".
TEST_P(ZDrivePath, MapsBothWays)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(zDrivePath(c.linuxPath), c.windowsPath);
    if (!c.windowsPath.empty()) {
        EXPECT_EQ(linuxPathFromZ(c.windowsPath), c.linuxPath);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZDrivePath,
    ::testing::Values(PathCase {"SteamInstall", "/root/.local/share/Steam", "Z:\\root\\.local\\share\\Steam"},
                      PathCase {"ProtonPrefix", "/home/deck/OtherLibrary/steamapps/compatdata/2000/pfx",
                                "Z:\\home\\deck\\OtherLibrary\\steamapps\\compatdata\\2000\\pfx"},
                      PathCase {"Spaces", "/home/deck/GOG Games/Dark Omen", "Z:\\home\\deck\\GOG Games\\Dark Omen"},
                      PathCase {"TheRoot", "/", "Z:\\"},
                      // A backslash is a character of a Linux name, a
                      // separator to Windows: it would name another file.
                      PathCase {"BackslashInName", "/home/deck/a\\b", ""}, PathCase {"Relative", "Games/Dark Omen", ""},
                      PathCase {"TildeUnexpanded", "~/Games", ""}, PathCase {"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinuxPathFromZ, RefusesOtherDrivesAndForms)
{
    EXPECT_EQ(linuxPathFromZ("C:\\users\\deck"), std::nullopt);
    EXPECT_EQ(linuxPathFromZ("\\\\server\\share"), std::nullopt);
    EXPECT_EQ(linuxPathFromZ("Z:relative"), std::nullopt);
    EXPECT_EQ(linuxPathFromZ(""), std::nullopt);
    // A bare drive counts as its root, while "Z:relative" above is refused because it names no
    // path from the root.
    EXPECT_EQ(linuxPathFromZ("Z:"), std::optional<std::string>("/"));
    EXPECT_EQ(linuxPathFromZ("z:\\home"), std::optional<std::string>("/home"));
}

// The tests need only the order and equality of these times, so small offsets from one fixed base
// will do: at(70) is newer than at(50).
FileTime at(int seconds)
{
    return FileTime(std::chrono::seconds(1'700'000'000 + seconds));
}

// Seven folders go in and five come out: the one with a backslash is dropped although at(90) would
// put it first, and one is found by both searches. The rest stand in the order 70, 50, 30, 20, 10,
// whichever list they came from.
TEST(WithLinuxFolders, NamesThemThroughZNewestFirstEachOnce)
{
    const std::vector<SaveFolder> windows {
        {"C:\\GOG Games\\Dark Omen\\SAVEGAME", "GOG: Dark Omen/SAVEGAME", at(50)},
        {"Z:\\home\\deck\\Games\\Dark Omen\\SAVEGAME", "Games: Dark Omen/SAVEGAME", at(30)},
    };
    // The second entry ends in a slash and its Windows twin does not, so the comparison has to
    // look past a trailing separator.
    const std::vector<SaveFolder> linuxFolders {
        {"/home/deck/Lib/steamapps/compatdata/2000/pfx/drive_c/GOG Games/Dark Omen/SAVEGAME",
         "Steam (Proton): GOG Games/Dark Omen/SAVEGAME", at(70)},
        // The folder the Windows search found too.
        {"/home/deck/Games/Dark Omen/SAVEGAME/", "Lutris: Dark Omen/SAVEGAME", at(30)},
        // Another folder on Linux, however Windows compares names.
        {"/home/deck/games/dark omen/savegame", "Lutris: dark omen/savegame", at(20)},
        // Not reachable through Z: (a backslash in a name): left out.
        {"/home/deck/a\\b/SAVEGAME", "Games: a\\b/SAVEGAME", at(90)},
        {"/home/deck/Old/SAVEGAME", "Games: Old/SAVEGAME", at(10)},
    };
    const auto out = withLinuxFolders(windows, linuxFolders);
    ASSERT_EQ(out.size(), 5U);
    EXPECT_EQ(out[0].folder,
              "Z:\\home\\deck\\Lib\\steamapps\\compatdata\\2000\\pfx\\drive_c\\GOG Games\\Dark Omen\\SAVEGAME");
    EXPECT_EQ(out[0].label, "Steam (Proton): GOG Games/Dark Omen/SAVEGAME");
    EXPECT_EQ(out[0].newest, at(70));
    EXPECT_EQ(out[1].folder, "C:\\GOG Games\\Dark Omen\\SAVEGAME");
    // Of the twins the Windows search's entry stays, as its label shows: "Games:" and not
    // "Lutris:".
    EXPECT_EQ(out[2].label, "Games: Dark Omen/SAVEGAME");
    EXPECT_EQ(out[3].folder, "Z:\\home\\deck\\games\\dark omen\\savegame");
    EXPECT_EQ(out[4].folder, "Z:\\home\\deck\\Old\\SAVEGAME");

    // The side bar's share, the newest.
    EXPECT_EQ(withLinuxFolders(windows, linuxFolders, 2).back().folder, "C:\\GOG Games\\Dark Omen\\SAVEGAME");
    EXPECT_TRUE(withLinuxFolders({}, {}).empty());
}

}  // namespace
}  // namespace hoardwright::savefinder
