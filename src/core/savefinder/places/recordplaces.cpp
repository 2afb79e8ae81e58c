#include "core/savefinder/places/recordplaces.h"

#include "core/savefinder/places/placerules.h"

namespace hoardwright::savefinder {

void addRecords(Discovery& d, const Home& h, const Records& records, const std::string& launcher, int rank)
{
    for (const Record& r : records) {
        // Steam's records are absolute (no home to expand "~" against).
        const std::string path = r.kind == Record::program ? programFolder(r.path) : r.path;
        // Many files may name one place (hard links, copies): it is queued once.
        if (path.empty() || !d.claim("record " + std::to_string(r.kind) + ' ' + launcher + ' ' + path))
            continue;
        if (r.kind == Record::prefix)
            addNamedPrefix(d, h, path, launcher, rank);
        else
            addGame(d, h.home.empty() ? path : h.expand(path), launcher, rank);
    }
}

}  // namespace hoardwright::savefinder
