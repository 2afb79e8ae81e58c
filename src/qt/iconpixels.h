#pragma once

#include <cstdint>

namespace hoardwright::qt {

// One size of the window icon as plain pixels (0xAARRGGBB, row by row),
// made from the icon's PNG files when the program is built.
struct IconPixels {
    int size;
    const std::uint32_t* argb;
};

extern const IconPixels kIconPixels[];
extern const int kIconPixelsCount;

}  // namespace hoardwright::qt
