#pragma once

// A home folder for the save search's tests, built by the test and removed
// after it, and what the search found in it as the test tables write it.

#include "core/savefinder/engine/search.h"
#include "scratchdir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace hoardwright::testing {

// The table's text with "$HOME" standing for the home folder.
inline std::string withHome(std::string s, const std::string& home)
{
    for (std::size_t at; (at = s.find("$HOME")) != std::string::npos;)
        s.replace(at, 5, home);
    return s;
}

class FinderHome {
public:
    FinderHome()
        : home_(std::filesystem::canonical(scratch_.path()).string())
    {}

    const std::string& path() const { return home_; }
    std::string operator/(const std::string& rel) const { return home_ + "/" + rel; }

    // Each folder found, below the home, with its label.
    std::vector<std::string> shown(const savefinder::Snapshot& found) const
    {
        std::vector<std::string> out;
        for (const savefinder::SaveFolder& f : found.folders) {
            std::string folder = f.folder;
            if (folder.rfind(home_ + "/", 0) == 0)
                folder = folder.substr(home_.size() + 1);
            out.push_back(folder + " = " + f.label);
        }
        return out;
    }

protected:
    ScratchDir scratch_;
    std::string home_;
};

}  // namespace hoardwright::testing
