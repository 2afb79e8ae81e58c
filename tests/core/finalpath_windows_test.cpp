// Where a folder really is, as the Windows program under Wine reads a Linux
// link (Windows only, under Wine): a path's parts resolved and its letters as
// stored, never the "\\?\" form, nothing for what cannot be opened.

#include "core/system/finalpath_windows.h"
#include "core/system/text_windows.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

namespace hoardwright::system {
namespace {

namespace fs = std::filesystem;

class FinalPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("hoardwright-finalpath-" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(root / "Dark Omen" / "SAVEGAME");
        fs::create_directories(root / "other");
        // The folder's path as it is stored, and what its handle says of it.
        const auto stored = finalPath(utf8((root / "Dark Omen").wstring()));
        ASSERT_TRUE(stored);
        game = *stored;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string at(const std::wstring& below) const { return utf8((root / below).wstring()); }

    fs::path root;
    std::string game;
};

TEST_F(FinalPath, NamesTheFolderAsItIs)
{
    struct Case {
        const char* name;
        std::wstring below;
    };
    for (const Case& c :
         {Case {"the path itself", L"Dark Omen"}, Case {"through . and ..", L"other\\..\\.\\Dark Omen"},
          Case {"with a separator after it", L"Dark Omen\\"}, Case {"in other letters", L"DARK OMEN"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(finalPath(at(c.below)), game);
    }
    EXPECT_FALSE(game.starts_with("\\\\?\\")) << game;
    EXPECT_TRUE(game.ends_with("\\Dark Omen")) << game;
    EXPECT_EQ(finalPath(at(L"Dark Omen\\SAVEGAME")), game + "\\SAVEGAME");
}

TEST_F(FinalPath, GivesNothingForWhatCannotBeOpened)
{
    EXPECT_EQ(finalPath(at(L"missing")), std::nullopt);
    EXPECT_EQ(finalPath(""), std::nullopt);
    // Not UTF-8: it names no file at all, not one with U+FFFD in its name.
    EXPECT_EQ(finalPath(at(L"Dark Omen") + "\xff"), std::nullopt);
    EXPECT_EQ(finalPathOf(INVALID_HANDLE_VALUE), std::nullopt);
}

TEST_F(FinalPath, OfAnOpenFileAsOfItsPath)
{
    const std::string save = at(L"Dark Omen\\SAVEGAME\\DARKOMEN.SAV");
    const HANDLE file = CreateFileW(utf16(save).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const auto ofHandle = finalPathOf(file);
    CloseHandle(file);
    EXPECT_EQ(ofHandle, game + "\\SAVEGAME\\DARKOMEN.SAV");
    EXPECT_EQ(finalPath(save), ofHandle);
}

}  // namespace
}  // namespace hoardwright::system
