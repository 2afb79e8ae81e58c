/*
 * Turns typed text into a 32-bit number and back, keeping no state. parseValue skips the spaces
 * and lets the first characters choose between two digit readers, which answer nullopt for a bad
 * text. Bounds are applied apart from parsing, in limitValue, which stepValue and leaveText both
 * end in.
 */
#include "goldvalue.h"

#include <algorithm>
#include <limits>

namespace hoardwright::goldfield {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::int32_t> parseHex(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    std::uint32_t bits = 0;
    int significant = 0;
    for (const char c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        // Leading zeros do not count, so "$0000000012" still reads as 18. A ninth significant
        // digit is refused before the shift could push the top bits out.
        if (significant > 0 || d != 0)
            ++significant;
        if (significant > 8)
            return std::nullopt;
        bits = (bits << 4) | static_cast<std::uint32_t>(d);
    }
    return static_cast<std::int32_t>(bits);
}

std::optional<std::int32_t> parseDecimal(std::string_view digits, bool negative)
{
    if (digits.empty())
        return std::nullopt;
    // The magnitude may reach 2^31 for the most negative number.
    const std::int64_t limit = negative ? std::int64_t {1} << 31 : (std::int64_t {1} << 31) - 1;
    std::int64_t magnitude = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Checked after every digit, so the magnitude is at most 2^31 before the next
        // multiplication and cannot overflow 64 bits, however long the text.
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace

std::optional<std::int32_t> parseValue(std::string_view text)
{
    const auto start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(start);

    // A sign leads straight to decimal, so "-$10" is invalid, and so is "-" alone, which leaves no
    // digits.
    if (text.front() == '+' || text.front() == '-')
        return parseDecimal(text.substr(1), text.front() == '-');
    if (text.front() == '$' || text.front() == 'x' || text.front() == 'X')
        return parseHex(text.substr(1));
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return parseHex(text.substr(2));
    return parseDecimal(text, false);
}

std::int32_t limitValue(std::int32_t value, std::int32_t minValue, std::int32_t maxValue)
{
    // Must come before the comparisons: with both bounds 0 they would turn every value into 0.
    if (minValue == maxValue)
        return value;
    if (value < minValue)
        return minValue;
    if (value > maxValue)
        return maxValue;
    return value;
}

std::string formatValue(std::int32_t value)
{
    return std::to_string(value);
}

std::int32_t stepValue(std::int32_t value, std::int64_t delta, std::int32_t minValue, std::int32_t maxValue)
{
    const std::int64_t wide = value + delta;
    // Clamped before the cast: 2147483647 + 1 comes back as 2147483647, even when equal bounds
    // make limitValue pass everything.
    const auto clamped = std::clamp<std::int64_t>(wide, std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max());
    return limitValue(static_cast<std::int32_t>(clamped), minValue, maxValue);
}

std::optional<std::string> leaveText(std::string_view text, std::int32_t minValue, std::int32_t maxValue)
{
    const auto value = parseValue(text);
    if (!value)
        return formatValue(minValue);
    const std::int32_t limited = limitValue(*value, minValue, maxValue);
    // Numbers are compared, not texts, so "007" or "$10" within the bounds stays as typed.
    if (limited != *value)
        return formatValue(limited);
    return std::nullopt;
}

}  // namespace hoardwright::goldfield
