#pragma once

#include <optional>
#include <string>

// Where a file or folder really is, every link on the way resolved
// (GetFinalPathNameByHandleW): how the Windows program under Wine follows a
// Linux link, which Wine shows as a reparse point, as realpath does on
// Linux. No windows.h here: a handle is passed as the void* it is.
namespace hoardwright::system {

// The path an open handle is at, in UTF-8, as a drive path ("Z:\home\deck")
// or a share's ("\\server\share\x"), never in the "\\?\" form; nothing
// when the system cannot say or the path is not UTF-16 through and through.
std::optional<std::string> finalPathOf(void* handle);

// The same for a path (a folder too), opened for its attributes only;
// nothing when it cannot be opened.
std::optional<std::string> finalPath(const std::string& path);

}  // namespace hoardwright::system
