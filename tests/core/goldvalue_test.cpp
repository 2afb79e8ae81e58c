/*
 * Checks the gold field's rules from typed text to shown text: parseValue reads it, limitValue and
 * stepValue keep a number within bounds, leaveText settles what stands once the field is left, and
 * formatValue writes a number out. All but the last are driven by tables: a struct holds the input
 * and expected result, and one parameterized body runs every row. The cases share no state, so
 * they can run in any order.
 */
#include "core/goldfield/goldvalue.h"

#include <gtest/gtest.h>

#include <limits>

namespace hoardwright::goldfield {
namespace {

// An empty value means the text must be refused, which is not the same as 0: "-0" reads as 0, "-"
// as nothing.
struct ParseCase {
    const char* name;
    const char* text;
    std::optional<std::int32_t> value;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in ParseCase's namespace.
// The quotes make empty text and outer spaces visible in a failure.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class ParseValue : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseValue, ReadsTheTextByTheFieldsRules)
{
    EXPECT_EQ(parseValue(GetParam().text), GetParam().value);
}

constexpr auto kInvalid = std::nullopt;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Decimal text must fit a signed 32-bit integer, while hexadecimal gives the 32 bits themselves:
// $FFFFFFFF is -1 and $80000000 is kMin. Leading zeros do not count towards the length, so
// $000000000001 is 1, but $100000000 has nine significant digits and is refused. The case names
// become parts of test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseValue,
    ::testing::Values(
        // Decimal
        ParseCase {"zero", "0", 0}, ParseCase {"plain", "1000", 1000}, ParseCase {"field_max", "65535", 65535},
        ParseCase {"leading_zeros", "007", 7}, ParseCase {"many_leading_zeros", "000000000000000000001", 1},
        ParseCase {"plus_sign", "+42", 42}, ParseCase {"minus_sign", "-5", -5}, ParseCase {"minus_zero", "-0", 0},
        ParseCase {"leading_spaces", "   12", 12}, ParseCase {"spaces_then_sign", "  -3", -3},
        ParseCase {"int_max", "2147483647", kMax}, ParseCase {"int_min", "-2147483648", kMin},
        ParseCase {"above_int_max", "2147483648", kInvalid}, ParseCase {"below_int_min", "-2147483649", kInvalid},
        ParseCase {"huge", "99999999999999999999", kInvalid},
        // Hexadecimal, only without a sign
        ParseCase {"dollar", "$10", 16}, ParseCase {"small_x", "x1F", 31}, ParseCase {"capital_x", "XfF", 255},
        ParseCase {"zero_x", "0x10", 16}, ParseCase {"zero_capital_x", "0XABCD", 0xABCD},
        ParseCase {"spaces_then_dollar", "  $A", 10}, ParseCase {"eight_digits", "$7FFFFFFF", kMax},
        ParseCase {"all_ones_is_minus_one", "$FFFFFFFF", -1}, ParseCase {"high_bit", "$80000000", kMin},
        ParseCase {"leading_zeros_do_not_count", "$000000000001", 1},
        ParseCase {"nine_significant_digits", "$100000000", kInvalid}, ParseCase {"minus_dollar", "-$1", kInvalid},
        ParseCase {"plus_zero_x", "+0x10", kInvalid}, ParseCase {"dollar_alone", "$", kInvalid},
        ParseCase {"zero_x_alone", "0x", kInvalid}, ParseCase {"not_a_hex_digit", "$G", kInvalid},
        ParseCase {"two_prefixes", "$0x1", kInvalid}, ParseCase {"leading_zero_before_x", "00x1", kInvalid},
        // Everything else
        ParseCase {"empty", "", kInvalid}, ParseCase {"spaces_only", "   ", kInvalid},
        ParseCase {"sign_alone", "-", kInvalid}, ParseCase {"plus_alone", "+", kInvalid},
        ParseCase {"two_signs", "--1", kInvalid}, ParseCase {"space_after_sign", "- 1", kInvalid},
        ParseCase {"trailing_space", "12 ", kInvalid}, ParseCase {"decimal_point", "1.5", kInvalid},
        ParseCase {"decimal_comma", "1,5", kInvalid}, ParseCase {"letters", "abc", kInvalid},
        ParseCase {"digits_then_letter", "12a", kInvalid}, ParseCase {"tab_before_digit", "\t5", kInvalid},
        ParseCase {"exponent", "1e3", kInvalid}, ParseCase {"non_ascii_digit", "\xd9\xa3", kInvalid}),
    [](const auto& info) { return std::string(info.param.name); });

struct LimitCase {
    const char* name;
    std::int32_t value, minValue, maxValue, limited;
};

class LimitValue : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LimitValue, KeepsTheNumberWithinTheBounds)
{
    const auto& c = GetParam();
    EXPECT_EQ(limitValue(c.value, c.minValue, c.maxValue), c.limited);
}

// Equal bounds mean no limit, so 70000 with 0 and 0 stays 70000. With inverted bounds the minimum
// decides: -1 with 10 and 5 gives 10. std::clamp is no drop-in replacement, as its behaviour is
// undefined for inverted bounds.
INSTANTIATE_TEST_SUITE_P(Numbers, LimitValue,
                         ::testing::Values(LimitCase {"inside", 7, 0, 65535, 7},
                                           LimitCase {"at_max", 65535, 0, 65535, 65535},
                                           LimitCase {"above_max", 70000, 0, 65535, 65535},
                                           LimitCase {"below_min", -5, 0, 65535, 0},
                                           LimitCase {"int_min", kMin, 0, 65535, 0},
                                           LimitCase {"equal_bounds_do_not_limit", 70000, 0, 0, 70000},
                                           LimitCase {"min_wins_over_inverted_max", -1, 10, 5, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StepCase {
    const char* name;
    std::int32_t value;
    std::int64_t delta;
    std::int32_t stepped;
};

class StepValue : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepValue, StepsAndLimits)
{
    const auto& c = GetParam();
    EXPECT_EQ(stepValue(c.value, c.delta, 0, 65535), c.stepped);
}

// The step comes before the limit: 100000 - 1000 = 99000 is cut to 65535, where limiting first
// would give 64535. The last two rows leave the 32-bit range, so the sum needs a wider type:
// signed overflow is undefined behaviour.
INSTANTIATE_TEST_SUITE_P(Steps, StepValue,
                         ::testing::Values(StepCase {"up_from_zero", 0, 1000, 1000},
                                           StepCase {"up_near_max", 64900, 1000, 65535},
                                           StepCase {"up_at_max", 65535, 1000, 65535},
                                           StepCase {"down_below_thousand", 999, -1000, 0},
                                           StepCase {"down_from_far_above", 100000, -1000, 65535},
                                           StepCase {"up_past_int_max_does_not_wrap", kMax, 1000, 65535},
                                           StepCase {"down_past_int_min_does_not_wrap", kMin, -1000, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LeaveCase {
    const char* name;
    const char* typed;
    const char* shown;
};

class LeaveText : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(LeaveText, ShowsWhatTheFieldShowsAfterLeaving)
{
    const auto& c = GetParam();
    const auto changed = leaveText(c.typed, 0, 65535);
    // An empty result means the typed text stays. Because of the fallback, a row that stays passes
    // both for an empty result and for the same text handed back.
    EXPECT_EQ(changed.value_or(c.typed), c.shown);
}

// A number within the bounds keeps its spelling, so "007" does not turn into "7". $FFFFFFFF reads
// as -1 and therefore ends at 0, not at 65535.
INSTANTIATE_TEST_SUITE_P(
    Texts, LeaveText,
    ::testing::Values(LeaveCase {"leading_zeros_stay", "007", "007"}, LeaveCase {"hex_stays", "$10", "$10"},
                      LeaveCase {"leading_space_stays", " 5", " 5"}, LeaveCase {"above_max", "70000", "65535"},
                      LeaveCase {"negative", "-5", "0"}, LeaveCase {"minus_one_in_hex", "$FFFFFFFF", "0"},
                      LeaveCase {"invalid_becomes_zero", "12a", "0"}, LeaveCase {"empty_becomes_zero", "", "0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatValue, PlainDecimal)
{
    EXPECT_EQ(formatValue(0), "0");
    EXPECT_EQ(formatValue(65535), "65535");
    EXPECT_EQ(formatValue(-12), "-12");
    // The lowest integer has no positive counterpart in 32 bits, so a formatter that negates first
    // would overflow here.
    EXPECT_EQ(formatValue(kMin), "-2147483648");
}

}  // namespace
}  // namespace hoardwright::goldfield
