/*
 * Checks the rules behind a file-open dialog: cutting a filter string into pairs, cutting one
 * pair's patterns into single patterns, and choosing a start folder and side-bar places from the
 * save folders a search found. Rows of cases drive parameterised tests, and each row's name
 * becomes its test's name. The tests of places also hand in a conversion check that notes what it
 * is asked, so they cover which folders are offered to it and how many, besides the result.
 */
#include "core/forms/opendialogrules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace hoardwright::forms {

// A pair as a failed comparison shows it.
void PrintTo(const FilterPair& p, std::ostream* out)
{
    *out << "{\"" << p.description << "\", \"" << p.patterns << "\"}";
}

namespace {

// A table's row as a failed test names it: by its name.
template <typename Row>
requires requires(const Row& row)
{
    // Limits the template to types with a name member; any other type falls back to googletest's
    // own printing instead of failing to compile in the body.
    row.name;
}
// Googletest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// row types. Without it a failed row would be shown as raw bytes.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

// The row's name as the test's own name.
constexpr auto rowName = [](const auto& info) { return std::string(info.param.name); };

struct PairsCase {
    const char* name;
    const char* filter;
    // Compared as a whole vector, so the order and the number of pairs count as well as their
    // text.
    std::vector<FilterPair> pairs;
};

class FilterPairs : public ::testing::TestWithParam<PairsCase> {};

TEST_P(FilterPairs, TakesThePartsBetweenBarsTwoAtATime)
{
    EXPECT_EQ(filterPairs(GetParam().filter), GetParam().pairs);
}

// A pair exists once a bar ends its description, even if either half is empty. "A|*.a|" therefore
// gives one pair, as no bar follows the empty text after the last one, while "A|*.a||" ends an
// empty description and so adds an empty pair. Spaces are kept here, because trimming is left to
// filterPatterns.
INSTANTIATE_TEST_SUITE_P(
    Filters, FilterPairs,
    ::testing::Values(PairsCase {"the_programs_filter", "Darkomen|darkomen.*", {{"Darkomen", "darkomen.*"}}},
                      PairsCase {
                          "two_pairs", "Savegames|*.sav|All files|*.*", {{"Savegames", "*.sav"}, {"All files", "*.*"}}},
                      PairsCase {"empty", "", {}}, PairsCase {"a_description_alone_offers_nothing", "Darkomen", {}},
                      PairsCase {"odd_count_drops_the_last_description", "A|*.a|B", {{"A", "*.a"}}},
                      PairsCase {"empty_patterns_kept", "A|", {{"A", ""}}},
                      PairsCase {"empty_description_kept", "|*.a", {{"", "*.a"}}},
                      PairsCase {"a_bar_alone_is_one_empty_pair", "|", {{"", ""}}},
                      PairsCase {"bar_after_the_last_pair_adds_nothing", "A|*.a|", {{"A", "*.a"}}},
                      PairsCase {"two_bars_after_the_last_pair_add_an_empty_one", "A|*.a||", {{"A", "*.a"}, {"", ""}}},
                      PairsCase {"double_bar_inside", "A||B|*.b", {{"A", ""}, {"B", "*.b"}}},
                      PairsCase {"patterns_as_written", "A| *.a ; ;*.b", {{"A", " *.a ; ;*.b"}}},
                      PairsCase {"description_spaces_kept", " Saves |*.sav", {{" Saves ", "*.sav"}}},
                      PairsCase {"utf8_description", "Spielst\xc3\xa4nde|*.sav", {{"Spielst\xc3\xa4nde", "*.sav"}}}),
    rowName);

struct PatternsCase {
    const char* name;
    const char* patterns;
    std::vector<std::string> each;
};

class FilterPatterns : public ::testing::TestWithParam<PatternsCase> {};

TEST_P(FilterPatterns, CutAtSemicolonsTrimmedBlankOnesLeftOut)
{
    EXPECT_EQ(filterPatterns(GetParam().patterns), GetParam().each);
}

// Trimming comes before the test for emptiness, so "  ;*.sav; \t " leaves only "*.sav". Tab, line
// feed, vertical tab, form feed and carriage return are trimmed like the space, but only at a
// pattern's ends: "my save.*" keeps its space.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FilterPatterns,
    ::testing::Values(PatternsCase {"one", "darkomen.*", {"darkomen.*"}},
                      PatternsCase {"two", "*.sav;*.bak", {"*.sav", "*.bak"}},
                      PatternsCase {"spaces_trimmed", " *.sav ; *.bak ", {"*.sav", "*.bak"}},
                      PatternsCase {"other_ascii_space_trimmed", "\t*.sav\r\n;\v*.bak\f", {"*.sav", "*.bak"}},
                      PatternsCase {"space_inside_kept", "my save.*", {"my save.*"}},
                      PatternsCase {"empty_ones_left_out", "*.sav;;*.bak;", {"*.sav", "*.bak"}},
                      PatternsCase {"blank_ones_left_out", "  ;*.sav; \t ", {"*.sav"}}, PatternsCase {"empty", "", {}},
                      PatternsCase {"semicolon_alone", ";", {}},
                      PatternsCase {"utf8_kept_whole", "spielst\xc3\xa4nde.*", {"spielst\xc3\xa4nde.*"}}),
    rowName);

// Save folders as a search hands them over, newest first: "n1" the newest.
// A folder named in `unnameable` does not survive the face's conversion.
struct PlacesCase {
    const char* name;
    std::vector<std::string> folders;
    std::vector<std::string> unnameable;
    // Empty when no folder can be offered; otherwise the same as the first of the places.
    std::string start;
    std::vector<std::string> places;
};

// Both ends are included, so numbered(1, 11) gives eleven folders; a start above the end gives
// none.
std::vector<std::string> numbered(int from, int to)
{
    std::vector<std::string> out;
    for (int n = from; n <= to; ++n)
        out.push_back("/saves/n" + std::to_string(n));
    return out;
}

// Derives the label from the folder, so a place that carries another folder's label is noticed.
std::string labelOf(const std::string& folder)
{
    return "Wine: " + folder;
}

class DialogPlacesRule : public ::testing::TestWithParam<PlacesCase> {};

TEST_P(DialogPlacesRule, TheNewestNameableFoldersUpToTheSideBarsRoomStartingInTheFirst)
{
    const PlacesCase& c = GetParam();
    std::vector<savefinder::SaveFolder> folders;
    // Times fall by an hour per folder, from 100 hours for the first, so they agree with the
    // newest-first order. The subtraction is unsigned: a row must not hold more than 101 folders,
    // or the time would wrap.
    for (std::size_t i = 0; i < c.folders.size(); ++i)
        folders.push_back({c.folders[i], labelOf(c.folders[i]), savefinder::FileTime {} + std::chrono::hours(100 - i)});
    std::vector<std::string> asked;
    // Notes each name before answering, so refused folders are recorded too.
    const DialogPlaces got = dialogPlaces(folders, [&](const std::string& folder) {
        asked.push_back(folder);
        return std::find(c.unnameable.begin(), c.unnameable.end(), folder) == c.unnameable.end();
    });

    EXPECT_EQ(got.startFolder, c.start);
    std::vector<std::string> places;
    for (const savefinder::SaveFolder& f : got.places) {
        places.push_back(f.folder);
        EXPECT_EQ(f.label, labelOf(f.folder)) << "each place keeps its own label";
    }
    EXPECT_EQ(places, c.places);
    // In the row with an empty name nothing is listed as unnameable, so this check would accept
    // it; only dialogPlaces itself can keep it out.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), std::string()), 0) << "an empty name is never offered";
}

// The limit counts accepted folders, not those looked at: of ten with n2 and n5 refused, exactly
// eight remain, so n10 still gets in. With eleven nameable ones, n9 to n11 are left out.
INSTANTIATE_TEST_SUITE_P(
    Searches, DialogPlacesRule,
    ::testing::Values(
        PlacesCase {"nothing_found", {}, {}, "", {}}, PlacesCase {"one", {"/saves/n1"}, {}, "/saves/n1", {"/saves/n1"}},
        PlacesCase {"newest_first_as_given", numbered(1, 3), {}, "/saves/n1", numbered(1, 3)},
        PlacesCase {"eight_of_eleven_the_newest", numbered(1, 11), {}, "/saves/n1", numbered(1, 8)},
        PlacesCase {"exactly_eight", numbered(1, 8), {}, "/saves/n1", numbered(1, 8)},
        PlacesCase {
            "unnameable_newest_passed_over_for_the_next", numbered(1, 3), {"/saves/n1"}, "/saves/n2", numbered(2, 3)},
        PlacesCase {
            "unnameable_ones_take_no_room",
            numbered(1, 10),
            {"/saves/n2", "/saves/n5"},
            "/saves/n1",
            {"/saves/n1", "/saves/n3", "/saves/n4", "/saves/n6", "/saves/n7", "/saves/n8", "/saves/n9", "/saves/n10"}},
        PlacesCase {"none_nameable", numbered(1, 2), {"/saves/n1", "/saves/n2"}, "", {}},
        PlacesCase {"empty_name_passed_over", {"", "/saves/n2"}, {}, "/saves/n2", {"/saves/n2"}},
        PlacesCase {"utf8_names_as_given",
                    {"/home/p/Spielst\xc3\xa4nde"},
                    {},
                    "/home/p/Spielst\xc3\xa4nde",
                    {"/home/p/Spielst\xc3\xa4nde"}}),
    rowName);

TEST(DialogPlacesRule, StopsAskingOnceTheSideBarIsFull)
{
    std::vector<savefinder::SaveFolder> folders;
    for (const std::string& f : numbered(1, 500))
        folders.push_back({f, labelOf(f), {}});
    std::size_t asked = 0;
    const DialogPlaces got = dialogPlaces(folders, [&asked](const std::string&) {
        ++asked;
        return true;
    });
    EXPECT_EQ(got.places.size(), savefinder::kSidebarPlaces);
    // Every folder is accepted here, so the calls must equal the places. Converting the whole list
    // first and cutting it afterwards would ask 500 times.
    EXPECT_EQ(asked, savefinder::kSidebarPlaces) << "a face's conversion runs for the places it gets, no more";
}

TEST(DialogPlacesRule, WithoutAConversionCheckEveryNamedFolderIsNameable)
{
    const std::vector<savefinder::SaveFolder> folders {{"", "empty", {}}, {"/saves/n2", "n2", {}}};
    // With no check given, the empty name is still passed over, so the start is the second folder.
    const DialogPlaces got = dialogPlaces(folders, {});
    EXPECT_EQ(got.startFolder, "/saves/n2");
    // Stops the test here on a wrong count, before the first place is read from a list that may be
    // empty.
    ASSERT_EQ(got.places.size(), 1u);
    EXPECT_EQ(got.places[0].label, "n2");
}

}  // namespace
}  // namespace hoardwright::forms
