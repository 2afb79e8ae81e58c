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

// The finder's UTF-8 and Windows' UTF-16, for its paths and the registry:
// the program's one conversion.
using system::utf16;
using system::utf8;

}  // namespace hoardwright::savefinder
