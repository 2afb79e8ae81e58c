#pragma once

// The field's reading rule written a second time, as plainly and slowly as
// possible, straight from its wording: the fuzzer holds the real parser to
// it.

#include <cstdint>
#include <optional>
#include <regex>
#include <string>

namespace hoardwright::fuzzing {

inline std::optional<std::int32_t> modelParse(const std::string& text)
{
    static const std::regex decimal("^ *([+-]?)([0-9]+)$");
    static const std::regex hex("^ *(\\$|x|X|0x|0X)([0-9a-fA-F]+)$");
    std::smatch m;
    if (std::regex_match(text, m, decimal)) {
        std::string digits = m[2].str();
        digits.erase(0, digits.find_first_not_of('0'));
        if (digits.size() > 10)
            return std::nullopt;
        long long magnitude = digits.empty() ? 0 : std::stoll(digits);
        const long long value = m[1].str() == "-" ? -magnitude : magnitude;
        if (value < -2147483648LL || value > 2147483647LL)
            return std::nullopt;
        return static_cast<std::int32_t>(value);
    }
    if (std::regex_match(text, m, hex)) {
        std::string digits = m[2].str();
        digits.erase(0, digits.find_first_not_of('0'));
        if (digits.size() > 8)
            return std::nullopt;
        const unsigned long bits = digits.empty() ? 0 : std::stoul(digits, nullptr, 16);
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    }
    return std::nullopt;
}

}  // namespace hoardwright::fuzzing
