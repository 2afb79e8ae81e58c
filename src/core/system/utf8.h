#pragma once

#include <string_view>

namespace hoardwright::system {

// Whether text is well-formed UTF-8 (no overlong form, no surrogate, at
// most U+10FFFF): both dialogs take paths as UTF-16, and a folder whose
// name does not convert whole cannot be opened by them.
bool isUtf8(std::string_view text);

}  // namespace hoardwright::system
