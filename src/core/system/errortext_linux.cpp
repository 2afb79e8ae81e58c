#include "errortext.h"

#include <cstring>
#include <locale.h>

namespace hoardwright::system {

namespace {

// strerror_r comes in two shapes: POSIX's returns 0 and fills the buffer,
// GNU's returns the text, which may not be in the buffer at all. Whichever
// the C library declares, one of these takes its result.
[[maybe_unused]] const char* fromStrerrorR(int result, const char* buffer)
{
    return result == 0 ? buffer : nullptr;
}

[[maybe_unused]] const char* fromStrerrorR(const char* result, const char*)
{
    return result;
}

std::string trimmed(const char* text)
{
    std::string out = text ? text : "";
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out;
}

}  // namespace

std::string errorText(int code)
{
    if (code == 0)
        return {};
#if HOARDWRIGHT_HAVE_STRERRORDESC_NP
    // glibc 2.32 and later: the English text, never translated, and null for
    // a code it does not know.
    return trimmed(strerrordesc_np(code));
#else
    // Elsewhere the C library's text in the "C" locale, set for this thread
    // alone while it is asked: the program's locale may be the player's
    // language, the sentence around the reason is English.
    char buffer[256] = {};
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const locale_t previous = c ? uselocale(c) : static_cast<locale_t>(0);
    const char* text = fromStrerrorR(strerror_r(code, buffer, sizeof buffer), buffer);
    std::string out = trimmed(text);
    if (c) {
        uselocale(previous);
        freelocale(c);
    }
    return out;
#endif
}

}  // namespace hoardwright::system
