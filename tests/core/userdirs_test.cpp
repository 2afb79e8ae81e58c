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
    std::vector<std::string> expected;  // "KEY folder"
};

void PrintTo(const UserDirsCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kLongLine = "XDG_DESKTOP_DIR=\"$HOME/" + std::string(5000, 'a') + "\"\nXDG_MUSIC_DIR=\"$HOME/M\"\n";

std::string manyFolders()
{
    std::string text;
    for (int n = 0; n < 100; ++n)
        text += "XDG_K" + std::to_string(n) + "_DIR=\"$HOME/f" + std::to_string(n) + "\"\n";
    return text;
}

const UserDirsCase kUserDirs[] = {
    {"AsXdgUserDirsWritesIt",
     "# This file is written by xdg-user-dirs-update\n# If you want to change or add directories, just edit\n"
     "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
     "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
     {"DESKTOP /home/p/Schreibtisch", "DOWNLOAD /home/p/Downloads", "DOCUMENTS /home/p/Dokumente"}},
    {"AbsolutePathsSpacesAndEscapes",
     "XDG_DOCUMENTS_DIR=\"/data/Mes documents\"\n  XDG_DESKTOP_DIR=\"$HOME/Bureau \\\"x\\\"\"  \r\n",
     {"DOCUMENTS /data/Mes documents", "DESKTOP /home/p/Bureau \"x\""}},
    {"TrailingSlashesDropped", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads//\"\n", {"DOWNLOAD /home/p/Downloads"}},
    // xdg-user-dirs turns a folder off by setting it to the home.
    {"FolderSetToTheHomeIsOff", "XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_DOWNLOAD_DIR=\"$HOME\"\n", {}},
    {"RelativeUnquotedAndOddLinesLeftOut",
     "XDG_DESKTOP_DIR=Desktop\nXDG_MUSIC_DIR=\"Music\"\nXDG_X_DIR=\"$HOMEX/y\"\nXDG_Y_DIR=\"$HOME/y\" rm -rf\n"
     "XDG_lower_DIR=\"$HOME/l\"\nXDG__DIR=\"$HOME/e\"\nXDG_DOCS=\"$HOME/d\"\nXDG_Z_DIR=\"$HOME/unterminated\n"
     "XDG_T_DIR=\"$HOME/t\tab\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n",
     {"DOCUMENTS /home/p/Documents"}},
    {"FirstOfAKeyNamedTwiceCounts",
     "XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"$HOME/B\"\n",
     {"DESKTOP /home/p/A"}},
    {"OverlongLineSkipped", kLongLine, {"MUSIC /home/p/M"}},
    {"AtMostSixteenFolders",
     manyFolders(),
     {"K0 /home/p/f0", "K1 /home/p/f1", "K2 /home/p/f2", "K3 /home/p/f3", "K4 /home/p/f4", "K5 /home/p/f5",
      "K6 /home/p/f6", "K7 /home/p/f7", "K8 /home/p/f8", "K9 /home/p/f9", "K10 /home/p/f10", "K11 /home/p/f11",
      "K12 /home/p/f12", "K13 /home/p/f13", "K14 /home/p/f14", "K15 /home/p/f15"}},
    {"NothingInBinary", std::string("\0\xff\xfe XDG_\0", 9), {}},
};

class ReadsUserDirs : public ::testing::TestWithParam<UserDirsCase> {};

TEST_P(ReadsUserDirs, Folders)
{
    std::vector<std::string> got;
    for (const UserFolder& f : parseUserDirs(GetParam().text, "/home/p/"))
        got.push_back(f.key + ' ' + f.folder);
    EXPECT_EQ(got, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ReadsUserDirs, ::testing::ValuesIn(kUserDirs),
                         [](const ::testing::TestParamInfo<UserDirsCase>& info) {
                             return std::string(info.param.name);
                         });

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
