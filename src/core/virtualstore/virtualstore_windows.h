#pragma once

#include "core/savegame/savegame.h"
#include "core/virtualstore/virtualstore.h"

#include <cstdint>
#include <optional>
#include <string>

// The Windows half of VirtualStore's rule: this machine's folders, the
// process token, and the files as the file system shows them. No
// windows.h here.
namespace hoardwright::virtualstore {

// This machine's protected folders and %LOCALAPPDATA%, from the
// environment Windows gives every process (a 32-bit program on 64-bit
// Windows sees both Program Files folders there) and the system's Windows
// folder, each made full and long; empty where not set. The one reader of
// them: the save search's Windows places read them here too.
struct SystemFolders {
    std::wstring programFiles;     // %ProgramFiles% (the 32-bit one for a 32-bit program)
    std::wstring programFilesX86;  // %ProgramFiles(x86)%
    std::wstring programW6432;     // %ProgramW6432%
    std::wstring programData;      // %ProgramData%
    std::wstring systemRoot;       // %SystemRoot%
    std::wstring windows;          // the system's Windows folder, as Windows itself names it
    std::wstring localAppData;     // %LOCALAPPDATA%, where VirtualStore lives
};
SystemFolders systemFolders();

// The folders Windows virtualizes writes under, and VirtualStore's.
Folders protectedFolders(const SystemFolders& folders);
Folders protectedFolders();

// Whether Windows virtualizes this process's file writes: a 32-bit program
// without an execution level, run by a standard user, with virtualization
// on. False when it cannot be told.
bool fileVirtualizationOn();

// This process's file virtualization as Fix asks and switches it: the
// process token in the program, a stand-in in the tests (Wine virtualizes
// nothing).
class Virtualization {
public:
    virtual ~Virtualization() = default;
    virtual bool on() = 0;
    // Turns it off for this process; false where Windows does not allow it.
    virtual bool turnOff() = 0;
    virtual void turnOn() = 0;
};

// The process token's (TokenVirtualizationEnabled), which a process may set
// for itself.
Virtualization& processVirtualization();

// The write Fix makes of the chosen save: the file, and whether this
// process's virtualization must be off for it (saveToWrite's rule).
struct SaveWrite {
    std::wstring path;
    bool withoutVirtualization = false;
};
SaveWrite saveWrite(const std::wstring& chosen, bool virtualized);

// Fix's write of the gold to the save the game reads. Where the write must
// be made with virtualization off and Windows does not allow turning it
// off, nothing is written (`redirected`); otherwise the patch's result,
// virtualization turned on again after the write.
struct SaveFix {
    std::wstring path;  // the file written, or that would have been
    savegame::PatchResult result;
    bool redirected = false;
};
SaveFix fixSave(const std::wstring& chosen, std::int32_t amount, Virtualization& virtualization);

// The path made full (relative parts resolved against the current folder)
// and long: a short name such as "C:\PROGRA~2" is expanded wherever the
// folders exist, so that it matches the protected folders as Windows
// matches them. Parts that do not exist are kept as given.
std::wstring longFullPath(const std::wstring& path);

// The file a write of the chosen save must go to so that the game reads it:
// the chosen path or its VirtualStore copy, as the rule decides from the
// two files' times (virtualstore.h). The chosen path comes back as given.
std::wstring saveToWrite(const std::wstring& chosen, bool virtualized);
std::wstring saveToWrite(const std::wstring& chosen);

// Where Windows would keep its copy of the file, whether or not there is
// one; nothing for a file outside the protected folders.
std::optional<std::wstring> virtualStoreCopyOf(const std::wstring& path);

}  // namespace hoardwright::virtualstore
