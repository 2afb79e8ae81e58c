#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The gold amount field's value rules, kept free of any widget so that what
// "Fix" writes can be checked against a table of typed texts.
namespace hoardwright::goldfield {

// Reads a field text as a signed 32-bit integer: optional leading spaces, an
// optional sign, then decimal digits to the end; without a sign also a
// hexadecimal number after "$", "x", "X", "0x" or "0X" of at most eight
// significant digits, taken as the 32-bit pattern. Anything else is invalid.
std::optional<std::int32_t> parseValue(std::string_view text);

// Below the minimum gives the minimum, otherwise above the maximum gives the
// maximum. Equal bounds mean the field is unlimited.
std::int32_t limitValue(std::int32_t value, std::int32_t minValue, std::int32_t maxValue);

// Plain decimal text: no leading zeros, "-" for negatives.
std::string formatValue(std::int32_t value);

// One arrow step from value by delta, limited. Computed without wrapping,
// so a step beyond the 32-bit range lands on the nearer bound instead of
// turning over to the other end.
std::int32_t stepValue(std::int32_t value, std::int64_t delta, std::int32_t minValue, std::int32_t maxValue);

// The leave rule: the text the field shows once the focus has left it, or
// nothing when the typed text stays exactly as it is.
std::optional<std::string> leaveText(std::string_view text, std::int32_t minValue, std::int32_t maxValue);

}  // namespace hoardwright::goldfield
