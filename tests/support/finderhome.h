#pragma once

// A home folder for the save search's tests, built by the test from a list
// of what it holds (saves, files, folders, links) and removed after it, and
// what the search found in it as the test tables write it. Linux only: the
// files' times are set with utimensat.

#include "core/savefinder/engine/search.h"
#include "core/savefinder/places/linuxhome.h"
#include "scratchdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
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

// One thing a throwaway home holds. Paths are below the home; in link
// targets and texts "$HOME" stands for the home.
struct HomeItem {
    enum Kind { file, folder, link, text, hardLinks, made } kind;
    std::string path;
    std::string arg = {};   // link target or file text
    int time = 0;           // a file's age order: larger is newer
    std::size_t count = 0;  // a file's size; how many hard links
    // For a file another library writes (a database): makes it at the
    // full path, given the home.
    std::function<void(const std::string& at, const std::string& home)> make = {};
};

// A save as the game writes it (the gold field at 652 and more after it).
inline HomeItem Save(std::string path, int time)
{
    return {HomeItem::file, std::move(path), {}, time, 700};
}
// Any other file, of the given size.
inline HomeItem File(std::string path, int time, std::size_t size)
{
    return {HomeItem::file, std::move(path), {}, time, size};
}
inline HomeItem Folder(std::string path)
{
    return {HomeItem::folder, std::move(path)};
}
inline HomeItem Link(std::string path, std::string target)
{
    return {HomeItem::link, std::move(path), std::move(target)};
}
inline HomeItem Text(std::string path, std::string text)
{
    return {HomeItem::text, std::move(path), std::move(text)};
}
// More names for the file at path: path.1, path.2 ... in its folder.
inline HomeItem HardLinks(std::string path, int count)
{
    return {HomeItem::hardLinks, std::move(path), {}, 0, static_cast<std::size_t>(count)};
}
inline HomeItem Made(std::string path, std::function<void(const std::string& at, const std::string& home)> make)
{
    return {HomeItem::made, std::move(path), {}, 0, 0, std::move(make)};
}

// Builds the items below root, each item's folders first.
inline void buildTree(const std::string& root, const std::vector<HomeItem>& items)
{
    namespace fs = std::filesystem;
    for (const HomeItem& item : items) {
        const fs::path at = root + "/" + item.path;
        fs::create_directories(item.kind == HomeItem::folder ? at : at.parent_path());
        switch (item.kind) {
        case HomeItem::file: {
            std::ofstream(at, std::ios::binary) << std::string(item.count, '\x5a');
            // Whole seconds from a fixed day, so the order is the table's.
            const struct timespec times[2] = {{1'700'000'000 + item.time, 0}, {1'700'000'000 + item.time, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, at.c_str(), times, 0), 0) << at;
            break;
        }
        case HomeItem::folder:
            break;
        case HomeItem::link:
            fs::create_symlink(withHome(item.arg, root), at);
            break;
        case HomeItem::text:
            std::ofstream(at, std::ios::binary) << withHome(item.arg, root);
            break;
        case HomeItem::hardLinks:
            for (std::size_t i = 1; i <= item.count; ++i)
                fs::create_hard_link(at, at.string() + "." + std::to_string(i) + at.extension().string());
            break;
        case HomeItem::made:
            item.make(at.string(), root);
            break;
        }
    }
}

class FinderHome {
public:
    FinderHome()
        : home_(std::filesystem::canonical(scratch_.path()).string())
    {}

    const std::string& path() const { return home_; }
    std::string operator/(const std::string& rel) const { return home_ + "/" + rel; }

    void build(const std::vector<HomeItem>& items) const { buildTree(home_, items); }

    // A wide tree of empty files: folders of the given number of files,
    // as a big game's data or a prefix's system folder. Returns how many
    // entries it made.
    std::size_t bulk(const std::string& rel, int folders, int files) const
    {
        for (int d = 0; d < folders; ++d) {
            const std::string dir = *this / (rel + "/data" + std::to_string(d));
            std::filesystem::create_directories(dir);
            for (int f = 0; f < files; ++f)
                ::close(::open((dir + "/asset" + std::to_string(f) + ".bin").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC,
                               0644));
        }
        return static_cast<std::size_t>(folders) * static_cast<std::size_t>(files + 1);
    }

    // The search's environment in this home; "$HOME" in the values stands
    // for it.
    savefinder::Environment environment(const std::string& winePrefix = {}, const std::string& dataHome = {},
                                        const std::string& configHome = {}) const
    {
        return {home_, withHome(winePrefix, home_), withHome(dataHome, home_), withHome(configHome, home_)};
    }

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
