/*
 * Turns records into places for the search. readRecords reads a file and hands its bytes to
 * parseRecords, which runs the given reader under a budget; addRecords then makes each record's
 * path absolute and queues or adds a place for it. The order of records matters, because a
 * prefixes record sets the folder that later relative paths are joined to.
 */
#include "core/savefinder/places/recordplaces.h"

#include "core/savefinder/places/placerules.h"
#include "core/system/paths.h"

namespace hoardwright::savefinder {

namespace {

// A path of a record as a place's path: "~/" below the home, a relative
// one below the folder of prefixes; empty when it names none.
std::string placePath(const RecordPlaces& places, const std::string& path)
{
    if (!places.home.home.empty()) {
        const std::string expanded = places.home.expand(path);
        if (system::isAbsoluteLinuxPath(expanded))
            return expanded;
        // With /srv/wine as the prefixes folder, omen32 becomes /srv/wine/omen32. A leading ~ that
        // expand left in place is refused, since joining it would name a folder literally called
        // that.
        if (!places.relativeBelowPrefixes || places.prefixesFolder.empty() || expanded.rfind('~', 0) == 0)
            return {};
        return system::joinLinuxPath(places.prefixesFolder, expanded);
    }
    return system::isAbsolutePath(path) ? path : std::string();
}

}  // namespace

Records parseRecords(Discovery& d, std::string bytes, Reader read, RecordCaps caps)
{
    // A reader that throws yields an empty list, and the exception stops here rather than reaching
    // the caller.
    try {
        RecordBudget budget([&d] { return d.stopping(); }, caps);
        return read(std::move(bytes), budget);
    } catch (...) {
        return {};
    }
}

Records readRecords(Discovery& d, const std::string& path, Reader read, RecordCaps caps)
{
    try {
        auto file = d.lister().readRecord(path, caps.bytes);
        return file ? parseRecords(d, std::move(file->bytes), read, caps) : Records();
    } catch (...) {
        return {};
    }
}

void addRecords(Discovery& d, RecordPlaces& places, const Records& records)
{
    for (const Record& r : records) {
        const std::string named = r.kind == Record::program ? programFolder(r.path) : r.path;
        if (named.empty())
            continue;
        const std::string path = placePath(places, named);
        // Many files may name one place (hard links, copies): it is queued once.
        if (path.empty() || !d.claim("record " + std::to_string(r.kind) + ' ' + places.owner.label + ' ' + path))
            continue;
        const Owner& owner = places.owner;
        switch (r.kind) {
        case Record::prefix:
            // Capturing owner by copy copies the object behind the reference, so the queued task
            // does not need places to outlive this call.
            d.addSource({"prefix " + path,
                         [=](Discovery& d) { addPrefix(d, path, owner.named(system::lastPart(path, '/'))); }});
            break;
        case Record::prefixes:
            // Stored in the caller's object, so it also applies to later calls given the same
            // places.
            places.prefixesFolder = path;
            d.addSource({"prefixes " + path,
                         [=, nested = places.nestedPrefixes](Discovery& d) { addPrefixesIn(d, path, owner, nested); }});
            break;
        case Record::games:
            d.addSource({"games " + path,
                         [=, skip = places.skipInGames()](Discovery& d) { addGamesFolder(d, path, owner, skip); }});
            break;
        // Added at once rather than queued; for a program, path is already its folder.
        case Record::game:
        case Record::program:
            addGame(d, path, owner);
            break;
        case Record::library:
        case Record::folder:
            break;
        }
    }
}

}  // namespace hoardwright::savefinder
