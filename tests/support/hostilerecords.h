#pragma once

#include <string>

// Launcher records a hostile or broken file could hold, for the tests of
// their readers and of the search that runs them.
namespace hoardwright::testing {

// YAML whose aliases fan out to 10^levels leaves from a few hundred bytes.
inline std::string aliasBomb(int levels, const std::string& leaf)
{
    std::string yml = "a0: &a0 " + leaf + "\n";
    for (int i = 1; i <= levels; ++i) {
        const std::string prev = "*a" + std::to_string(i - 1);
        yml += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
        for (int k = 0; k < 10; ++k)
            yml += (k ? ", " : "") + prev;
        yml += "]\n";
    }
    return yml;
}

}  // namespace hoardwright::testing
