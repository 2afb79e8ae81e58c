// The player's folders read from user-dirs.dirs, and what makes a folder a
// Wine prefix or the game's folder: plain rules, run on both systems.

#include "core/savefinder/places/placeshapes.h"
#include "core/savefinder/places/userdirs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hoardwright::savefinder {
namespace {

struct UserDirsCase {
    const char* name;
    std::string text;
    std::vector<std::string> expected;  // "games folder" (one games are kept in) or "folder folder"
};

// GoogleTest picks this overload up for its messages; without it a failing case would be shown as
// a dump of the struct's bytes.
void PrintTo(const UserDirsCase& c, std::ostream* os)
{
    *os << c.name;
}

// A line of more than 5000 characters with a good one after it, to show that reading goes on with
// the next line. It must be defined before kUserDirs, which copies it when the constants are
// initialized in order.
const std::string kLongLine = "XDG_DESKTOP_DIR=\"$HOME/" + std::string(5000, 'a') + "\"\nXDG_MUSIC_DIR=\"$HOME/M\"\n";

// The keys all differ, so the rule for a key named twice drops none of them, and the limit alone
// cuts the 100 folders down to f0 to f15.
std::string manyFolders()
{
    std::string text;
    for (int n = 0; n < 100; ++n)
        text += "XDG_K" + std::to_string(n) + "_DIR=\"$HOME/f" + std::to_string(n) + "\"\n";
    return text;
}

// $HOME comes back as ~. A value counts when it is quoted and either absolute or begins with $HOME
// and a slash, so "$HOMEX/y" is left out. Blanks around the line and a final \r do no harm, but
// text after the closing quote does. In the XDG_T_DIR line \t is a real tab, which rules that
// folder out. The binary text is given with its length, 9, since a plain C string would end at the
// first zero byte.
const UserDirsCase kUserDirs[] = {
    {"AsXdgUserDirsWritesIt",
     "# This file is written by xdg-user-dirs-update\n# If you want to change or add directories, just edit\n"
     "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
     "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
     {"games ~/Schreibtisch", "games ~/Downloads", "games ~/Dokumente"}},
    {"AbsolutePathsSpacesAndEscapes",
     "XDG_DOCUMENTS_DIR=\"/data/Mes documents\"\n  XDG_DESKTOP_DIR=\"$HOME/Bureau \\\"x\\\"\"  \r\n",
     {"games /data/Mes documents", "games ~/Bureau \"x\""}},
    {"TrailingSlashesDropped", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads//\"\n", {"games ~/Downloads"}},
    // xdg-user-dirs turns a folder off by setting it to the home.
    {"FolderSetToTheHomeIsOff", "XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_DOWNLOAD_DIR=\"$HOME\"\n", {}},
    {"RelativeUnquotedAndOddLinesLeftOut",
     "XDG_DESKTOP_DIR=Desktop\nXDG_MUSIC_DIR=\"Music\"\nXDG_X_DIR=\"$HOMEX/y\"\nXDG_Y_DIR=\"$HOME/y\" rm -rf\n"
     "XDG_lower_DIR=\"$HOME/l\"\nXDG__DIR=\"$HOME/e\"\nXDG_DOCS=\"$HOME/d\"\nXDG_Z_DIR=\"$HOME/unterminated\n"
     "XDG_T_DIR=\"$HOME/t\tab\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n",
     {"games ~/Documents"}},
    {"FirstOfAKeyNamedTwiceCounts", "XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"$HOME/B\"\n", {"games ~/A"}},
    {"OverlongLineSkipped", kLongLine, {"folder ~/M"}},
    {"AtMostSixteenFolders",
     manyFolders(),
     {"folder ~/f0", "folder ~/f1", "folder ~/f2", "folder ~/f3", "folder ~/f4", "folder ~/f5", "folder ~/f6",
      "folder ~/f7", "folder ~/f8", "folder ~/f9", "folder ~/f10", "folder ~/f11", "folder ~/f12", "folder ~/f13",
      "folder ~/f14", "folder ~/f15"}},
    {"NothingInBinary", std::string("\0\xff\xfe XDG_\0", 9), {}},
};

class ReadsUserDirs : public ::testing::TestWithParam<UserDirsCase> {};

TEST_P(ReadsUserDirs, Folders)
{
    std::vector<std::string> got;
    RecordBudget budget;
    for (const Record& f : userDirs(GetParam().text, budget))
        got.push_back((f.kind == Record::games ? "games " : "folder ") + f.path);
    EXPECT_EQ(got, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ReadsUserDirs, ::testing::ValuesIn(kUserDirs),
                         [](const ::testing::TestParamInfo<UserDirsCase>& info) {
                             return std::string(info.param.name);
                         });

// The key is the part between XDG_ and _DIR, and its case matters: "DESKTOP" is accepted,
// "Desktop" is not.
TEST(UserDirs, GamesAreKeptInTheDesktopDownloadsAndDocuments)
{
    for (const char* key : {"DESKTOP", "DOWNLOAD", "DOCUMENTS"})
        EXPECT_TRUE(isGameKeepingFolder(key)) << key;
    for (const char* key : {"MUSIC", "PICTURES", "VIDEOS", "TEMPLATES", "PUBLICSHARE", "Desktop"})
        EXPECT_FALSE(isGameKeepingFolder(key)) << key;
}

Entry Folder(std::string name)
{
    return {std::move(name), EntryKind::folder};
}
Entry File(std::string name)
{
    return {std::move(name), EntryKind::file};
}
// Neither a folder nor a file; the tests use it for links, which must not pass for the real thing.
Entry Other(std::string name)
{
    return {std::move(name), EntryKind::other};
}

struct ShapeCase {
    const char* name;
    std::vector<Entry> entries;
    bool prefix;
};

void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

// A prefix needs a real folder drive_c and beside it either a file system.reg or a folder
// dosdevices; one of the two is enough. user.reg does not help, and the names must match letter
// for letter, so "Drive_C" fails.
const ShapeCase kShapes[] = {
    {"AsWinebootLeavesIt",
     {Folder("drive_c"), Folder("dosdevices"), File("system.reg"), File("user.reg"), File("userdef.reg")},
     true},
    {"SystemRegOnly", {Folder("drive_c"), File("system.reg")}, true},
    {"DosdevicesOnly", {Folder("drive_c"), Folder("dosdevices")}, true},
    {"DriveCAlone", {Folder("drive_c"), File("user.reg")}, false},
    {"DriveCALink", {Other("drive_c"), File("system.reg")}, false},
    {"SystemRegAFolder", {Folder("drive_c"), Folder("system.reg")}, false},
    {"DosdevicesAFile", {Folder("drive_c"), File("dosdevices")}, false},
    {"OtherCase", {Folder("Drive_C"), File("SYSTEM.REG")}, false},
    {"Empty", {}, false},
};

class KnowsAPrefix : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(KnowsAPrefix, ByItsEntries)
{
    EXPECT_EQ(isPrefixShape(GetParam().entries), GetParam().prefix);
}

INSTANTIATE_TEST_SUITE_P(Folders, KnowsAPrefix, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// Unlike the prefix names above, these match in either case, but as a whole: "darkomen.exe.bak"
// and "SAVEGAMES" are refused. The kind counts as well as the name.
TEST(PlaceShapes, TheGamesProgramAndSaveFolderInAnyCase)
{
    for (const char* name : {"DARKOMEN.EXE", "darkomen.exe", "DarkOmen.Exe"})
        EXPECT_TRUE(isGameProgram(File(name))) << name;
    EXPECT_FALSE(isGameProgram(Folder("DARKOMEN.EXE"))) << "a folder";
    EXPECT_FALSE(isGameProgram(Other("DARKOMEN.EXE"))) << "a link";
    for (const char* name : {"DARKOMEN.SAV", "DARKOMEN.DLL", "darkomen.exe.bak", "xdarkomen.exe", "setup.exe"})
        EXPECT_FALSE(isGameProgram(File(name))) << name;
    for (const char* name : {"SAVEGAME", "savegame", "SaveGame"})
        EXPECT_TRUE(isSaveFolderName(Folder(name))) << name;
    EXPECT_FALSE(isSaveFolderName(File("SAVEGAME")));
    EXPECT_FALSE(isSaveFolderName(Folder("SAVEGAMES")));
}

}  // namespace
}  // namespace hoardwright::savefinder
