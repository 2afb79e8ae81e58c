/*
 * Pins how a number field with spin arrows treats its text, which typed characters it lets through
 * and how large its arrows are drawn. The text rules share one convention: a decision carries the
 * new text, or nothing when the field is to stay untouched, and after() turns that into what the
 * field shows. Reading leaves a number outside the bounds as it is; setting, stepping and leaving
 * the field limit it. Tables of cases feed the parameterized tests, and a case's name becomes part
 * of its test's name, so it must be unique within its table.
 */
#include "core/goldfield/spinrules.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace hoardwright::goldfield {
namespace {

// The gold field as the layout sets it up.
constexpr SpinRules kGold {0, 65535, 1000, false};

// The text a decision leaves in the field.
std::string after(std::string_view text, const std::optional<std::string>& change)
{
    // A rewrite with the very same text looks no different from no change here, so tests that care
    // about it also check the optional itself.
    return change ? *change : std::string(text);
}

struct ReadCase {
    const char* name;
    const char* text;
    std::int32_t value;
    const char* shown;  // the text after reading
};

class Read : public ::testing::TestWithParam<ReadCase> {};

// The number and the reset go together: an invalid text yields the minimum, 0 here, along with the
// text for it, so "12ab" does not count as 12.
TEST_P(Read, YieldsTheNumberUnlimitedOrResetsAnInvalidText)
{
    const auto& c = GetParam();
    const auto read = kGold.read(c.text);
    EXPECT_EQ(read.value, c.value);
    EXPECT_EQ(after(c.text, read.reset), c.shown);
    EXPECT_EQ(kGold.peek(c.text), c.value) << "peeking reads the same";
}

// A leading $ marks hexadecimal, so "$10" is 16. One trailing space makes a text invalid, though
// leading spaces are accepted, as the Leave cases show. The bytes \xd9\xa3 are the Arabic-Indic
// digit three in UTF-8, which does not count as a digit here.
INSTANTIATE_TEST_SUITE_P(
    Texts, Read,
    ::testing::Values(ReadCase {"plain", "1000", 1000, "1000"}, ReadCase {"leading_zeros_stay", "007", 7, "007"},
                      ReadCase {"hex_stays", "$10", 16, "$10"},
                      ReadCase {"above_max_is_not_limited", "70000", 70000, "70000"},
                      ReadCase {"negative_is_not_limited", "-5", -5, "-5"}, ReadCase {"letters_reset", "12ab", 0, "0"},
                      ReadCase {"empty_resets", "", 0, "0"}, ReadCase {"trailing_space_resets", "5 ", 0, "0"},
                      ReadCase {"non_ascii_digit_resets", "\xd9\xa3", 0, "0"}),
    [](const auto& info) { return std::string(info.param.name); });

// A minimum other than 0 is needed to show this: with kGold, falling back to a plain 0 would pass
// too.
TEST(Read, AnInvalidTextReadsAsTheMinimum)
{
    constexpr SpinRules fromTen {10, 20, 1, false};
    const auto read = fromTen.read("x");
    EXPECT_EQ(read.value, 10);
    EXPECT_EQ(read.reset, "10");
    EXPECT_EQ(fromTen.peek("x"), 10);
}

struct SetCase {
    const char* name;
    const char* text;
    std::int32_t value;
    std::optional<std::string> change;  // nothing: the text stays, nothing is redrawn
};

class Set : public ::testing::TestWithParam<SetCase> {};

TEST_P(Set, LimitsAndFormatsAndLeavesAnEqualTextAlone)
{
    const auto& c = GetParam();
    EXPECT_EQ(kGold.set(c.text, c.value), c.change);
}

// The value is limited first, and its text is then compared with the shown one as text, not as a
// number. So -1 over "0" becomes 0 and changes nothing, while 7 over "007" gives "7". The old text
// need not be valid, as "abc" shows.
INSTANTIATE_TEST_SUITE_P(Values, Set,
                         ::testing::Values(SetCase {"plain", "0", 1000, "1000"},
                                           SetCase {"same_text_changes_nothing", "1000", 1000, std::nullopt},
                                           SetCase {"same_number_other_text_is_rewritten", "007", 7, "7"},
                                           SetCase {"above_max", "0", 70000, "65535"},
                                           SetCase {"below_min", "5", -1, "0"},
                                           SetCase {"below_min_already_shown", "0", -1, std::nullopt},
                                           SetCase {"replaces_invalid_text", "abc", 5, "5"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A minimum equal to the maximum switches the limits off instead of pinning the field to one
// number: with 0 and 0, both 70000 and -3 go through.
TEST(Set, EqualBoundsDoNotLimit)
{
    constexpr SpinRules unlimited {0, 0, 1, false};
    EXPECT_EQ(unlimited.set("0", 70000), "70000");
    EXPECT_EQ(unlimited.set("0", -3), "-3");
}

struct StepCase {
    const char* name;
    const char* text;
    int direction;
    const char* shown;
};

class Step : public ::testing::TestWithParam<StepCase> {};

TEST_P(Step, ReadsAddsTheIncrementAndLimits)
{
    const auto& c = GetParam();
    const auto stepped = kGold.step(c.text, c.direction);
    EXPECT_FALSE(stepped.beep);
    EXPECT_EQ(after(c.text, stepped.text), c.shown);
    // One side is made a std::string so that the characters are compared; two plain char pointers
    // would compare addresses.
    if (std::string(c.text) == c.shown) {
        EXPECT_FALSE(stepped.text) << "an unchanged text is not written again";
    }
}

// The text is read unlimited, the increment added and the sum limited last. So "100000" going down
// gives 99000 and lands on 65535; limiting before the step would give 64535. "-5000" going up
// gives -4000 and lands on 0. An invalid text counts as 0, so "abc" goes up to 1000. In the last
// two cases the sum leaves the 32-bit range before it is limited.
INSTANTIATE_TEST_SUITE_P(Steps, Step,
                         ::testing::Values(StepCase {"up_from_zero", "0", +1, "1000"},
                                           StepCase {"down_to_zero", "1000", -1, "0"},
                                           StepCase {"up_within_a_thousand_of_max", "64900", +1, "65535"},
                                           StepCase {"up_at_max_stays", "65535", +1, "65535"},
                                           StepCase {"down_below_a_thousand", "999", -1, "0"},
                                           StepCase {"down_at_zero_stays", "0", -1, "0"},
                                           StepCase {"leading_zeros_are_read", "007", +1, "1007"},
                                           StepCase {"hex_is_read", "$10", +1, "1016"},
                                           StepCase {"from_far_above_lands_on_max", "100000", -1, "65535"},
                                           StepCase {"from_negative_lands_on_min", "-5000", +1, "0"},
                                           StepCase {"invalid_steps_from_the_minimum", "abc", +1, "1000"},
                                           StepCase {"invalid_down_is_the_minimum", "abc", -1, "0"},
                                           StepCase {"int_max_does_not_wrap", "2147483647", +1, "65535"},
                                           StepCase {"int_min_does_not_wrap", "-2147483648", -1, "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Read-only outranks the other rules: "abc" is not reset and "70000" is not limited, whichever way
// the step goes.
TEST(Step, ReadOnlyOnlyBeeps)
{
    SpinRules readOnly = kGold;
    readOnly.readOnly = true;
    for (const char* text : {"0", "abc", "70000"}) {
        for (const int direction : {+1, -1}) {
            const auto stepped = readOnly.step(text, direction);
            EXPECT_TRUE(stepped.beep) << text;
            EXPECT_FALSE(stepped.text) << text << ": the text stays, even an invalid one";
        }
    }
}

// With the bounds off, the 32-bit range is still a limit: the first sum would be 4294967294 and
// stays at 2147483647.
TEST(Step, TheLargestIncrementsDoNotWrap)
{
    constexpr SpinRules unlimited {0, 0, std::numeric_limits<std::int32_t>::max(), false};
    EXPECT_EQ(after("2147483647", unlimited.step("2147483647", +1).text), "2147483647");
    // A step down subtracts the increment, here adding 2147483648, which has no signed 32-bit
    // form. The result, -1 + 2147483648 = 2147483647, fits exactly, so the sum needs a wider type
    // on the way.
    constexpr SpinRules fromMin {0, 0, std::numeric_limits<std::int32_t>::min(), false};
    EXPECT_EQ(after("-1", fromMin.step("-1", -1).text), "2147483647");
}

struct LeaveCase {
    const char* name;
    const char* typed;
    const char* shown;
};

class Leave : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(Leave, LimitsOrResetsAndOtherwiseKeepsTheTextAsTyped)
{
    const auto& c = GetParam();
    const auto change = kGold.leave(c.typed);
    EXPECT_EQ(after(c.typed, change), c.shown);
    if (std::string(c.typed) == c.shown) {
        EXPECT_FALSE(change);
    }
}

// A valid text within the bounds stays as typed, where set() would turn "007" into "7".
// "$FFFFFFFF" ends at 0 and not at 65535, so it must not be taken for a large positive number.
INSTANTIATE_TEST_SUITE_P(Texts, Leave,
                         ::testing::Values(LeaveCase {"above_max", "70000", "65535"}, LeaveCase {"negative", "-5", "0"},
                                           LeaveCase {"not_a_number", "12a", "0"}, LeaveCase {"empty", "", "0"},
                                           LeaveCase {"leading_zeros_stay", "007", "007"},
                                           LeaveCase {"hex_stays", "$10", "$10"},
                                           LeaveCase {"leading_spaces_stay", "  12", "  12"},
                                           LeaveCase {"huge_hex_is_negative", "$FFFFFFFF", "0"},
                                           LeaveCase {"max_stays", "65535", "65535"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeyCase {
    const char* name;
    char32_t c;
    TypedKey verdict;
};

class Typed : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Typed, DigitsSignsAndEditingKeysPassEverythingElseBeeps)
{
    EXPECT_EQ(typedKey(GetParam().c), GetParam().verdict);
}

// The key filter is narrower than reading: $ is refused as a key although "$10" reads as 16.
// Editing keys arrive as control characters, such as 0x16 for Ctrl+V, and have to pass. Digits of
// other scripts are refused, so a general Unicode test for digits would not do.
INSTANTIATE_TEST_SUITE_P(
    Keys, Typed,
    ::testing::Values(
        KeyCase {"zero", U'0', TypedKey::Edit}, KeyCase {"nine", U'9', TypedKey::Edit},
        KeyCase {"plus", U'+', TypedKey::Edit}, KeyCase {"minus", U'-', TypedKey::Edit},
        KeyCase {"backspace", 0x08, TypedKey::Edit}, KeyCase {"ctrl_v", 0x16, TypedKey::Edit},
        KeyCase {"ctrl_a", 0x01, TypedKey::Edit}, KeyCase {"delete_character", 0x7F, TypedKey::Edit},
        KeyCase {"letter", U'a', TypedKey::Refuse}, KeyCase {"capital_x", U'X', TypedKey::Refuse},
        KeyCase {"dollar", U'$', TypedKey::Refuse}, KeyCase {"space", U' ', TypedKey::Refuse},
        KeyCase {"full_stop", U'.', TypedKey::Refuse}, KeyCase {"comma", U',', TypedKey::Refuse},
        KeyCase {"tilde", U'~', TypedKey::Refuse}, KeyCase {"arabic_indic_three", U'\u0663', TypedKey::Refuse},
        KeyCase {"persian_five", U'\u06F5', TypedKey::Refuse}, KeyCase {"devanagari_one", U'\u0967', TypedKey::Refuse},
        KeyCase {"fullwidth_seven", U'\uFF17', TypedKey::Refuse},
        KeyCase {"minus_sign_u2212", U'\u2212', TypedKey::Refuse},
        KeyCase {"no_break_space", U'\u00A0', TypedKey::Refuse},
        KeyCase {"zero_width_space", U'\u200B', TypedKey::Refuse}, KeyCase {"emoji", U'\U0001F4B0', TypedKey::Refuse}),
    [](const auto& info) { return std::string(info.param.name); });

struct SizeCase {
    const char* name;
    int textHeight;
    int arrowWidth;
    int neededHeight;
};

class Sizes : public ::testing::TestWithParam<SizeCase> {};

// The arrows scale with the measured text height as every other size of
// the form does: 15 pixels at the design's 13.
TEST_P(Sizes, FollowTheTextHeight)
{
    const auto& c = GetParam();
    EXPECT_EQ(arrowWidth(c.textHeight), c.arrowWidth);
    EXPECT_EQ(neededHeight(c.textHeight), c.neededHeight);
}

// The arrow width is 15 * height / 13 rounded to the nearest pixel: 19 gives 21.9 and so 22, 16
// gives 18.46 and so 18. The needed height is the text height plus 9 in each case; that margin
// does not scale.
INSTANTIATE_TEST_SUITE_P(Heights, Sizes,
                         ::testing::Values(SizeCase {"design_96_dpi", 13, 15, 22}, SizeCase {"text_of_14", 14, 16, 23},
                                           SizeCase {"at_120_dpi", 16, 18, 25}, SizeCase {"at_144_dpi", 19, 22, 28},
                                           SizeCase {"at_192_dpi", 26, 30, 35}, SizeCase {"smaller_text", 11, 13, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TriangleCase {
    const char* name;
    int arrowWidth;
    std::vector<int> upRows;  // pixels in each row, top first, pointing up
};

class Triangles : public ::testing::TestWithParam<TriangleCase> {};

// The arrow's triangle: 7 by 4 on a 15-pixel arrow, as the classic arrow
// pictures are, larger on larger arrows, always with a one-pixel tip in the
// middle; pointing down it is the same rows upside down.
TEST_P(Triangles, GrowWithTheArrowAroundAOnePixelTip)
{
    const auto& c = GetParam();
    const ArrowTriangle t = arrowTriangle(c.arrowWidth);
    // A mismatch has to end the test here, since the loop indexes upRows by the triangle's own
    // height and could run past its end.
    ASSERT_EQ(t.height, static_cast<int>(c.upRows.size()));
    EXPECT_EQ(t.width, c.upRows.back());
    for (int row = 0; row < t.height; ++row) {
        const auto up = t.row(row, true);
        // Rows count from the top in both directions, so with four rows the tip is row 0 pointing
        // up and row 3 pointing down.
        const auto down = t.row(t.height - 1 - row, false);
        EXPECT_EQ(up.length, c.upRows[static_cast<std::size_t>(row)]) << "row " << row;
        EXPECT_EQ(up.inset * 2 + up.length, t.width) << "row " << row << " is centred";
        EXPECT_EQ(down.length, up.length);
        EXPECT_EQ(down.inset, up.inset);
    }
}

// Each row is two pixels longer than the one above, so n rows make a width of 2n - 1: four give 7,
// eight give 15. A 4-pixel arrow keeps just the tip.
INSTANTIATE_TEST_SUITE_P(Widths, Triangles,
                         ::testing::Values(TriangleCase {"design_15", 15, {1, 3, 5, 7}},
                                           TriangleCase {"face_inside_a_bevel_13", 13, {1, 3, 5, 7}},
                                           TriangleCase {"at_144_dpi_22", 22, {1, 3, 5, 7, 9, 11}},
                                           TriangleCase {"at_192_dpi_30", 30, {1, 3, 5, 7, 9, 11, 13, 15}},
                                           TriangleCase {"tiny_4", 4, {1}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hoardwright::goldfield
