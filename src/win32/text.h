#pragma once

#include <string>
#include <string_view>

// The core's texts are UTF-8; Windows' own calls take UTF-16. These are
// the one place where the Windows face converts between them.
namespace hoardwright::win32 {

std::wstring utf16(std::string_view text);

// Unpaired surrogates, which no file name or typed text should hold, become
// U+FFFD.
std::string utf8(std::wstring_view text);

}  // namespace hoardwright::win32
