/*
 * Converts between UTF-8 and UTF-16 in two passes: the first call checks the text and measures the
 * result, the second fills a string of that size. A failure gives an empty text, so a caller that
 * passed a non-empty one can tell.
 */
#include "text_windows.h"

#include <windows.h>

#include <limits>

namespace hoardwright::system {

std::wstring utf16(std::string_view text)
{
    // The Windows calls take the length as an int; a longer text is refused before the cast could
    // change its size.
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return {};
    const int size = static_cast<int>(text.size());
    // With an explicit length, n counts no terminator.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), n) != n)
        return {};
    return out;
}

std::string utf8(std::wstring_view text)
{
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return {};
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, out.data(), n, nullptr, nullptr) != n)
        return {};
    return out;
}

}  // namespace hoardwright::system
