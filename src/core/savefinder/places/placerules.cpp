#include "core/savefinder/places/placerules.h"

#include "core/system/paths.h"

#include <algorithm>

namespace hoardwright::savefinder {

using system::isAbsoluteLinuxPath;
using system::joinLinuxPath;

std::vector<std::string> childFolders(Lister& lister, const std::string& dir)
{
    FolderId id;
    std::vector<Entry> entries;
    std::vector<std::string> names;
    if (lister.list(dir, id, entries))
        for (const Entry& e : entries)
            if (e.kind == EntryKind::folder)
                names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

void addPrefix(Discovery& d, const std::string& path, const std::string& launcher, int rank)
{
    const auto prefix = d.lister().resolve(path);
    if (!prefix || !d.claim(std::to_string(rank) + ':' + *prefix))
        return;
    const std::string driveC = joinLinuxPath(*prefix, "drive_c");
    d.addPlace({driveC, driveC, launcher, {"windows"}, false, rank});
}

void addPrefixesIn(Discovery& d, const std::string& dir, const std::string& launcher, int rank, bool nested)
{
    const auto folder = d.lister().resolve(dir);
    if (!folder)
        return;
    for (const std::string& name : childFolders(d.lister(), *folder)) {
        if (d.stopping())
            return;
        const std::string prefix = joinLinuxPath(*folder, name);
        addPrefix(d, prefix, launcher + " (" + name + ")", rank);
        if (!nested)
            continue;
        for (const std::string& inner : childFolders(d.lister(), prefix)) {
            if (inner != "drive_c" && inner != "dosdevices")
                addPrefix(d, joinLinuxPath(prefix, inner), launcher + " (" + inner + ")", rank);
        }
    }
}

void addNamedPrefix(Discovery& d, const Home& h, const std::string& path, const std::string& launcher, int rank)
{
    const std::string expanded = h.expand(path);
    if (!isAbsoluteLinuxPath(expanded))
        return;
    d.addSource({"prefix " + expanded,
                 [=](Discovery& d) { addPrefix(d, expanded, launcher + " (" + baseName(expanded) + ")", rank); }});
}

void addGamesFolder(Discovery& d, const std::string& dir, const std::string& launcher, int rank,
                    std::vector<std::string> skip)
{
    if (const auto folder = d.lister().resolve(dir))
        d.addPlace({*folder, *folder, launcher, std::move(skip), false, rank});
}

void addGame(Discovery& d, const std::string& dir, const std::string& launcher, int rank)
{
    if (!system::isAbsolutePath(dir))
        return;
    d.addSource({"game " + dir, [=](Discovery& d) {
                     const auto folder = d.lister().resolve(dir);
                     if (!folder)
                         return;
                     // Labels show the game's own folder's name.
                     const std::size_t cut = folder->find_last_of(d.lister().separator() == '/' ? "/" : "/\\");
                     const std::string parent = cut == std::string::npos || cut == 0 ? folder->substr(0, 1)
                                                : cut == 2 && (*folder)[1] == ':' ? folder->substr(0, 3)
                                                                                  : folder->substr(0, cut);
                     d.addPlace({*folder, parent, launcher, {}, true, rank});
                 }});
}

bool linuxOffLimits(std::string_view folder)
{
    // Compared part by part: "/procedures" is a folder like any other.
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    if (folder.empty() || folder == "/")
        return true;
    for (const std::string_view kernel : {"/proc", "/sys", "/dev"})
        if (folder.substr(0, kernel.size()) == kernel
            && (folder.size() == kernel.size() || folder[kernel.size()] == '/'))
            return true;
    return false;
}

}  // namespace hoardwright::savefinder
