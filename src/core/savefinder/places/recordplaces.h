#pragma once

#include "core/savefinder/engine/search.h"
#include "core/savefinder/places/homepaths.h"
#include "core/savefinder/records/jsonrecords.h"
#include "core/savefinder/records/records.h"

#include <string>
#include <string_view>
#include <utility>

// The launchers' records read within their budget, and what each names
// taken as a place of the Linux home. Compiled for both systems, as the
// Linux home's places are.
namespace hoardwright::savefinder {

// What one launcher record names, read within its budget: it stops when
// the search does. A reader that fails (a parser's exception, memory that
// ran out) loses only this record, never the places its source has found.
template <class Read>
auto guardedRecord(Discovery& d, Read read) -> decltype(read(std::declval<RecordBudget&>()))
{
    try {
        RecordBudget budget([&d] { return d.stopping(); });
        return read(budget);
    } catch (...) {
        return {};
    }
}

// What one launcher record names, given its bytes.
template <class Parse>
auto parseRecords(Discovery& d, std::string_view bytes, Parse parse)
{
    return guardedRecord(d, [&](RecordBudget& budget) { return parse(bytes, budget); });
}

// What one launcher record file names: its reading fails as its reader
// does, alone.
template <class Parse>
auto readRecords(Discovery& d, const std::string& path, Parse parse)
{
    return guardedRecord(d, [&](RecordBudget& budget) { return parse(d.lister().readSettings(path), budget); });
}

// Reads one key's string values, wherever they sit in a JSON record.
inline auto jsonKey(std::string key)
{
    return
        [key = std::move(key)](std::string_view text, RecordBudget& budget) { return jsonStrings(text, key, budget); };
}

// Each record as the place it is: a prefix, a game's folder, or the folder
// beside a game's program.
void addRecords(Discovery& d, const Home& h, const Records& records, const std::string& launcher, int rank);

}  // namespace hoardwright::savefinder
