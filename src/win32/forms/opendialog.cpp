#include "win32/forms/opendialog.h"

#include "core/forms/formrules.h"
#include "core/forms/opendialogrules.h"
#include "core/savefinder/savefolders.h"
#include "win32/forms/forms.h"
#include "win32/forms/text.h"

#include <commdlg.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace hoardwright::win32 {

namespace {

// The longest path Windows has (with long paths turned on), not the
// 260 characters of old: a save deep in a user's folders must not be cut.
constexpr std::size_t kPathCapacity = 32768;

// The dialogs' libraries are loaded when the player first asks for one:
// loading them at start-up (they pull in the shell and COM) costs every
// start a tenth of its time for a dialog that many runs never open.
HMODULE systemLibrary(const wchar_t* name)
{
    const HMODULE library = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return library ? library : LoadLibraryW(name);
}

template <typename Fn>
Fn systemFunction(const wchar_t* library, const char* name)
{
    const HMODULE loaded = systemLibrary(library);
    return loaded ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(loaded, name))) : nullptr;
}

using GetOpenFileNameFn = BOOL(WINAPI*)(OPENFILENAMEW*);

GetOpenFileNameFn openFileDialog()
{
    static const auto fn = systemFunction<GetOpenFileNameFn>(L"comdlg32.dll", "GetOpenFileNameW");
    if (!fn)
        throw std::runtime_error("The open-file dialog is not available (comdlg32.dll)");
    return fn;
}

// What the Vista dialog needs from COM and the shell.
struct Shell {
    HRESULT(WINAPI* coInitializeEx)(void*, DWORD) = nullptr;
    void(WINAPI* coUninitialize)() = nullptr;
    HRESULT(WINAPI* coCreateInstance)(REFCLSID, IUnknown*, DWORD, REFIID, void**) = nullptr;
    void(WINAPI* coTaskMemFree)(void*) = nullptr;
    HRESULT(WINAPI* createItem)(PCWSTR, IBindCtx*, REFIID, void**) = nullptr;

    bool complete() const
    {
        return coInitializeEx && coUninitialize && coCreateInstance && coTaskMemFree && createItem;
    }
};

const Shell& shell()
{
    static const Shell loaded = [] {
        Shell s;
        s.coInitializeEx = systemFunction<decltype(s.coInitializeEx)>(L"ole32.dll", "CoInitializeEx");
        s.coUninitialize = systemFunction<decltype(s.coUninitialize)>(L"ole32.dll", "CoUninitialize");
        s.coCreateInstance = systemFunction<decltype(s.coCreateInstance)>(L"ole32.dll", "CoCreateInstance");
        s.coTaskMemFree = systemFunction<decltype(s.coTaskMemFree)>(L"ole32.dll", "CoTaskMemFree");
        s.createItem = systemFunction<decltype(s.createItem)>(L"shell32.dll", "SHCreateItemFromParsingName");
        return s;
    }();
    return loaded;
}

// One reference to a COM object, released on every road.
template <typename T>
class Com {
public:
    Com() = default;
    ~Com()
    {
        if (p_)
            p_->Release();
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;

    T** out() { return &p_; }
    void** outVoid() { return reinterpret_cast<void**>(&p_); }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// COM for this thread, for the dialog's run only.
class ComApartment {
public:
    ComApartment()
        : result_(shell().coInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))
    {}
    ~ComApartment()
    {
        if (SUCCEEDED(result_))
            shell().coUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    // The dialog needs a single-threaded apartment: one already set up as
    // such (S_FALSE) will do, a multi-threaded one will not.
    bool usable() const { return SUCCEEDED(result_); }

private:
    HRESULT result_;
};

bool shellItem(const std::wstring& path, Com<IShellItem>& item)
{
    return !path.empty() && SUCCEEDED(shell().createItem(path.c_str(), nullptr, IID_IShellItem, item.outVoid()));
}

// The folder and file name parts of a path; the name is empty for a path
// that ends in a separator.
std::pair<std::wstring, std::wstring> splitPath(const std::wstring& path)
{
    const auto slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return {{}, path};
    // "C:\name" keeps the root's separator.
    const std::size_t folderEnd = (slash == 2 && path.size() > 1 && path[1] == L':') ? slash + 1 : slash;
    return {path.substr(0, folderEnd), path.substr(slash + 1)};
}

// Puts the system's dialog where the form rules say, whichever kind runs:
// neither takes a position from its caller, and Wine opens both at the
// owner's top-left corner, which on a 1280x800 screen (a Steam Deck's)
// takes the dialog's buttons to the screen's bottom edge. A hook on this
// thread sees the dialog's window when it is first activated: sized by
// then, not yet drawn.
class DialogPlacer {
public:
    explicit DialogPlacer(HWND owner)
        : owner_(owner)
        , previous_(current_)
    {
        current_ = this;
        hook_ = SetWindowsHookExW(WH_CBT, &DialogPlacer::hookProc, nullptr, GetCurrentThreadId());
    }
    ~DialogPlacer()
    {
        if (hook_)
            UnhookWindowsHookEx(hook_);
        current_ = previous_;
    }
    DialogPlacer(const DialogPlacer&) = delete;
    DialogPlacer& operator=(const DialogPlacer&) = delete;

private:
    static LRESULT CALLBACK hookProc(int code, WPARAM wParam, LPARAM lParam)
    {
        DialogPlacer* self = current_;
        if (code == HCBT_ACTIVATE && self && !self->placed_) {
            const HWND window = reinterpret_cast<HWND>(wParam);
            // The dialog is the one window this owner owns while it runs;
            // a box the dialog itself shows is owned by the dialog.
            wchar_t className[16] = {};
            if (window != self->owner_ && GetWindow(window, GW_OWNER) == self->owner_
                && GetClassNameW(window, className, 16) && std::wstring_view(className) == L"#32770") {
                self->placed_ = true;
                place(window, self->owner_);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static void place(HWND dialog, HWND owner)
    {
        RECT frame {};
        if (!GetWindowRect(dialog, &frame))
            return;
        // The monitor the main window is on.
        MONITORINFO monitor {};
        monitor.cbSize = sizeof monitor;
        if (!GetMonitorInfoW(MonitorFromWindow(owner ? owner : dialog, MONITOR_DEFAULTTONEAREST), &monitor))
            return;
        const forms::Rect size = formsRect(frame);
        const forms::Rect placed = forms::openDialogPlacement(formsRect(monitor.rcMonitor), formsRect(monitor.rcWork),
                                                              {size.width, size.height});
        UINT flags = SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE;
        if (placed.width == size.width && placed.height == size.height)
            flags |= SWP_NOSIZE;
        SetWindowPos(dialog, nullptr, placed.left, placed.top, placed.width, placed.height, flags);
    }

    static thread_local DialogPlacer* current_;
    HWND owner_;
    DialogPlacer* previous_;
    HHOOK hook_ = nullptr;
    bool placed_ = false;
};

thread_local DialogPlacer* DialogPlacer::current_ = nullptr;

}  // namespace

std::wstring TOpenDialog::systemFilter(const std::wstring& filter)
{
    std::wstring list;
    for (const forms::FilterPair& pair : forms::filterPairs(utf8(filter))) {
        list += utf16(pair.description);
        list.push_back(L'\0');
        list += utf16(pair.patterns);
        list.push_back(L'\0');
    }
    if (!list.empty())
        list.push_back(L'\0');
    return list;
}

void TOpenDialog::setSaveFolders(const std::vector<savefinder::SaveFolder>& folders)
{
    // A name that does not come back the same would open elsewhere.
    const forms::DialogPlaces chosen =
        forms::dialogPlaces(folders, [](const std::string& folder) { return utf8(utf16(folder)) == folder; });
    InitialDir = utf16(chosen.startFolder);
    Places.clear();
    for (const savefinder::SaveFolder& f : chosen.places)
        Places.push_back(utf16(f.folder));
}

bool TOpenDialog::Execute(HWND owner)
{
    const DialogPlacer placer(owner);
    if (const auto accepted = executeItemDialog(owner))
        return *accepted;
    return executeClassic(owner);
}

std::optional<bool> TOpenDialog::executeItemDialog(HWND owner)
{
    if (!shell().complete())
        return std::nullopt;
    const ComApartment apartment;
    if (!apartment.usable())
        return std::nullopt;
    Com<IFileOpenDialog> dialog;
    if (FAILED(shell().coCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                        dialog.outVoid())))
        return std::nullopt;

    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    for (const forms::FilterPair& pair : forms::filterPairs(utf8(Filter)))
        pairs.emplace_back(utf16(pair.description), utf16(pair.patterns));
    std::vector<COMDLG_FILTERSPEC> specs;
    for (const auto& [name, patterns] : pairs)
        specs.push_back({name.c_str(), patterns.c_str()});
    if (!specs.empty()) {
        dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
        dialog->SetFileTypeIndex(1);
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // A typed name need not exist (as with the older dialog): the player's
    // choice is taken as it stands. Only files have a path to write.
    options &= ~static_cast<FILEOPENDIALOGOPTIONS>(FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST);
    options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
    dialog->SetOptions(options);

    // The dialog starts at the chosen file when there is one, else in the
    // given folder. SetFolder, not SetDefaultFolder: the folder the dialog
    // remembers from an earlier run is not where the saves are.
    if (!FileName.empty()) {
        const auto [folder, name] = splitPath(FileName);
        Com<IShellItem> item;
        if (shellItem(folder, item)) {
            dialog->SetFolder(item.operator->());
            dialog->SetFileName(name.c_str());
        } else {
            dialog->SetFileName(FileName.c_str());
        }
    } else {
        Com<IShellItem> item;
        if (shellItem(InitialDir, item))
            dialog->SetFolder(item.operator->());
    }
    for (const std::wstring& place : Places) {
        Com<IShellItem> item;
        if (shellItem(place, item))
            addPlace(*dialog, *item);
    }

    if (FAILED(dialog->Show(owner)))
        return false;  // Cancel, or the dialog could not be shown: the choice stays.
    Com<IShellItem> result;
    if (FAILED(dialog->GetResult(result.out())))
        return false;
    wchar_t* path = nullptr;
    if (FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path)
        return false;
    FileName = path;
    shell().coTaskMemFree(path);
    return true;
}

bool TOpenDialog::executeClassic(HWND owner)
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
