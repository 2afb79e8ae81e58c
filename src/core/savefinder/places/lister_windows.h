#pragma once

#include "core/savefinder/engine/search.h"

#include "core/system/text_windows.h"

#include <memory>
#include <string>
#include <string_view>

// How the search reaches Windows folders: FindFirstFileExW with large
// fetches, reparse points never followed, a folder known by its volume
// serial and file index. No windows.h here: both programs' code may
// include this header.
namespace hoardwright::savefinder {

std::shared_ptr<Lister> windowsLister();

// The entries of a folder whose names match a pattern of Windows' own
// ("a*"), as Lister::list gives them all ("*"). Under Wine only the names
// that match are looked at: a name whose look never returns (a network
// mount that does not answer) holds up only a pattern that matches it.
bool listMatching(const std::string& folder, const std::string& pattern, FolderId& id, std::vector<Entry>& entries);

// The finder's UTF-8 and Windows' UTF-16, for its paths and the registry:
// the program's one conversion.
using system::utf16;
using system::utf8;

}  // namespace hoardwright::savefinder
