#include "core/savefinder/places/places_windows.h"

#include "core/savefinder/places/launchers.h"
#include "core/savefinder/places/lister_windows.h"
#include "core/savefinder/places/steamplaces.h"
#include "core/savefinder/places/userfolders_windows.h"
#include "core/system/paths.h"
#include "core/virtualstore/virtualstore.h"
#include "core/virtualstore/virtualstore_windows.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <tuple>

namespace hoardwright::savefinder {

namespace {

std::wstring registryText(HKEY root, const wchar_t* key, const wchar_t* name, REGSAM view)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS)
        return {};
    std::wstring value(32768, L'\0');
    DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    DWORD type = 0;
    const LONG result = RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0')
        value.pop_back();
    return value;
}

// The drive a path lies on, as a group of its own: a stalled disk or share
// stalls only the places on it.
std::string driveGroup(const std::wstring& path)
{
    if (path.size() >= 2 && path[1] == L':')
        return std::string("drive ") + static_cast<char>(std::towupper(path[0]));
    return "share " + utf8(path.substr(0, path.find(L'\\', 2)));
}

// A folder searched as a place, in its drive's group, when it is there. A
// place of no launcher counts against its label's share of places.
SourceEntry placeSource(const std::wstring& folder, const std::wstring& base, std::string label, int rank,
                        std::vector<std::string> skipAtTop = {}, bool savesAtTop = true, std::string key = {})
{
    Place place;
    place.folder = utf8(folder);
    place.base = utf8(base);
    place.label = std::move(label);
    place.key = std::move(key);
    place.rank = rank;
    place.skipAtTop = std::move(skipAtTop);
    place.savesAtTop = savesAtTop;
    return {driveGroup(folder), [place](Discovery& d) {
                if (d.lister().resolve(place.folder))
                    d.addPlace(place);
            }};
}

// Under Wine a fixed drive may be the host's whole file system (Z: is "/"),
// not a Windows disk: its top is not searched.
bool isHostRoot(const std::wstring& drive)
{
    using UnixName = char*(CDECL*)(LPCWSTR);
    static const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName)
        return false;
    char* name = unixName(drive.c_str());
    const bool root = name && std::string(name) == "/";
    if (name)
        HeapFree(GetProcessHeap(), 0, name);
    return root;
}

}  // namespace

WindowsFolders windowsFolders()
{
    // The protected folders as VirtualStore's rule reads them, full and long,
    // so that a place and its VirtualStore copy are named as Windows names
    // them.
    const virtualstore::SystemFolders known = virtualstore::systemFolders();
    WindowsFolders folders;
    folders.programFiles = known.programFiles;
    folders.programFilesX86 = known.programFilesX86;
    folders.programW6432 = known.programW6432;
    folders.localAppData = known.localAppData;
    const DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(drives & (1u << i)))
            continue;
        const std::wstring root {static_cast<wchar_t>(L'A' + i), L':', L'\\'};
        // Fixed disks only: no floppy or optical drive spins up, no network
        // drive is asked.
        if (GetDriveTypeW(root.c_str()) == DRIVE_FIXED && !isHostRoot(root))
            folders.fixedDrives.push_back(root);
    }
    return folders;
}

namespace {

// The value of each sub-key of an HKEY_LOCAL_MACHINE key, in both registry
// views, each path once.
std::vector<std::wstring> subKeyValues(const std::wstring& key, const std::wstring& value)
{
    std::vector<std::wstring> paths;
    for (const REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
        HKEY parent = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | view, &parent)
            != ERROR_SUCCESS)
            continue;
        wchar_t name[256];
        for (DWORD i = 0;; ++i) {
            DWORD length = 256;
            if (RegEnumKeyExW(parent, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            const std::wstring sub = key + L"\\" + name;
            std::wstring path = registryText(HKEY_LOCAL_MACHINE, sub.c_str(), value.c_str(), view);
            if (!path.empty() && std::find(paths.begin(), paths.end(), path) == paths.end())
                paths.push_back(std::move(path));
        }
        RegCloseKey(parent);
    }
    return paths;
}

// The paths a registry-kept folder of a launcher names, read on a search
// thread.
std::vector<std::wstring> registryPaths(const WindowsFolder& f)
{
    const std::wstring key(f.key);
    const std::wstring value(f.value);
    if (f.root == WindowsRoot::localMachineKeys)
        return subKeyValues(key, value);
    std::vector<std::wstring> paths;
    const HKEY root = f.root == WindowsRoot::currentUserValue ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    for (const REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
        if (std::wstring path = registryText(root, key.c_str(), value.c_str(), view); !path.empty())
            paths.push_back(std::move(path));
    return paths;
}

// One folder a launcher keeps, searched in its own drive's group.
SourceEntry launcherFolderSource(const Launcher& l, Holds holds, std::wstring path)
{
    // Steam writes its path with "/" in the registry.
    std::replace(path.begin(), path.end(), L'/', L'\\');
    const std::string label(l.label);
    switch (holds) {
    case Holds::game:
        return placeSource(path, system::parentOf(path, L'\\'), label, l.rank, {}, true, std::string(l.key));
    case Holds::games:
        return placeSource(path, path, label, l.rank, {}, false, std::string(l.key));
    case Holds::steam:
        return {driveGroup(path), [install = utf8(path)](Discovery& d) { steamInstall(d, install); }};
    case Holds::prefix:
    case Holds::prefixes:
        break;
    }
    return {driveGroup(path), [](Discovery&) {}};
}

}  // namespace

std::vector<std::wstring> gogGamePaths()
{
    return subKeyValues(L"SOFTWARE\\GOG.com\\Games", L"path");
}

std::vector<SourceEntry> windowsSources(const WindowsFolders& folders)
{
    std::vector<SourceEntry> sources;

    // The launchers' folders the registry names (GOG's games, Steam's
    // install), read on a search thread; each folder found is searched in
    // its own drive's group.
    sources.push_back({"registry", [](Discovery& d) {
                           for (const Launcher& l : launchers())
                               for (const WindowsFolder& f : l.windows)
                                   if (f.root != WindowsRoot::programFiles && f.root != WindowsRoot::eachFixedDrive)
                                       for (std::wstring& path : registryPaths(f))
                                           d.addSource(launcherFolderSource(l, f.holds, std::move(path)));
                       }});
    // The launchers' folders at the top of each fixed drive, and below each
    // Program Files folder.
    for (const Launcher& l : launchers())
        for (const WindowsFolder& f : l.windows) {
            if (f.root == WindowsRoot::eachFixedDrive)
                for (const std::wstring& drive : folders.fixedDrives)
                    sources.push_back(launcherFolderSource(l, f.holds, system::joinPath(drive, f.key)));
            if (f.root == WindowsRoot::programFiles)
                for (const std::wstring& programs :
                     {folders.programFilesX86, folders.programFiles, folders.programW6432})
                    if (!programs.empty())
                        sources.push_back(launcherFolderSource(l, f.holds, system::joinPath(programs, f.key)));
        }
    for (const std::wstring& programs : {folders.programFilesX86, folders.programFiles, folders.programW6432}) {
        if (programs.empty())
            continue;
        // Windows' copy first: it is what the game reads when it has one.
        if (const auto copy = virtualstore::virtualStorePath(programs, {folders.localAppData, {programs}}))
            sources.push_back(placeSource(*copy, *copy, "VirtualStore", 1, {}, false));
        sources.push_back(placeSource(
            programs, programs, "Program Files", 2,
            {"Common Files", "Windows Defender", "Windows NT", "WindowsApps", "Microsoft Office", "Internet Explorer"},
            false));
    }
    for (const std::wstring& drive : folders.fixedDrives)
        sources.push_back(
            placeSource(drive, drive, utf8(drive.substr(0, 2)), 3,
                        {"Windows", "Program Files", "Program Files (x86)", "ProgramData", "Users", "$Recycle.Bin",
                         "System Volume Information", "Recovery", "PerfLogs", "GOG Games"},
                        false));
    // Game folders unpacked in the desktop, downloads and documents folders.
    sources.push_back(knownUserFoldersSource());
    return sources;
}

}  // namespace hoardwright::savefinder
