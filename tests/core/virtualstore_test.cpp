// Where Windows keeps its copy of a file written under a protected folder,
// and which files it copies at all. Run by both builds.

#include "core/virtualstore/virtualstore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace hoardwright::virtualstore {
namespace {

const Folders kWindows {
    L"C:\\Users\\Anna\\AppData\\Local",
    {L"C:\\Program Files", L"C:\\Program Files (x86)", L"C:\\Windows", L"C:\\ProgramData"},
};

struct StoreCase {
    const char* name;
    std::wstring path;
    std::optional<std::wstring> copy;
};

void PrintTo(const StoreCase& c, std::ostream* out)
{
    *out << c.name;
}

class VirtualStorePath : public ::testing::TestWithParam<StoreCase> {};

TEST_P(VirtualStorePath, IsTheLocalCopyOfAProtectedFileOnly)
{
    const StoreCase& c = GetParam();
    EXPECT_EQ(virtualStorePath(c.path, kWindows), c.copy);
    EXPECT_EQ(isProtected(c.path, kWindows), c.copy.has_value());
}

const std::wstring kStore = L"C:\\Users\\Anna\\AppData\\Local\\VirtualStore";

INSTANTIATE_TEST_SUITE_P(
    Paths, VirtualStorePath,
    ::testing::Values(
        StoreCase {"cd_install_under_program_files_x86", L"C:\\Program Files (x86)\\Dark Omen\\SAVEGAME\\DARKOMEN.SAV",
                   kStore + L"\\Program Files (x86)\\Dark Omen\\SAVEGAME\\DARKOMEN.SAV"},
        StoreCase {"program_files", L"C:\\Program Files\\Eidos\\Dark Omen\\SAVEGAME\\darkomen.sv1",
                   kStore + L"\\Program Files\\Eidos\\Dark Omen\\SAVEGAME\\darkomen.sv1"},
        StoreCase {"windows_folder", L"C:\\Windows\\DARKOMEN.SAV", kStore + L"\\Windows\\DARKOMEN.SAV"},
        StoreCase {"program_data", L"C:\\ProgramData\\Dark Omen\\DARKOMEN.SAV",
                   kStore + L"\\ProgramData\\Dark Omen\\DARKOMEN.SAV"},
        StoreCase {"letters_of_either_case_keep_the_files_own",
                   L"c:\\PROGRAM FILES (X86)\\Dark Omen\\SAVEGAME\\DarkOmen.Sav",
                   kStore + L"\\PROGRAM FILES (X86)\\Dark Omen\\SAVEGAME\\DarkOmen.Sav"},
        StoreCase {"forward_slashes", L"C:/Program Files (x86)/Dark Omen/SAVEGAME/DARKOMEN.SAV",
                   kStore + L"\\Program Files (x86)\\Dark Omen\\SAVEGAME\\DARKOMEN.SAV"},
        StoreCase {"long_path_prefix", L"\\\\?\\C:\\Program Files (x86)\\Dark Omen\\DARKOMEN.SAV",
                   kStore + L"\\Program Files (x86)\\Dark Omen\\DARKOMEN.SAV"},
        StoreCase {"dots_resolved_into_a_protected_folder", L"C:\\Games\\..\\Program Files\\.\\Dark Omen\\DARKOMEN.SAV",
                   kStore + L"\\Program Files\\Dark Omen\\DARKOMEN.SAV"},
        StoreCase {"dots_leading_out_of_a_protected_folder", L"C:\\Program Files\\..\\GOG Games\\DARKOMEN.SAV",
                   std::nullopt},
        StoreCase {"gog_games", L"C:\\GOG Games\\Dark Omen\\SAVEGAME\\DARKOMEN.SAV", std::nullopt},
        StoreCase {"a_name_that_only_begins_like_one", L"C:\\Program Files Games\\Dark Omen\\DARKOMEN.SAV",
                   std::nullopt},
        StoreCase {"another_drive", L"D:\\Program Files\\Dark Omen\\DARKOMEN.SAV", std::nullopt},
        StoreCase {"already_the_copy", L"C:\\Users\\Anna\\AppData\\Local\\VirtualStore\\Program Files\\DARKOMEN.SAV",
                   std::nullopt},
        StoreCase {"network_share", L"\\\\nas\\games\\Program Files\\DARKOMEN.SAV", std::nullopt},
        StoreCase {"the_protected_folder_itself", L"C:\\Program Files", kStore + L"\\Program Files"},
        StoreCase {"relative_path", L"Program Files\\DARKOMEN.SAV", std::nullopt},
        StoreCase {"empty_path", L"", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VirtualStore, NeedsTheLocalFolderAndIgnoresProtectedRoots)
{
    EXPECT_EQ(virtualStorePath(L"C:\\Program Files\\DARKOMEN.SAV", Folders {L"", kWindows.protectedFolders}),
              std::nullopt);
    // An empty or root "protected folder" from a damaged environment must
    // not make every file on the drive protected.
    const Folders odd {kWindows.localAppData, {L"", L"C:\\", L"C:"}};
    EXPECT_FALSE(isProtected(L"C:\\Games\\DARKOMEN.SAV", odd));
    // A folder given with a trailing separator is the same folder.
    const Folders trailing {kWindows.localAppData + L"\\", {L"C:\\Program Files (x86)\\"}};
    EXPECT_EQ(virtualStorePath(L"C:\\Program Files (x86)\\DARKOMEN.SAV", trailing),
              kStore + L"\\Program Files (x86)\\DARKOMEN.SAV");
}

// Which of the chosen save and its VirtualStore copy Fix writes: the one the
// game reads.
struct WriteCase {
    const char* name;
    bool virtualized;
    SaveFile chosen;
    SaveFile copy;
    SaveToWrite expected;
};

void PrintTo(const WriteCase& c, std::ostream* out)
{
    *out << c.name;
}

class SaveToWriteRule : public ::testing::TestWithParam<WriteCase> {};

TEST_P(SaveToWriteRule, IsTheFileTheGameReads)
{
    const WriteCase& c = GetParam();
    EXPECT_EQ(saveToWrite(c.virtualized, c.chosen, c.copy), c.expected);
}

constexpr SaveFile kMissing {};
constexpr SaveFile kOlder {true, 1000};
constexpr SaveFile kNewer {true, 2000};
constexpr SaveFile kAlsoOlder {true, 1000};

INSTANTIATE_TEST_SUITE_P(
    Files, SaveToWriteRule,
    ::testing::Values(
        // Windows itself sends a virtualized program's write to the copy.
        WriteCase {"virtualized_with_a_newer_copy", true, kOlder, kNewer, SaveToWrite::chosen},
        WriteCase {"virtualized_with_an_older_copy", true, kNewer, kOlder, SaveToWrite::chosen},
        WriteCase {"virtualized_with_the_copy_only", true, kMissing, kNewer, SaveToWrite::chosen},
        // No copy: the game's writes were never sent there (it runs as
        // administrator), and a write sent there now would make a copy the
        // game never reads.
        WriteCase {"virtualized_without_a_copy", true, kNewer, kMissing, SaveToWrite::chosenWithoutVirtualization},
        WriteCase {"virtualized_with_neither", true, kMissing, kMissing, SaveToWrite::chosenWithoutVirtualization},
        // A stale copy from before virtualization was turned off, or under
        // Wine: the game writes the original.
        WriteCase {"copy_older", false, kNewer, kOlder, SaveToWrite::chosen},
        // The game runs virtualized, this program as administrator.
        WriteCase {"copy_newer", false, kOlder, kNewer, SaveToWrite::copy},
        WriteCase {"copy_only", false, kMissing, kOlder, SaveToWrite::copy},
        WriteCase {"original_only", false, kOlder, kMissing, SaveToWrite::chosen},
        WriteCase {"neither_exists", false, kMissing, kMissing, SaveToWrite::chosen},
        WriteCase {"same_time_keeps_the_choice", false, kOlder, kAlsoOlder, SaveToWrite::chosen},
        WriteCase {"times_before_1970", false, SaveFile {true, -5}, SaveFile {true, -2}, SaveToWrite::copy}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VirtualStore, RefusedHintNamesTheCopy)
{
    const std::wstring hint = refusedHint(kStore + L"\\Program Files\\DARKOMEN.SAV");
    EXPECT_NE(hint.find(L"VirtualStore"), std::wstring::npos);
    EXPECT_NE(hint.find(kStore + L"\\Program Files\\DARKOMEN.SAV"), std::wstring::npos);
}

}  // namespace
}  // namespace hoardwright::virtualstore
