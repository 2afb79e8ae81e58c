// Which file Fix writes on a real file system (Windows only, under Wine): the chosen save under
// Program Files or Windows' VirtualStore copy of it, as the core's rule
// decides from the files' times, with short names expanded first.

#include "core/virtualstore/virtualstore_windows.h"
#include "core/system/paths.h"
#include "core/system/text_windows.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace hoardwright::virtualstore {
namespace {

using wintest::patternBytes;
using wintest::setWritten;
using wintest::writeFile;

enum class Exists { both, originalOnly, copyOnly };
enum class Newer { original, copy };
enum class Written { original, copy };

struct LocationCase {
    const char* name;
    bool virtualized;
    Exists exists;
    Newer newer;
    bool shortName;
    Written expected;
};

void PrintTo(const LocationCase& c, std::ostream* out)
{
    *out << c.name;
}

// A game installed under Program Files, with its folder in VirtualStore.
class SaveLocation : public ::testing::TestWithParam<LocationCase>, protected wintest::ProgramFilesGame {
protected:
    SaveLocation()
        : ProgramFilesGame(L"Dark Omen Location")
    {}
    void SetUp() override { std::filesystem::create_directories(copy.parent_path()); }
};

TEST_P(SaveLocation, FixWritesTheFileTheGameReads)
{
    const LocationCase& c = GetParam();
    // 2020 and 2024, in Windows' 100-nanosecond ticks since 1601.
    const std::uint64_t older = 132223104000000000ULL;
    const std::uint64_t newer = 133485408000000000ULL;
    if (c.exists != Exists::copyOnly) {
        writeFile(original, patternBytes(4096));
        ASSERT_TRUE(setWritten(original, c.newer == Newer::original ? newer : older));
    }
    if (c.exists != Exists::originalOnly) {
        writeFile(copy, patternBytes(4096));
        ASSERT_TRUE(setWritten(copy, c.newer == Newer::copy ? newer : older));
    }
    std::wstring chosen = original.wstring();
    if (c.shortName) {
        // The chosen save's folder by its 8.3 name, as an old shortcut or a
        // command line may give it.
        std::wstring shortFolder(32768, L'\0');
        const DWORD n = GetShortPathNameW(installed.c_str(), shortFolder.data(), 32768);
        ASSERT_GT(n, 0u);
        shortFolder.resize(n);
        ASSERT_NE(shortFolder, installed.wstring()) << "the file system gives no short names";
        chosen = system::joinPath(shortFolder, L"SAVEGAME\\DARKOMEN.SAV");
    }
    const std::wstring expected = c.expected == Written::copy ? copy.wstring() : chosen;
    EXPECT_EQ(saveToWrite(chosen, c.virtualized), expected) << system::utf8(chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SaveLocation,
    ::testing::Values(
        // Windows sends a virtualized program's write where it sends the game's.
        LocationCase {"virtualized", true, Exists::both, Newer::copy, false, Written::original},
        // Under Wine, with virtualization turned off, or the game run as
        // administrator: the copy is stale.
        LocationCase {"copy_older", false, Exists::both, Newer::original, false, Written::original},
        // The game runs virtualized, this program as administrator.
        LocationCase {"copy_newer", false, Exists::both, Newer::copy, false, Written::copy},
        LocationCase {"copy_only", false, Exists::copyOnly, Newer::copy, false, Written::copy},
        LocationCase {"original_only", false, Exists::originalOnly, Newer::original, false, Written::original},
        LocationCase {"short_name_copy_newer", false, Exists::both, Newer::copy, true, Written::copy},
        LocationCase {"short_name_copy_only", false, Exists::copyOnly, Newer::copy, true, Written::copy},
        LocationCase {"short_name_copy_older", false, Exists::both, Newer::original, true, Written::original}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveLocationPaths, LongFullPathExpandsWhatExistsAndKeepsTheRest)
{
    wintest::ScratchDir dir;
    const auto folder = dir / L"A folder with a long name";
    std::filesystem::create_directories(folder);
    std::wstring shortFolder(32768, L'\0');
    const DWORD n = GetShortPathNameW(folder.c_str(), shortFolder.data(), 32768);
    ASSERT_GT(n, 0u);
    shortFolder.resize(n);
    EXPECT_EQ(longFullPath(shortFolder), folder.wstring());
    EXPECT_EQ(longFullPath(shortFolder + L"\\not yet\\DARKOMEN.SAV"), folder.wstring() + L"\\not yet\\DARKOMEN.SAV")
        << "missing parts are kept as given";
    EXPECT_EQ(longFullPath(shortFolder + L"\\sub\\..\\DARKOMEN.SAV"), folder.wstring() + L"\\DARKOMEN.SAV");
    EXPECT_EQ(longFullPath(L""), L"");
    EXPECT_EQ(saveToWrite(L"", false), L"");
}

}  // namespace
}  // namespace hoardwright::virtualstore
