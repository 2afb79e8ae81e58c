#pragma once

#include <algorithm>
#include <string_view>

// Letters of either case, as the game's and the launchers' names compare:
// ASCII only, whatever the locale (std::tolower follows the locale, and a
// Turkish one lowers 'I' to a dotless i).
namespace hoardwright::system {

constexpr char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equalsCaseBlind(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

}  // namespace hoardwright::system
