// Game folders unpacked in the Windows player's own folders: the Known
// Folders as the shell has them now (moved, as OneDrive moves them,
// included), and a search that finds the game a few levels into them.

#include "core/savefinder/places/places_windows.h"
#include "core/savefinder/places/userfolders_windows.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace hoardwright::savefinder {
namespace {

using wintest::patternBytes;
using wintest::ScratchDir;
using wintest::writeFile;

// Search results hold their folders as UTF-8 text, so expected paths are converted the same way
// before comparing.
std::string u8(const std::filesystem::path& path)
{
    return utf8(path.wstring());
}

// Runs one search to its end. A timeout records a failure but does not stop the test, which still
// gets the snapshot as it stands.
Snapshot searched(std::vector<SourceEntry> sources)
{
    Options options;
    // The saves are written as DARKOMEN.SAV, so they are found only if matching ignores case;
    // "slot1.sav" does not match at all.
    options.patterns = {"darkomen.*"};
    options.background = false;
    Search search(windowsLister(), std::move(sources), options);
    search.start();
    EXPECT_TRUE(search.waitUntilFinished(std::chrono::seconds(60)));
    return search.snapshot(1000);
}

// A game folder: the program and a save in its SAVEGAME folder, or beside it.
void game(const std::filesystem::path& folder, bool saveFolder, std::chrono::hours age)
{
    const auto saves = saveFolder ? folder / L"SAVEGAME" : folder;
    std::filesystem::create_directories(saves);
    writeFile(folder / L"DARKOMEN.EXE", patternBytes(4096));
    writeFile(saves / L"DARKOMEN.SAV", patternBytes(4096));
    // Set after the file is written, since writing would put the time back to now. The age decides
    // the order in the results.
    std::filesystem::last_write_time(saves / L"DARKOMEN.SAV", std::filesystem::file_time_type::clock::now() - age);
}

TEST(UserFolderGames, FoundThreeLevelsDownNewestFirstAndNoDeeper)
{
    ScratchDir dir;
    const auto downloads = dir / L"Downloads";
    game(downloads / L"Dark Omen", true, std::chrono::hours(1));
    game(downloads / L"old" / L"games" / L"omen", false, std::chrono::hours(2));
    // Four levels down, and the newest of the three: if the depth limit failed, this game would
    // head the list and not pass unnoticed.
    game(downloads / L"a" / L"b" / L"c" / L"omen", true, std::chrono::hours(0));
    // Another game's save folder, without the program or this game's saves.
    std::filesystem::create_directories(downloads / L"Other" / L"SAVEGAME");
    writeFile(downloads / L"Other" / L"SAVEGAME" / L"slot1.sav", patternBytes(4096));

    const Snapshot found = searched(userFolderSources({downloads.wstring()}));
    std::vector<std::string> got;
    for (const SaveFolder& f : found.folders)
        got.push_back(f.folder + " = " + f.label);
    // Checks the order as well as the content: the game saved one hour ago comes before the one
    // from two hours ago. Labels give the path below the source folder with forward slashes.
    EXPECT_EQ(
        got, (std::vector<std::string> {u8(downloads / L"Dark Omen" / L"SAVEGAME") + " = Downloads: Dark Omen/SAVEGAME",
                                        u8(downloads / L"old" / L"games" / L"omen") + " = Downloads: old/games/omen"}))
        << "four levels down is not looked at";
    // Stopping at the depth limit must not be counted as a failure to read.
    EXPECT_EQ(found.failures, 0u);
}

// The shell's folders moved elsewhere (OneDrive does it through the same
// registry values), restored after the test.
class MovedDocuments : public ::testing::Test {
protected:
    // Lies under the current user's hive; its "Personal" value is where the shell looks up the
    // Documents folder.
    static constexpr const wchar_t* kKey =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

    void SetUp() override
    {
        // Opens the key, or creates it where absent. If this fails, GoogleTest skips the test's
        // body but still runs TearDown.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                                  &key_, nullptr),
                  ERROR_SUCCESS);
        DWORD type = 0;
        DWORD bytes = sizeof(old_);
        had_ =
            RegQueryValueExW(key_, L"Personal", nullptr, &type, reinterpret_cast<BYTE*>(old_), &bytes) == ERROR_SUCCESS;
        // Type and byte count are kept with the raw data, so a value such as
        // "%USERPROFILE%\Documents" goes back unexpanded, as it was.
        oldType_ = type;
        oldBytes_ = bytes;
    }
    void TearDown() override
    {
        // Where there was no value before, the test's own is deleted, not replaced by an empty
        // one.
        if (had_)
            RegSetValueExW(key_, L"Personal", 0, oldType_, reinterpret_cast<const BYTE*>(old_), oldBytes_);
        else
            RegDeleteValueW(key_, L"Personal");
        RegCloseKey(key_);
    }
    void move(const std::wstring& to)
    {
        // The size is in bytes and includes the terminating null: with two-byte wchar_t, a path of
        // 10 characters is stored as 22 bytes.
        ASSERT_EQ(RegSetValueExW(key_, L"Personal", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(to.c_str()),
                                 static_cast<DWORD>((to.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    // Stays open from SetUp to TearDown, as move() and the restoring both write through it.
    HKEY key_ = nullptr;
    bool had_ = false;
    DWORD oldType_ = 0;
    DWORD oldBytes_ = 0;
    wchar_t old_[4096] {};
};

TEST_F(MovedDocuments, KnownFoldersFollowTheMoveAndTheSearchFindsTheGameThere)
{
    ScratchDir dir;
    const auto documents = dir / L"OneDrive" / L"Documents";
    // Made before the move, so the registry never names a folder that does not exist.
    game(documents / L"Games" / L"DarkOmen", true, std::chrono::hours(1));
    move(documents.wstring());

    // Asked only after the move: an answer remembered from earlier in the process would lack the
    // new folder.
    const std::vector<std::wstring> known = knownUserFolders();
    EXPECT_NE(std::find(known.begin(), known.end(), documents.wstring()), known.end());
    EXPECT_GE(known.size(), 2u) << "the desktop and downloads too";
    for (const std::wstring& folder : known)
        EXPECT_EQ(std::count(known.begin(), known.end(), folder), 1) << "each once";

    // Windows' own places find nothing here; the Known Folders' scan does.
    const Snapshot found = searched(windowsSources({}));
    const auto saves = u8(documents / L"Games" / L"DarkOmen" / L"SAVEGAME");
    // Looks for this one folder instead of comparing the whole list, because the search also
    // covers the machine's real folders, which may hold games of their own.
    const auto at = std::find_if(found.folders.begin(), found.folders.end(),
                                 [&](const SaveFolder& f) { return f.folder == saves; });
    // Has to be fatal, as the next line dereferences the iterator.
    ASSERT_NE(at, found.folders.end());
    EXPECT_EQ(at->label, "Documents: Games/DarkOmen/SAVEGAME");
}

}  // namespace
}  // namespace hoardwright::savefinder
