#pragma once

#include "savegame.h"

#include <cstdint>

namespace hoardwright::savegame {

// What each system's look at a save tells the patch, before it is opened
// and again on the open file.
struct FileFacts {
    bool regularFile = false;  // not a folder, device, pipe or socket
    std::uint64_t size = 0;
    bool readOnly = false;  // no write permission bit, or the read-only attribute
};

// Which refusal the facts call for, in the one order both systems keep:
// something that is not a file first (its size means nothing), then a file
// too short to hold the gold field (not a save), then a protected one.
constexpr PatchError refusal(const FileFacts& facts)
{
    if (!facts.regularFile)
        return PatchError::NotRegularFile;
    if (facts.size < static_cast<std::uint64_t>(kGoldOffset))
        return PatchError::TooShort;
    if (facts.readOnly)
        return PatchError::ReadOnly;
    return PatchError::None;
}

}  // namespace hoardwright::savegame
