#pragma once

#include "core/virtualstore/virtualstore.h"

#include <optional>
#include <string>

namespace hoardwright::win32 {

// This machine's protected folders and VirtualStore, from the environment
// Windows gives every process (a 32-bit program on 64-bit Windows sees
// both Program Files folders there), each made full and long.
virtualstore::Folders protectedFolders();

// Whether Windows virtualizes this process's file writes: a 32-bit program
// without an execution level, run by a standard user, with virtualization
// on. False when it cannot be told.
bool fileVirtualizationOn();

// The path made full (relative parts resolved against the current folder)
// and long: a short name such as "C:\PROGRA~2" is expanded wherever the
// folders exist, so that it matches the protected folders as Windows
// matches them. Parts that do not exist are kept as given.
std::wstring longFullPath(const std::wstring& path);

// The file a write of the chosen save must go to so that the game reads it:
// the chosen path or its VirtualStore copy, as the core's rule decides from
// the two files' times (virtualstore::saveToWrite). The chosen path comes
// back as given.
std::wstring saveToWrite(const std::wstring& chosen, bool virtualized);
std::wstring saveToWrite(const std::wstring& chosen);

// Where Windows would keep its copy of the file, whether or not there is
// one; nothing for a file outside the protected folders.
std::optional<std::wstring> virtualStoreCopyOf(const std::wstring& path);

}  // namespace hoardwright::win32
