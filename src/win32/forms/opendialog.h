#pragma once

#include <windows.h>

#include <shobjidl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hoardwright::savefinder {
struct SaveFolder;
}

namespace hoardwright::win32 {

// The open-file dialog as a component of a form: it keeps the filter and
// the last accepted file name between runs, and runs the system's own
// dialog, the one with places beside the list (Vista and later), or the
// older one where COM cannot give that.
class TOpenDialog {
public:
    // "Description|pattern;pattern|Description|pattern..." pairs.
    std::wstring Filter;
    // The full path of the last accepted file; empty until one is accepted.
    std::wstring FileName;
    // Where the dialog starts while no file has been chosen; empty for the
    // system's own choice.
    std::wstring InitialDir;
    // Folders offered beside the list for this run, in order. The shell
    // names a place after its folder: a place cannot be given a label.
    std::vector<std::wstring> Places;

    // How each place reaches the system's dialog: its AddPlace, at the
    // bottom of the list. Wine's dialog accepts places without showing them,
    // so a test records them here.
    std::function<HRESULT(IFileDialog& dialog, IShellItem& place)> addPlace =
        [](IFileDialog& dialog, IShellItem& place) { return dialog.AddPlace(&place, FDAP_BOTTOM); };

    // The save folders the form's search has found so far, newest first (a
    // snapshot): the newest eight whose names convert to the system's text
    // whole become the places, and InitialDir the first of them (or empty).
    void setSaveFolders(const std::vector<savefinder::SaveFolder>& folders);

    // Runs the dialog modally over owner. On OK the chosen path becomes the
    // file name and true is returned; on Cancel the name stays as it was.
    bool Execute(HWND owner);

    // The filter's pairs (the core's rule) as the older dialog's list:
    // description and patterns each ended by a NUL, the list by one more.
    static std::wstring systemFilter(const std::wstring& filter);

private:
    // Nothing when COM cannot give the Vista dialog; then the older one runs.
    std::optional<bool> executeItemDialog(HWND owner);
    bool executeClassic(HWND owner);
};

}  // namespace hoardwright::win32
