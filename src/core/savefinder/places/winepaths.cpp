#include "core/savefinder/places/winepaths.h"

#include <algorithm>

namespace hoardwright::savefinder {

namespace {

bool isZDrive(std::string_view path)
{
    return path.size() >= 2 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':'
           && (path.size() == 2 || path[2] == '\\');
}

}  // namespace

std::optional<std::string> linuxHomeFromWineHomeDir(std::string_view wineHomeDir)
{
    // The NT forms of a DOS path; the DOS path itself is taken as well.
    for (const std::string_view nt : {"\\??\\", "\\\\?\\"})
        if (wineHomeDir.substr(0, nt.size()) == nt) {
            wineHomeDir.remove_prefix(nt.size());
            break;
        }
    std::optional<std::string> home = linuxPathFromZ(wineHomeDir);
    if (!home)
        return std::nullopt;
    while (home->size() > 1 && home->back() == '/')
        home->pop_back();
    return home;
}

std::string zDrivePath(std::string_view linuxPath)
{
    if (linuxPath.empty() || linuxPath.front() != '/' || linuxPath.find('\\') != std::string_view::npos)
        return {};
    std::string out;
    out.reserve(linuxPath.size() + 2);
    out += 'Z';
    out += ':';
    for (const char c : linuxPath)
        out += c == '/' ? '\\' : c;
    return out;
}

std::optional<std::string> linuxPathFromZ(std::string_view windowsPath)
{
    if (!isZDrive(windowsPath))
        return std::nullopt;
    windowsPath.remove_prefix(2);
    if (windowsPath.empty())
        return std::string(1, '/');
    std::string out(windowsPath);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

bool linuxOffLimits(std::string_view folder)
{
    // Compared part by part: "/procedures" is a folder like any other.
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    if (folder.empty() || folder == "/")
        return true;
    for (const std::string_view kernel : {"/proc", "/sys", "/dev"})
        if (folder.substr(0, kernel.size()) == kernel && (folder.size() == kernel.size() || folder[kernel.size()] == '/'))
            return true;
    return false;
}

std::vector<SaveFolder> withLinuxFolders(std::vector<SaveFolder> windows, const std::vector<SaveFolder>& linuxFolders,
                                         std::size_t most)
{
    std::vector<SaveFolder> all = std::move(windows);
    for (const SaveFolder& f : linuxFolders) {
        std::string folder = zDrivePath(f.folder);
        if (!folder.empty())
            all.push_back({std::move(folder), f.label, f.newest});
    }
    // Stable: on a tie the Windows search's folder comes first.
    std::stable_sort(all.begin(), all.end(), [](const SaveFolder& a, const SaveFolder& b) { return a.newest > b.newest; });
    std::vector<SaveFolder> out;
    std::vector<std::string> seen;
    for (SaveFolder& f : all) {
        if (out.size() == most)
            break;
        // Exactly: through Z:, two names that differ in case may be two
        // Linux folders.
        std::string key = f.folder;
        while (key.size() > 3 && key.back() == '\\')
            key.pop_back();
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            continue;
        seen.push_back(std::move(key));
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace hoardwright::savefinder
