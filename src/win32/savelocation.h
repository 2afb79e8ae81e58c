#pragma once

#include "core/virtualstore/virtualstore.h"

#include <optional>
#include <string>

namespace hoardwright::win32 {

// This machine's protected folders and VirtualStore, from the environment
// Windows gives every process (a 32-bit program on 64-bit Windows sees
// both Program Files folders there).
virtualstore::Folders protectedFolders();

// Whether Windows virtualizes this process's file writes: a 32-bit program
// without an execution level, run by a standard user, with virtualization
// on. False when it cannot be told.
bool fileVirtualizationOn();

// The file a write of the chosen save must go to, so that it reaches the
// copy the game reads. A virtualized process writes the chosen path and
// Windows itself sends it to the VirtualStore copy, as it does the game's.
// Otherwise (an administrator, virtualization off, Wine) a save under a
// protected folder that has a VirtualStore copy is that copy.
std::wstring saveToWrite(const std::wstring& chosen);

// Where Windows would keep its copy of the file, whether or not there is
// one; nothing for a file outside the protected folders.
std::optional<std::wstring> virtualStoreCopyOf(const std::wstring& path);

}  // namespace hoardwright::win32
