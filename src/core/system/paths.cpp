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

}  // namespace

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
    while (!folder.empty() && folder.back() == '/')
        folder.remove_suffix(1);
    std::string out(folder);
    out += '/';
    out += name;
    return out;
}

}  // namespace hoardwright::system
