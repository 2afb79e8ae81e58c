#pragma once

#include <string>
#include <string_view>

// The core's texts and the save finder's paths are UTF-8; Windows' own calls
// take UTF-16. This is the one conversion between them for the Windows
// program, its face and the core's Windows files alike.
//
// It is strict: a text that is not well-formed UTF-8 (or UTF-16, with a lone
// surrogate, which NTFS allows in a name) converts to nothing at all. These
// texts name files, and a lenient conversion would put U+FFFD where it could
// not read, naming another file that may well exist: a name that cannot be
// converted must fail to open, never open something else.
namespace hoardwright::system {

// Empty when the text is empty or not UTF-8 through and through.
std::wstring utf16(std::string_view text);

// Empty when the text is empty or holds a lone surrogate.
std::string utf8(std::wstring_view text);

}  // namespace hoardwright::system
