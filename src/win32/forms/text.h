#pragma once

#include "core/system/text_windows.h"

// The Windows face converts the core's UTF-8 texts with the one conversion
// the core's Windows files use too.
namespace hoardwright::win32 {

using system::utf16;
using system::utf8;

}  // namespace hoardwright::win32
