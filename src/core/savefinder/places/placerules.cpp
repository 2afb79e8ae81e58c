/*
 * Turns launchers' folders into places for a Discovery to search. Folders pass through the
 * lister's resolve first, so a place is known by its resolved path and a missing folder adds
 * nothing. addPrefixesIn hands each sub-folder to addPrefix, while addGame only registers a source
 * that does its work when run.
 */
#include "core/savefinder/places/placerules.h"

#include "core/savefinder/saverule.h"
#include "core/system/paths.h"

#include <algorithm>

namespace hoardwright::savefinder {

using system::isAbsoluteLinuxPath;
using system::joinLinuxPath;

// An unreadable folder gives no names. Sorting makes the order the same whatever order the file
// system lists in.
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

void addPrefix(Discovery& d, const std::string& path, const Owner& owner)
{
    const auto prefix = d.lister().resolve(path);
    // The key joins rank and resolved path, as in "2:/home/a/.wine": two links to one prefix give
    // one key, two ranks give two.
    if (!prefix || !d.claim(std::to_string(owner.rank) + ':' + *prefix))
        return;
    const std::string driveC = joinLinuxPath(*prefix, "drive_c");
    d.addPlace(owner.place(driveC, driveC, {"windows"}, false));
}

void addPrefixesIn(Discovery& d, const std::string& dir, const Owner& owner, bool nested)
{
    const auto folder = d.lister().resolve(dir);
    if (!folder)
        return;
    for (const std::string& name : childFolders(d.lister(), *folder)) {
        if (d.stopping())
            return;
        const std::string prefix = joinLinuxPath(*folder, name);
        addPrefix(d, prefix, owner.named(name));
        if (!nested)
            continue;
        for (const std::string& inner : childFolders(d.lister(), prefix)) {
            if (!isPrefixSystemFolder(inner))
                addPrefix(d, joinLinuxPath(prefix, inner), owner.named(inner));
        }
    }
}

void addGamesFolder(Discovery& d, const std::string& dir, const Owner& owner, std::vector<std::string> skip)
{
    if (const auto folder = d.lister().resolve(dir))
        d.addPlace(owner.place(*folder, *folder, std::move(skip), false));
}

void addGame(Discovery& d, const std::string& dir, const Owner& owner)
{
    if (!system::isAbsolutePath(dir))
        return;
    // The source may run after this call has returned, so [=] copies dir and owner.
    d.addSource({"game " + dir, [=](Discovery& d) {
                     // Labels show the game's own folder's name.
                     if (const auto folder = d.lister().resolve(dir))
                         d.addPlace(owner.place(*folder, system::parentOf(*folder, d.lister().separator()), {}, true));
                 }});
}

}  // namespace hoardwright::savefinder
