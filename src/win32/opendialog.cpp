#include "opendialog.h"

#include "core/savefinder/savefinder.h"
#include "text.h"

#include <commdlg.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace hoardwright::win32 {

namespace {

// The longest path Windows has (with long paths turned on), not the
// 260 characters of old: a save deep in a user's folders must not be cut.
constexpr std::size_t kPathCapacity = 32768;

// The dialog's library is loaded when the player first asks for it: loading
// it at start-up (it pulls in the shell) costs every start a tenth of its
// time for a dialog that many runs never open.
using GetOpenFileNameFn = BOOL(WINAPI*)(OPENFILENAMEW*);

GetOpenFileNameFn openFileDialog()
{
    static const GetOpenFileNameFn fn = [] {
        const HMODULE library = LoadLibraryExW(L"comdlg32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        const HMODULE loaded = library ? library : LoadLibraryW(L"comdlg32.dll");
        return loaded ? reinterpret_cast<GetOpenFileNameFn>(
                   reinterpret_cast<void*>(GetProcAddress(loaded, "GetOpenFileNameW")))
                      : nullptr;
    }();
    if (!fn)
        throw std::runtime_error("The open-file dialog is not available (comdlg32.dll)");
    return fn;
}

}  // namespace

std::wstring TOpenDialog::systemFilter(const std::wstring& filter)
{
    if (filter.empty())
        return {};
    std::wstring list = filter;
    std::replace(list.begin(), list.end(), L'|', L'\0');
    list.push_back(L'\0');
    list.push_back(L'\0');
    return list;
}

void TOpenDialog::setSaveFolders(const std::vector<savefinder::SaveFolder>& folders)
{
    InitialDir.clear();
    for (const savefinder::SaveFolder& f : folders) {
        // A name that does not come back the same would open elsewhere.
        std::wstring folder = utf16(f.folder);
        if (!folder.empty() && utf8(folder) == f.folder) {
            InitialDir = std::move(folder);
            return;
        }
    }
}

bool TOpenDialog::Execute(HWND owner)
{
    std::vector<wchar_t> file(kPathCapacity, L'\0');
    std::copy_n(FileName.begin(), std::min(FileName.size(), file.size() - 1), file.begin());
    const std::wstring filter = systemFilter(Filter);

    OPENFILENAMEW dialog {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    // Windows starts at the chosen file when there is one, else here.
    dialog.lpstrInitialDir = InitialDir.empty() ? nullptr : InitialDir.c_str();
    // A typed name need not exist (no FILEMUSTEXIST or PATHMUSTEXIST): the
    // player's choice is taken as it stands.
    dialog.Flags = OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING;
    if (!openFileDialog()(&dialog))
        return false;
    FileName = file.data();
    return true;
}

}  // namespace hoardwright::win32
