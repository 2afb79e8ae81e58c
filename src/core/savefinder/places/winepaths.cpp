/*
 * Converts paths between their Linux form and their drive Z: form by text alone, never touching
 * the disk; a path without a counterpart gives an empty result.
 */
#include "core/savefinder/places/winepaths.h"

#include <algorithm>

namespace hoardwright::savefinder {

namespace {

// "Z:" or "Z:\..." in either case; "Z:root", relative to the drive's current folder, is refused.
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
    // The size test keeps a home of "/" whole.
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
    // A bare "Z:" is the root, as "Z:\" is.
    if (windowsPath.empty())
        return std::string(1, '/');
    std::string out(windowsPath);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

}  // namespace hoardwright::savefinder
