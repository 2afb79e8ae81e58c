// The save patch's table of cases, the same for both systems: this file is
// built for Linux and for Windows, each over its own patch and its own
// calls for making files.

#include "core/savegame/refusal.h"
#include "core/savegame/savegame.h"
#include "core/savegame/savename.h"

#include "support/scratchdir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace hoardwright::savegame {
namespace {

using Path = std::filesystem::path;
using testing::patternBytes;
using testing::readFile;
using testing::withGold;
using testing::writeFile;

using testing::ScratchDir;

#ifdef _WIN32
// The wide string goes to the patch, so a name outside the code page isn't lost. Its twin below
// has the same signature, which lets the cases be written once.
PatchResult patchAt(const Path& path, std::int32_t amount)
{
    return patchGold(path.wstring(), amount);
}

void makeReadOnly(const Path& path)
{
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
}

// What protects the file: its attributes.
std::uint32_t protection(const Path& path)
{
    return GetFileAttributesW(path.c_str());
}
#else
PatchResult patchAt(const Path& path, std::int32_t amount)
{
    return patchGold(path.string(), amount);
}

// Clears the write bit for owner, group and others. Root may write in spite of the mode, so in a
// run as root the ReadOnly refusal expected below can't come from a failed open alone.
void makeReadOnly(const Path& path)
{
    chmod(path.c_str(), 0444);
}

// What protects the file: its mode.
std::uint32_t protection(const Path& path)
{
    struct stat st {};
    // st_mode carries the file type beside the permission bits, so a regular file never yields the
    // 0 that stands for a failed stat.
    return stat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}
#endif

struct EncodeCase {
    const char* name;
    std::int32_t amount;
    std::uint8_t low, high;
};

class EncodeGold : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeGold, StoresLowSixteenBitsLowByteFirst)
{
    const auto& c = GetParam();
    ScratchDir dir;
    const Path save = dir.path() / "darkomen.sav";
    writeFile(save, patternBytes(1024));

    const PatchResult result = patchAt(save, c.amount);

    ASSERT_TRUE(result) << errorName(result.error) << " " << result.sysError;
    // Just two bytes differ from what was written above, so comparing the whole file also catches
    // a stray write or a changed length. For 1000, which is 0x03E8, offset 652 must hold E8 and
    // 653 must hold 03.
    auto expected = patternBytes(1024);
    expected[652] = c.low;
    expected[653] = c.high;
    EXPECT_EQ(readFile(save), expected) << "the bytes spelt out, not computed as the patch does";
}

// 65536 + 0x1234 is 0x11234, whose low sixteen bits are stored as 34 12. -1 has all its bits set
// and stores FF FF, the same bytes as 65535.
INSTANTIATE_TEST_SUITE_P(Amounts, EncodeGold,
                         ::testing::Values(EncodeCase {"zero", 0, 0x00, 0x00}, EncodeCase {"byte_max", 255, 0xFF, 0x00},
                                           EncodeCase {"thousand", 1000, 0xE8, 0x03},
                                           EncodeCase {"field_max", 65535, 0xFF, 0xFF},
                                           EncodeCase {"beyond_field_keeps_low_bits", 65536 + 0x1234, 0x34, 0x12},
                                           EncodeCase {"minus_one", -1, 0xFF, 0xFF}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SizeCase {
    const char* name;
    std::size_t size;
    std::size_t sizeAfter;
};

class PatchSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PatchSizes, ChangesOnlyTheGoldField)
{
    const auto& c = GetParam();
    ScratchDir dir;
    const Path save = dir.path() / "DARKOMEN.001";
    const auto before = patternBytes(c.size);
    writeFile(save, before);

    ASSERT_TRUE(patchAt(save, 1000));

    auto expected = before;
    // The field ends at 654, so a file of 652 or 653 bytes must grow. resize appends two zeros or
    // one, and withGold then puts the amount over the field; from 654 bytes up the length stays as
    // it was.
    expected.resize(c.sizeAfter);
    EXPECT_EQ(readFile(save), withGold(expected, 1000));
}

INSTANTIATE_TEST_SUITE_P(Files, PatchSizes,
                         ::testing::Values(SizeCase {"exactly_652_grows_to_654", 652, 654},
                                           SizeCase {"653_grows_to_654", 653, 654}, SizeCase {"exactly_654", 654, 654},
                                           SizeCase {"typical_save", 48 * 1024, 48 * 1024}),
                         [](const auto& info) { return std::string(info.param.name); });

// The amount is set, not added: a patch that added 4242 to what the field holds would make the
// second reading differ from the first.
TEST(Patch, TwiceWithTheSameAmountEqualsOnce)
{
    ScratchDir dir;
    const Path save = dir.path() / "darkomen.sav";
    writeFile(save, patternBytes(2000));
    ASSERT_TRUE(patchAt(save, 4242));
    const auto once = readFile(save);
    ASSERT_TRUE(patchAt(save, 4242));
    EXPECT_EQ(readFile(save), once);
}

struct RefusalCase {
    const char* name;
    PatchError expected;
    // Makes the situation inside the folder and returns the path to patch.
    std::function<Path(const Path&)> setUp;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusalCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

Path file(const Path& folder, const char* name, std::size_t size)
{
    writeFile(folder / name, patternBytes(size));
    return folder / name;
}

class PatchRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PatchRefusals, ReportsWhyAndChangesNothing)
{
    const auto& c = GetParam();
    ScratchDir dir;
    // A bystander beside the path under test. No case returns it, so the last check shows that a
    // refusal didn't touch a neighbour.
    const Path save = dir.path() / "darkomen.sav";
    writeFile(save, patternBytes(1024));
    const Path path = c.setUp(dir.path());
    // Taken after setUp, so that what the case itself makes counts as already there and a
    // difference can only come from the patch.
    const auto listing = dir.listing();
    // Folders, missing files and the empty path have no bytes to compare, so the content and
    // protection checks are skipped for them.
    const bool isFile = !path.empty() && std::filesystem::is_regular_file(path);
    const auto before = isFile ? readFile(path) : std::vector<std::uint8_t>();
    const std::uint32_t protectedBy = isFile ? protection(path) : 0;

    const auto started = std::chrono::steady_clock::now();
    const PatchResult result = patchAt(path, 1000);
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_FALSE(result);
    EXPECT_STREQ(errorName(result.error), errorName(c.expected));
    EXPECT_LT(took, std::chrono::seconds(1)) << "the patch must never wait on the file";
    EXPECT_EQ(dir.listing(), listing) << "nothing may be created";
    if (isFile) {
        EXPECT_EQ(readFile(path), before);
        EXPECT_EQ(protection(path), protectedBy);
    }
    EXPECT_EQ(readFile(save), patternBytes(1024));
}

// Some cases fit two errors, which pins the order of the checks. DarkOmen.exe doesn't exist and
// still gives GameFile, not NotFound, so the name is judged before the file is looked up. A length
// of 651 ends one byte short of offset 652, the smallest length PatchSizes accepts.
INSTANTIATE_TEST_SUITE_P(
    Situations, PatchRefusals,
    ::testing::Values(
        RefusalCase {"empty_path", PatchError::EmptyPath, [](const Path&) { return Path(); }},
        // The game's own files share the saves' name: one wrong click in the
        // dialog must not break the game.
        RefusalCase {"the_games_program", PatchError::GameFile,
                     [](const Path& d) { return file(d, "DARKOMEN.EXE", 300 * 1024); }},
        RefusalCase {"the_games_library", PatchError::GameFile,
                     [](const Path& d) { return file(d, "darkomen.dll", 4096); }},
        RefusalCase {"a_missing_program_is_still_the_games", PatchError::GameFile,
                     [](const Path& d) { return d / "DarkOmen.exe"; }},
        RefusalCase {"missing_file", PatchError::NotFound, [](const Path& d) { return d / "darkomen.002"; }},
        RefusalCase {"missing_folder", PatchError::NotFound,
                     [](const Path& d) { return d / "nowhere" / "darkomen.sav"; }},
        RefusalCase {"folder", PatchError::NotRegularFile,
                     [](const Path& d) {
                         std::filesystem::create_directory(d / "darkomen.dir");
                         return d / "darkomen.dir";
                     }},
        RefusalCase {"hundred_bytes", PatchError::TooShort, [](const Path& d) { return file(d, "short.sav", 100); }},
        RefusalCase {"one_byte_short", PatchError::TooShort, [](const Path& d) { return file(d, "short.sav", 651); }},
        RefusalCase {"empty_file", PatchError::TooShort, [](const Path& d) { return file(d, "empty.sav", 0); }},
        RefusalCase {"read_only", PatchError::ReadOnly,
                     [](const Path& d) {
                         // The bytes go in first: once read-only, the file would refuse an
                         // ordinary user's write.
                         const Path path = file(d, "ro.sav", 1024);
                         makeReadOnly(path);
                         return path;
                     }},
        RefusalCase {"short_and_read_only_is_short", PatchError::TooShort,
                     [](const Path& d) {
                         // Ten bytes and read-only would fit two answers; the length has to win.
                         const Path path = file(d, "ro.sav", 10);
                         makeReadOnly(path);
                         return path;
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// facts is filled in order: whether it is a regular file, its size in bytes, whether it is
// read-only. refused is None where nothing stands in the patch's way.
struct OrderCase {
    const char* name;
    FileFacts facts;
    PatchError refused;
};

// Hands made-up facts straight to refusal(), so a size of 1 << 40 needs no such file on disk.
class RefusalOrder : public ::testing::TestWithParam<OrderCase> {};

// What each system learns of a save is judged in one order: not a file,
// then too short, then protected.
TEST_P(RefusalOrder, NotAFileThenTooShortThenReadOnly)
{
    EXPECT_STREQ(errorName(refusal(GetParam().facts)), errorName(GetParam().refused));
}

// Cut to 32 bits, 1 << 40 would become 0 and give TooShort, so None shows that the full size is
// compared. {true, 10, true} breaks two rules and {false, 0, true} three; the error expected is
// the one that comes first in the order.
INSTANTIATE_TEST_SUITE_P(
    Facts, RefusalOrder,
    ::testing::Values(OrderCase {"a_save", {true, 48 * 1024, false}, PatchError::None},
                      OrderCase {"exactly_the_offset", {true, 652, false}, PatchError::None},
                      OrderCase {"one_byte_short", {true, 651, false}, PatchError::TooShort},
                      OrderCase {"empty", {true, 0, false}, PatchError::TooShort},
                      OrderCase {"read_only", {true, 4096, true}, PatchError::ReadOnly},
                      OrderCase {"short_and_read_only", {true, 10, true}, PatchError::TooShort},
                      OrderCase {"folder", {false, 4096, false}, PatchError::NotRegularFile},
                      OrderCase {"device_of_no_size", {false, 0, false}, PatchError::NotRegularFile},
                      OrderCase {"read_only_folder", {false, 0, true}, PatchError::NotRegularFile},
                      OrderCase {"huge", {true, std::uint64_t {1} << 40, false}, PatchError::None}),
    [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
    const char* name;
    const char* path;
    bool gameFile;
};

class GameFileNames : public ::testing::TestWithParam<NameCase> {};

// Which chosen files Fix refuses by name: the game's own files beside its
// saves, and nothing a player may have named a save.
TEST_P(GameFileNames, AreRefusedByName)
{
    // The name is cut from the path before it is judged, so folders don't count:
    // "/g/darkomen.exe/save.001" is judged as save.001 and is not refused.
    EXPECT_EQ(isGameFileName(fileNameOf(GetParam().path)), GetParam().gameFile);
}

// "copy of darkomen.exe" has the right ending but another beginning, and "darkomenexe" lacks the
// dot, so neither matches. After the right stem the extension decides: EXE, hlp and txt are
// refused, SAV and 001 are not. In the Windows rows, trailing dots and spaces are dropped by Win32
// and ::$DATA is the file's main stream, so those spellings open DARKOMEN.EXE itself.
const NameCase kNameCases[] = {
    {"program", "/g/Dark Omen/DARKOMEN.EXE", true},
    {"program_in_lower_case", "/g/darkomen.exe", true},
    {"help_page", "/g/DarkOmen.hlp", true},
    {"readme", "darkomen.txt", true},
    {"save", "/g/SAVEGAME/DARKOMEN.SAV", false},
    {"numbered_save", "/g/SAVEGAME/darkomen.001", false},
    {"another_name_for_a_save", "/g/copy of darkomen.exe", false},
    {"a_program_of_another_name", "/g/ENGREL.EXE", false},
    {"a_folder_named_like_a_program", "/g/darkomen.exe/save.001", false},
    {"stem_without_a_dot", "/g/darkomenexe", false},
#ifdef _WIN32
    {"backslashes", "C:\\g\\DARKOMEN.EXE", true},
    {"drive_relative", "C:DARKOMEN.EXE", true},
    {"trailing_dot_and_space", "C:\\g\\DARKOMEN.EXE. .", true},
    {"its_data_stream", "C:\\g\\DARKOMEN.EXE::$DATA", true},
    {"a_save_with_a_stream", "C:\\g\\DARKOMEN.SAV:x", false},
#endif
};

INSTANTIATE_TEST_SUITE_P(Names, GameFileNames, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hoardwright::savegame
