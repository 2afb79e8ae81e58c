#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace hoardwright::savefinder {
struct SaveFolder;
}

namespace hoardwright::win32 {

// The open-file dialog as a component of a form: it keeps the filter and
// the last accepted file name between runs, and runs the system's own
// dialog.
class TOpenDialog {
public:
    // "Description|pattern;pattern|Description|pattern..." pairs.
    std::wstring Filter;
    // The full path of the last accepted file; empty until one is accepted.
    std::wstring FileName;
    // Where the dialog starts while no file has been chosen; empty for the
    // system's own choice.
    std::wstring InitialDir;

    // The save folders the form's search has found so far, newest first (a
    // snapshot): InitialDir becomes the first one whose name converts to
    // the system's text whole, or stays empty.
    void setSaveFolders(const std::vector<savefinder::SaveFolder>& folders);

    // Runs the dialog modally over owner. On OK the chosen path becomes the
    // file name and true is returned; on Cancel the name stays as it was.
    bool Execute(HWND owner);

    // The filter as the system's list: every "|" a NUL, ended by two NULs.
    static std::wstring systemFilter(const std::wstring& filter);
};

}  // namespace hoardwright::win32
