// The search's lister whose calls run in child processes (the Windows
// program under Wine): what it answers is what the lister in the process
// answers, and a child that never answers costs its call only, after the
// wait given, not the caller for good. The children are this test program,
// started with the search's child argument, as the program starts itself.

#include "core/savefinder/places/lister_child_windows.h"
#include "core/savefinder/places/lister_windows.h"
#include "core/savefinder/searchchild_windows.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace hoardwright::savefinder {
namespace {

using wintest::patternBytes;
using wintest::ScratchDir;
using wintest::writeFile;

// Set in the test's environment, which its children inherit: a child then
// takes its request and never answers, as one caught in a stalled mount.
constexpr const wchar_t* kChildHangs = L"HOARDWRIGHT_TEST_CHILD_HANGS";

std::string u8(const std::filesystem::path& path)
{
    return utf8(path.wstring());
}

std::vector<std::string> names(std::vector<Entry> entries)
{
    std::vector<std::string> out;
    for (const Entry& e : entries)
        out.push_back(e.name + (e.kind == EntryKind::folder ? "/" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ChildLister, AnswersAsTheListerInTheProcess)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir / L"SAVEGAME");
    writeFile(dir / L"DARKOMEN.SAV", patternBytes(700));
    writeFile(dir / L"Sauvegardé.vdf", patternBytes(70));
    const auto here = windowsLister();
    const auto child = childLister(ChildListing::windows);
    const std::string folder = u8(dir.path());

    FolderId hereId;
    FolderId childId;
    std::vector<Entry> hereEntries;
    std::vector<Entry> childEntries;
    ASSERT_TRUE(here->list(folder, hereId, hereEntries));
    ASSERT_TRUE(child->list(folder, childId, childEntries));
    EXPECT_EQ(childId, hereId);
    EXPECT_EQ(names(childEntries), names(hereEntries));
    EXPECT_FALSE(child->list(folder + "\\gone", childId, childEntries));

    const auto facts = child->facts(folder, "DARKOMEN.SAV");
    ASSERT_TRUE(facts);
    EXPECT_TRUE(facts->regular);
    EXPECT_EQ(facts->size, 700u);
    EXPECT_EQ(facts->modified, here->facts(folder, "DARKOMEN.SAV")->modified);
    EXPECT_FALSE(child->facts(folder, "gone.sav"));

    EXPECT_EQ(child->resolve(folder), here->resolve(folder));
    const auto record = child->readRecord(u8(dir / L"Sauvegardé.vdf"), 1000);
    ASSERT_TRUE(record);
    const auto pattern = patternBytes(70);
    EXPECT_EQ(record->bytes, std::string(pattern.begin(), pattern.end()));
    EXPECT_FALSE(child->readRecord(u8(dir / L"Sauvegardé.vdf"), 69)) << "larger than asked";

    EXPECT_EQ(child->separator(), '\\');
    EXPECT_EQ(child->join("C:\\Games", "Dark Omen"), here->join("C:\\Games", "Dark Omen"));
}

TEST(ChildLister, ServesTheLinuxHomeThroughZ)
{
    const auto child = childLister(ChildListing::zDrive);
    EXPECT_EQ(child->separator(), '/');
    EXPECT_TRUE(child->offLimits("/proc"));
    // Under Wine the scratch folder is a Linux folder too; on Windows there
    // is no Z: to reach it through, and the call fails as a missing folder.
    const auto real = child->resolve("/tmp");
    FolderId id;
    std::vector<Entry> entries;
    EXPECT_EQ(child->list("/tmp", id, entries), real.has_value());
}

TEST(ChildLister, AChildThatNeverAnswersCostsItsCallOnly)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir / L"SAVEGAME");
    const auto child = childLister(ChildListing::windows, std::chrono::milliseconds(500));
    FolderId id;
    std::vector<Entry> entries;

    SetEnvironmentVariableW(kChildHangs, L"1");
    // Several callers at once, each given up on after the wait.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(child->list(u8(dir.path()), id, entries));
    SetEnvironmentVariableW(kChildHangs, nullptr);

    // The next call starts a child that answers.
    ASSERT_TRUE(child->list(u8(dir.path()), id, entries));
    EXPECT_EQ(names(entries), std::vector<std::string> {"SAVEGAME/"});
}

}  // namespace
}  // namespace hoardwright::savefinder

int main(int argc, char** argv)
{
    if (GetEnvironmentVariableW(L"HOARDWRIGHT_TEST_CHILD_HANGS", nullptr, 0) > 0
        && std::wstring_view(GetCommandLineW()).find(hoardwright::savefinder::kChildSwitch) != std::wstring_view::npos)
        Sleep(INFINITE);
    if (const auto served = hoardwright::savefinder::serveIfChild(GetCommandLineW()))
        return *served;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
