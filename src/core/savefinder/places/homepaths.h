#pragma once

#include <string>

// Paths in the Linux home as its places name them: Linux paths, in both
// programs (the Windows one searches them under Wine).
namespace hoardwright::savefinder {

std::string baseName(const std::string& path);
std::string parentOf(const std::string& path);
bool isAbsolute(const std::string& path);

// Where the sources of one home look.
struct Home {
    std::string home;
    std::string winePrefix;
    std::string dataHome;
    std::string configHome;

    std::string expand(const std::string& path) const;
};

}  // namespace hoardwright::savefinder
