/*
 * Splits, joins and classifies paths as text alone, without asking the file system. lastPart and
 * parentOf take the same steps: rootLength measures the root, trimmedEnd leaves out separators
 * after the path, and lastPartStart walks back to the separator before the last part. The later
 * steps stop at the root's end, so a root is never cut. Narrow and wide overloads run the same
 * templates.
 */
#include "paths.h"

namespace hoardwright::system {

namespace {

template <typename Char>
std::basic_string<Char> joined(std::basic_string_view<Char> folder, std::basic_string_view<Char> name)
{
    std::basic_string<Char> path(folder);
    if (!path.empty() && path.back() != Char('\\') && path.back() != Char('/'))
        path += Char('\\');
    path += name;
    return path;
}

template <typename Char>
bool isSeparator(Char c, Char separator)
{
    return c == Char('/') || (separator != Char('/') && c == Char('\\'));
}

// How much of a path its root takes: "/" on Linux; on Windows "C:\" or
// "C:", "\\server\share\" (or without its last separator), or a lone
// "\". 0 for a relative path.
template <typename Char>
std::size_t rootLength(std::basic_string_view<Char> path, Char separator)
{
    if (path.empty())
        return 0;
    if (separator == Char('/'))
        return path[0] == Char('/') ? 1 : 0;
    // The separator belongs to the root only when it is there: "C:\x" gives 3, "C:x" gives 2.
    if (path.size() >= 2 && path[1] == Char(':')
        && ((path[0] >= Char('A') && path[0] <= Char('Z')) || (path[0] >= Char('a') && path[0] <= Char('z'))))
        return path.size() >= 3 && isSeparator(path[2], separator) ? 3 : 2;
    if (path.size() >= 2 && isSeparator(path[0], separator) && isSeparator(path[1], separator)) {
        // A share's root: its server and its name.
        std::size_t at = 2;
        // For "\\server\share\x" the first round stops at 8, after the server, and the second at
        // 14, after the share; the separator there makes the root 15 long.
        for (int part = 0; part < 2; ++part) {
            while (at < path.size() && isSeparator(path[at], separator))
                ++at;
            while (at < path.size() && !isSeparator(path[at], separator))
                ++at;
        }
        return at < path.size() ? at + 1 : at;
    }
    return isSeparator(path[0], separator) ? 1 : 0;
}

// The end of the path with the separators after it ignored, never inside
// its root.
template <typename Char>
std::size_t trimmedEnd(std::basic_string_view<Char> path, std::size_t root, Char separator)
{
    std::size_t end = path.size();
    while (end > root && isSeparator(path[end - 1], separator))
        --end;
    return end;
}

// Where the last part starts, never before the end of the root.
template <typename Char>
std::size_t lastPartStart(std::basic_string_view<Char> path, std::size_t root, std::size_t end, Char separator)
{
    std::size_t start = end;
    while (start > root && !isSeparator(path[start - 1], separator))
        --start;
    return start;
}

template <typename Char>
std::basic_string<Char> lastPartOf(std::basic_string_view<Char> path, Char separator)
{
    // For "C:\games\" the root is 3, the end 8 and the start 3, which gives "games". For a root
    // alone start and end meet, and the part is empty.
    const std::size_t root = rootLength(path, separator);
    const std::size_t end = trimmedEnd(path, root, separator);
    const std::size_t start = lastPartStart(path, root, end, separator);
    return std::basic_string<Char>(path.substr(start, end - start));
}

template <typename Char>
std::basic_string<Char> parentOfPath(std::basic_string_view<Char> path, Char separator)
{
    const std::size_t root = rootLength(path, separator);
    std::size_t cut = lastPartStart(path, root, trimmedEnd(path, root, separator), separator);
    // Drops the separators between parent and last part: in "/a//b/" the cut goes from 4 to 2 and
    // leaves "/a". In "C:\games" it stays at 3, so the root keeps its separator.
    while (cut > root && isSeparator(path[cut - 1], separator))
        --cut;
    return std::basic_string<Char>(path.substr(0, cut));
}

}  // namespace

bool isLinuxSystemPath(std::string_view path)
{
    // One character is always left, so "///" becomes "/" and is caught as the root below.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (path.empty() || path == "/")
        return true;
    // The size test comes before the index, so the character after the prefix is read only when
    // the path has one.
    for (const std::string_view kernel : {"/proc", "/sys", "/dev"})
        if (path.substr(0, kernel.size()) == kernel && (path.size() == kernel.size() || path[kernel.size()] == '/'))
            return true;
    return false;
}

std::string lastPart(std::string_view path, char separator)
{
    return lastPartOf(path, separator);
}

std::wstring lastPart(std::wstring_view path, wchar_t separator)
{
    return lastPartOf(path, separator);
}

std::string parentOf(std::string_view path, char separator)
{
    return parentOfPath(path, separator);
}

std::wstring parentOf(std::wstring_view path, wchar_t separator)
{
    return parentOfPath(path, separator);
}

std::wstring joinPath(std::wstring_view folder, std::wstring_view name)
{
    return joined(folder, name);
}

std::string joinPath(std::string_view folder, std::string_view name)
{
    return joined(folder, name);
}

std::string joinLinuxPath(std::string_view folder, std::string_view name)
{
    // The root becomes empty here and gets its "/" back from the one added below.
    while (!folder.empty() && folder.back() == '/')
        folder.remove_suffix(1);
    std::string out(folder);
    out += '/';
    out += name;
    return out;
}

}  // namespace hoardwright::system
