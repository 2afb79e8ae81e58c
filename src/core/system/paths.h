#pragma once

#include <string>
#include <string_view>

namespace hoardwright::system {

// The name below the folder, with one Windows separator between them: none
// is added after a folder that already ends in "\" or "/" (a drive's root,
// "C:\"), and an empty folder gives the name alone.
std::wstring joinPath(std::wstring_view folder, std::wstring_view name);
std::string joinPath(std::string_view folder, std::string_view name);

// The same on Linux's paths, for the Linux home's places in both programs:
// one "/" between them however many the folder ends in ("/" and an empty
// folder give "/name").
std::string joinLinuxPath(std::string_view folder, std::string_view name);

// Whether a Linux path starts at the root ("/games"), as every place a
// launcher's record names must.
inline bool isAbsoluteLinuxPath(std::string_view path)
{
    return !path.empty() && path.front() == '/';
}

// Whether a path is absolute on either system: "/games", "C:\\Games",
// "C:/Games" or a share's "\\\\server\\games". Steam's records are read on
// both systems and name the paths of the system Steam runs on.
inline bool isAbsolutePath(std::string_view path)
{
    if (isAbsoluteLinuxPath(path))
        return true;
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/'))
        return true;
    return path.size() >= 3 && path[0] == '\\' && path[1] == '\\';
}

}  // namespace hoardwright::system
