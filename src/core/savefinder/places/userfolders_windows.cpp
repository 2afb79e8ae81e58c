/*
 * Asks the Windows shell where the player's own folders are and makes a search source of each. Two
 * stages keep the shell call off the caller's thread: knownUserFoldersSource only builds a source,
 * and when that source runs it calls knownUserFolders and adds what userFolderSources makes of the
 * answer.
 */
#include "core/savefinder/places/userfolders_windows.h"

#include "core/savefinder/places/placeshapes.h"
#include "core/system/paths.h"
#include "core/system/text_windows.h"

#include <windows.h>
// The FOLDERIDs defined here, not taken from a library.
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>

namespace hoardwright::savefinder {

using system::utf8;

namespace {

// Null when the library or the function is missing. The library is looked for in System32 alone,
// so one of the same name beside the program is not loaded. It is never freed, which keeps the
// returned pointer valid.
template <class Fn>
Fn systemFunction(const wchar_t* library, const char* name)
{
    const HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace

std::vector<std::wstring> knownUserFolders()
{
    // Loaded when asked, on a search thread: the program imports no shell
    // library at start-up.
    using GetKnownFolderPath = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
    using TaskMemFree = void(WINAPI*)(LPVOID);
    // Looked up once, on the first call; a failed lookup is remembered too.
    static const auto getPath = systemFunction<GetKnownFolderPath>(L"shell32.dll", "SHGetKnownFolderPath");
    static const auto memFree = systemFunction<TaskMemFree>(L"ole32.dll", "CoTaskMemFree");
    std::vector<std::wstring> folders;
    // Both are needed: without the second, a path the shell returns could not be freed.
    if (!getPath || !memFree)
        return folders;
    for (const KNOWNFOLDERID* id : {&FOLDERID_Desktop, &FOLDERID_Downloads, &FOLDERID_Documents}) {
        PWSTR path = nullptr;
        // KF_FLAG_DONT_VERIFY: a folder that is gone is not made again.
        if (SUCCEEDED(getPath(*id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path && *path) {
            // Copied before the shell's buffer is freed below. Two ids set to the same folder give
            // one entry.
            std::wstring folder(path);
            if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(std::move(folder));
        }
        if (path)
            memFree(path);
    }
    return folders;
}

std::vector<SourceEntry> userFolderSources(const std::vector<std::wstring>& folders)
{
    // One scan shared by all the sources, each of which holds a reference to it.
    auto scan = std::make_shared<ShapeScan>(std::string(), false);
    std::vector<SourceEntry> sources;
    for (const std::wstring& folder : folders)
        sources.push_back(ShapeScan::source(
            scan,
            {utf8(folder), utf8(system::lastPart(folder, L'\\')), kUserFolderLevels, false, true, false, {}, '\\'}));
    return sources;
}

SourceEntry knownUserFoldersSource()
{
    return {"known folders", [](Discovery& d) {
                for (SourceEntry& source : userFolderSources(knownUserFolders()))
                    d.addSource(std::move(source));
            }};
}

}  // namespace hoardwright::savefinder
