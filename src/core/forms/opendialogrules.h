#pragma once

#include "core/savefinder/engine/search.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What the open-file dialog offers, decided once for both faces: the file
// types its filter text names, and where it starts and which save folders
// it lists beside its files. Texts are UTF-8; each face converts them to its
// toolkit's text and applies the result.
namespace hoardwright::forms {

// One entry of the dialog's list of file types: what it shows, and the
// patterns it offers as written ("*.sav;*.bak").
struct FilterPair {
    std::string description;
    std::string patterns;
    friend bool operator==(const FilterPair&, const FilterPair&) = default;
};

// The filter text "Description|patterns|Description|patterns" taken two
// parts at a time, the parts being the text between bars. A description
// left without patterns at the end is dropped; an empty part is kept as it
// is (an entry with no description, or with no patterns).
std::vector<FilterPair> filterPairs(std::string_view filter);

// One pair's patterns one by one, for a toolkit that lists them its own
// way: cut at ";", each trimmed of ASCII white space, blank ones left out.
std::vector<std::string> filterPatterns(std::string_view patterns);

// Where the dialog opens while no file has been chosen, and the save
// folders it lists beside its files, newest first.
struct DialogPlaces {
    std::string startFolder;  // empty: wherever the toolkit would open
    std::vector<savefinder::SaveFolder> places;
};

// What a search's folders (newest first) give the dialog: the newest
// kSidebarPlaces folders that the face can name (an empty folder never),
// and the first of them to start in. A folder whose name does not survive
// the face's conversion to its toolkit's text would open somewhere else,
// so it is passed over and the next one taken.
DialogPlaces dialogPlaces(const std::vector<savefinder::SaveFolder>& folders,
                          const std::function<bool(const std::string& folder)>& nameable);

}  // namespace hoardwright::forms
