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

// The root and the kernel's folders (/proc, /sys, /dev) and what lies below
// them, compared part by part ("/procedures" is a folder like any other),
// with separators after the path ignored; an empty path counts as the
// root. No game lies there, and no launcher's record: a link or a record
// may name them ("install_path": "/"), and opening some of their files
// calls a driver. On Linux, and on Linux's paths through Z: under Wine.
bool isLinuxSystemPath(std::string_view path);

// A path's last part and the folder above it, on Linux's paths when the
// separator is "/" (a Linux name may hold a "\"), on Windows' when it is
// "\" (either separator). Separators after the path are ignored ("/a/b/"
// is "/a/b"), and so are repeated ones. A root ("/", "C:\", "C:",
// "\\server\share", "\") has no last part and is its own parent; a lone
// name has no parent (""), and is its own last part.
std::string lastPart(std::string_view path, char separator);
std::wstring lastPart(std::wstring_view path, wchar_t separator);
std::string parentOf(std::string_view path, char separator);
std::wstring parentOf(std::wstring_view path, wchar_t separator);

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
