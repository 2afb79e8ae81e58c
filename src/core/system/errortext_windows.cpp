/*
 * Turns a Windows error code into UTF-8 text, asking for the US English message first and for the
 * system's default choice of language only when that gives nothing; code 0 gives an empty text.
 */
#include "errortext.h"

#include "text_windows.h"

#include <windows.h>

namespace hoardwright::system {

namespace {

// The system's message for a code in one language (0: the user's), or
// nothing when it has none.
std::wstring lookUp(DWORD code, DWORD language)
{
    wchar_t* buffer = nullptr;
    // The system allocates the text and stores its address through the cast pointer;
    // IGNORE_INSERTS leaves marks such as %1 alone, as no arguments are passed.
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    // Freed only after the copy into text.
    LocalFree(buffer);
    return text;
}

}  // namespace

std::string errorText(int code)
{
    if (code == 0)
        return {};
    const auto value = static_cast<DWORD>(code);
    std::wstring text = lookUp(value, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (text.empty())
        text = lookUp(value, 0);
    while (!text.empty()
           && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    return utf8(text);
}

}  // namespace hoardwright::system
