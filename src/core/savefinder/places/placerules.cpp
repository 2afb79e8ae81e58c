#include "core/savefinder/places/placerules.h"

#include "core/savefinder/saverule.h"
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
            if (!isPrefixSystemFolder(inner))
                addPrefix(d, joinLinuxPath(prefix, inner), launcher + " (" + inner + ")", rank);
        }
    }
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
    d.addSource(
        {"game " + dir, [=](Discovery& d) {
             // Labels show the game's own folder's name.
             if (const auto folder = d.lister().resolve(dir))
                 d.addPlace({*folder, system::parentOf(*folder, d.lister().separator()), launcher, {}, true, rank});
         }});
}

}  // namespace hoardwright::savefinder
