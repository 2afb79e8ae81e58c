/*
 * Tells the game's own files from saves by name alone: fileNameOf cuts the name out of a path, and
 * isGameFileName then wants both the save stem and, through isShippedKind, an extension from the
 * table.
 */
#include "savename.h"

#include "core/system/ascii.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace hoardwright::savegame {

namespace {

constexpr std::string_view kShippedKinds[] = {
    "exe", "dll", "com", "bat",  "cmd",  "pif", "scr", "msi", "sys", "drv", "ocx", "cpl", "ico",     "cur", "lnk",
    "url", "txt", "pdf", "htm",  "html", "ini", "cfg", "log", "hlp", "chm", "doc", "rtf", "reg",     "inf", "cab",
    "bmp", "png", "jpg", "jpeg", "gif",  "wav", "mp3", "ogg", "avi", "mpg", "ttf", "fon", "desktop", "sh"};

}  // namespace

bool isShippedKind(std::string_view fileName)
{
    // The last dot decides: "darkomen.sav.exe" gives "exe" and matches, "darkomen.exe.sav" gives
    // "sav" and does not.
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view extension = fileName.substr(dot + 1);
    return std::any_of(std::begin(kShippedKinds), std::end(kShippedKinds),
                       [extension](std::string_view kind) { return system::equalsCaseBlind(kind, extension); });
}

bool isGameFileName(std::string_view fileName)
{
    // Without the '*' nine characters remain, dot included, so "darkomen2.exe" fails the
    // comparison.
    const std::string_view stem = kSaveNamePattern.substr(0, kSaveNamePattern.size() - 1);  // "darkomen."
    return fileName.size() >= stem.size() && system::equalsCaseBlind(fileName.substr(0, stem.size()), stem)
           && isShippedKind(fileName);
}

// The result is a view into the caller's path, which must outlive it.
std::string_view fileNameOf(std::string_view path)
{
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("\\/");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (slash == std::string_view::npos && name.size() >= 2 && name[1] == ':')
        name.remove_prefix(2);  // "C:DARKOMEN.EXE", relative to the drive's folder
    // Must follow the drive prefix's removal, or "C:DARKOMEN.EXE" would shrink to "C".
    name = name.substr(0, name.find(':'));
    // Trimmed after the stream is cut, so "DARKOMEN.EXE.::$DATA" also ends as "DARKOMEN.EXE".
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.remove_suffix(1);
    return name;
#else
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
#endif
}

}  // namespace hoardwright::savegame
