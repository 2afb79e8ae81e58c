#pragma once

#include "core/savefinder/engine/search.h"
#include "core/savefinder/places/homepaths.h"
#include "core/savefinder/places/placerules.h"
#include "core/savefinder/records/records.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The launchers' records read within their budget, and what each names
// taken as a place. Compiled for both systems: the Linux home's places are
// searched by both programs, and Steam's records are read on both.
namespace hoardwright::savefinder {

// What one launcher record names, given its bytes, read within its budget:
// it stops when the search does. A reader that fails (a parser's
// exception, memory that ran out) loses only this record, never the places
// its source has found.
Records parseRecords(Discovery& d, std::string bytes, Reader read, RecordCaps caps = {});

// What one launcher record file names, read whole within caps.bytes: it
// fails as its reader does, alone.
Records readRecords(Discovery& d, const std::string& path, Reader read, RecordCaps caps = {});
inline Records readRecords(Discovery& d, const std::string& path, Reader read, std::uint64_t bytes)
{
    RecordCaps caps;
    caps.bytes = bytes;
    return readRecords(d, path, read, caps);
}

// Whom the places a launcher's records name belong to, and where their
// paths start: "~/" below the home (none for Steam's, read on either
// system); a relative path names nothing, but for a launcher whose records
// name prefixes below its folder of prefixes (Bottles' library).
struct RecordPlaces {
    Home home = {};
    Owner owner = {};
    // The folder of prefixes a relative path is below: the launcher's
    // own, or the last one a record chose; empty where none is.
    std::string prefixesFolder = {};
    bool relativeBelowPrefixes = false;
    bool nestedPrefixes = false;
    std::vector<std::string_view> skip = {};

    std::vector<std::string> skipInGames() const { return {skip.begin(), skip.end()}; }
};

// Each record as the place it is: a prefix, a game's folder, the folder
// beside a game's program, a folder of prefixes or of games. Each is
// queued as a source of its own (it may be on any disk), and once however
// many records name it. A folder of prefixes becomes the one later
// relative paths are below, where they are.
void addRecords(Discovery& d, RecordPlaces& places, const Records& records);

}  // namespace hoardwright::savefinder
