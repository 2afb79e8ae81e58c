/*
 * Lets a Windows program under Wine run the Linux places' search. wineLinuxEnvironment supplies
 * the home and variables, and wineLinuxSearch builds the search from them. ZDriveLister does the
 * path work: it takes Linux paths, asks a Windows lister about their Z: form, and gives resolved
 * paths back as Linux ones.
 */
#include "core/savefinder/places/winehome_windows.h"

#include "core/savefinder/places/lister_child_windows.h"
#include "core/savefinder/places/lister_windows.h"
#include "core/savefinder/places/winepaths.h"

#include "core/system/environment_windows.h"
#include "core/system/finalpath_windows.h"
#include "core/system/paths.h"

#include <windows.h>

namespace hoardwright::savefinder {

namespace {

std::string variable(const wchar_t* name)
{
    return utf8(system::environmentVariable(name));
}

class ZDriveLister final : public Lister {
public:
    explicit ZDriveLister(std::shared_ptr<Lister> windows)
        : windows_(std::move(windows))
    {}

    bool list(const std::string& folder, FolderId& id, std::vector<Entry>& entries) override
    {
        // Empty means the path has no Z: form; the call then fails without asking the Windows
        // lister, as in the methods below.
        const std::string path = zDrivePath(folder);
        return !path.empty() && windows_->list(path, id, entries);
    }

    std::optional<FileFacts> facts(const std::string& folder, const std::string& name) override
    {
        // The name is checked apart from the folder, since it is passed on as it is: Windows would
        // take a backslash in it as a separator.
        const std::string path = zDrivePath(folder);
        if (path.empty() || name.find('\\') != std::string::npos)
            return std::nullopt;
        return windows_->facts(path, name);
    }

    std::optional<std::string> resolve(const std::string& path) override
    {
        const std::string windowsPath = zDrivePath(path);
        if (windowsPath.empty())
            return std::nullopt;
        // Linux path to Z:, resolved, links followed, then back to Linux. Where no final path is
        // given, the resolved one serves; where the result is not on Z:, there is no answer.
        const auto resolved = windows_->resolve(windowsPath);
        if (!resolved)
            return std::nullopt;
        // Links resolved, as realpath does on Linux: Wine shows a Linux
        // link as a reparse point, which a listing never enters, and
        // ~/.steam/steam or a library linked to another disk is one.
        return linuxPathFromZ(system::finalPath(*resolved).value_or(*resolved));
    }

    std::optional<RecordFile> readRecord(const std::string& path, std::uint64_t most) override
    {
        const std::string windowsPath = zDrivePath(path);
        if (windowsPath.empty())
            return std::nullopt;
        return windows_->readRecord(windowsPath, most);
    }

    // Judged on the Linux path itself, before any translation.
    bool offLimits(const std::string& folder) const override { return system::isLinuxSystemPath(folder); }

private:
    std::shared_ptr<Lister> windows_;
};

}  // namespace

// Wine's ntdll exports wine_get_version; Windows' own does not. Every process has ntdll loaded, so
// its handle is only looked up.
bool runningUnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

std::optional<Environment> wineLinuxEnvironment()
{
    if (!runningUnderWine())
        return std::nullopt;
    const auto home = linuxHomeFromWineHomeDir(variable(L"WINEHOMEDIR"));
    if (!home)
        return std::nullopt;
    // In the order of Environment's fields. Only the home is turned into a Linux path here.
    return Environment {*home, variable(L"WINEPREFIX"), variable(L"XDG_DATA_HOME"), variable(L"XDG_CONFIG_HOME")};
}

std::shared_ptr<Lister> zDriveLister(std::shared_ptr<Lister> windows)
{
    return std::make_shared<ZDriveLister>(std::move(windows));
}

// Null when there is no Linux home to search, so a caller checks before starting it.
std::unique_ptr<Search> wineLinuxSearch(Options options)
{
    const auto env = wineLinuxEnvironment();
    if (!env)
        return nullptr;
    // In children: under Wine, a listing in the program's own process could
    // hold the window (lister_child_windows.h).
    return std::make_unique<Search>(childLister(ChildListing::zDrive), linuxSources(*env), std::move(options));
}

}  // namespace hoardwright::savefinder
