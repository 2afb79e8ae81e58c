#include "core/savefinder/places/places_windows.h"

#include "core/savefinder/places/lister_windows.h"
#include "core/savefinder/places/userfolders_windows.h"
#include "core/system/paths.h"
#include "core/virtualstore/virtualstore.h"
#include "core/virtualstore/virtualstore_windows.h"
#include "core/savefinder/records/steamvdf.h"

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

std::wstring parentOf(const std::wstring& path)
{
    std::wstring trimmed = path;
    while (trimmed.size() > 3 && (trimmed.back() == L'\\' || trimmed.back() == L'/'))
        trimmed.pop_back();
    const auto slash = trimmed.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return trimmed;
    return trimmed.substr(0, slash <= 2 ? slash + 1 : slash);
}

SourceEntry placeSource(const std::wstring& folder, const std::wstring& base, std::string launcher, int rank,
                        std::vector<std::string> skipAtTop = {}, bool savesAtTop = true)
{
    Place place;
    place.folder = utf8(folder);
    place.base = utf8(base);
    place.launcher = std::move(launcher);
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

std::vector<std::wstring> gogGamePaths()
{
    std::vector<std::wstring> paths;
    for (const REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
        HKEY games = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\GOG.com\\Games", 0,
                          KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | view, &games)
            != ERROR_SUCCESS)
            continue;
        wchar_t name[256];
        for (DWORD i = 0;; ++i) {
            DWORD length = 256;
            if (RegEnumKeyExW(games, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            const std::wstring key = std::wstring(L"SOFTWARE\\GOG.com\\Games\\") + name;
            std::wstring path = registryText(HKEY_LOCAL_MACHINE, key.c_str(), L"path", view);
            if (!path.empty() && std::find(paths.begin(), paths.end(), path) == paths.end())
                paths.push_back(std::move(path));
        }
        RegCloseKey(games);
    }
    return paths;
}

std::vector<SourceEntry> windowsSources(const WindowsFolders& folders)
{
    std::vector<SourceEntry> sources;

    // The registry: GOG's games and Steam's folder, read on a search thread;
    // each folder found is searched in its own drive's group.
    sources.push_back({"registry", [](Discovery& d) {
                           for (const std::wstring& game : gogGamePaths())
                               d.addSource(placeSource(game, parentOf(game), "GOG", 0));
                           std::vector<std::wstring> steams;
                           for (const auto& [root, key, name] :
                                {std::tuple {HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath"},
                                 std::tuple {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Valve\\Steam", L"InstallPath"}})
                               for (const REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
                                   if (std::wstring path = registryText(root, key, name, view); !path.empty())
                                       steams.push_back(std::move(path));
                           for (std::wstring steam : steams) {
                               std::replace(steam.begin(), steam.end(), L'/', L'\\');
                               d.addSource({driveGroup(steam), [steam](Discovery& found) {
                                                auto& lister = found.lister();
                                                std::vector<std::string> libraries {utf8(steam)};
                                                const std::string vdf = lister.readSettings(
                                                    utf8(system::joinPath(steam, L"steamapps\\libraryfolders.vdf")));
                                                RecordBudget budget([&found] { return found.stopping(); });
                                                for (const std::string& library : steamLibraryPaths(vdf, budget))
                                                    libraries.push_back(library);
                                                for (const std::string& library : libraries) {
                                                    const auto real = lister.resolve(library);
                                                    if (!real || !found.claim("steam " + *real))
                                                        continue;
                                                    const std::wstring common =
                                                        system::joinPath(utf16(*real), L"steamapps\\common");
                                                    found.addSource(placeSource(common, common, "Steam", 1));
                                                }
                                            }});
                           }
                       }});

    for (const std::wstring& drive : folders.fixedDrives) {
        const std::wstring gog = system::joinPath(drive, L"GOG Games");
        sources.push_back(placeSource(gog, gog, "GOG Games", 0, {}, false));
    }
    for (const std::wstring& programs : {folders.programFilesX86, folders.programFiles, folders.programW6432}) {
        if (programs.empty())
            continue;
        const std::wstring galaxy = system::joinPath(programs, L"GOG Galaxy\\Games");
        sources.push_back(placeSource(galaxy, galaxy, "GOG Galaxy", 0, {}, false));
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
