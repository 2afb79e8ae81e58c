#include "savegame.h"

#include "patchsteps_windows.h"

#include "core/system/text_windows.h"

namespace hoardwright::savegame {

PatchResult patchGold(const std::wstring& path, std::int32_t amount)
{
    return patchGoldWith<Win32Calls>(path, amount);
}

PatchResult patchGold(const std::string& path, std::int32_t amount)
{
    if (path.empty())
        return {PatchError::EmptyPath, 0};
    // A name that is not UTF-8 is refused, never guessed at: the file it
    // might stand for is not necessarily the one meant.
    const std::wstring widePath = system::utf16(path);
    if (widePath.empty())
        return {PatchError::OpenFailed, ERROR_NO_UNICODE_TRANSLATION};
    return patchGold(widePath, amount);
}

}  // namespace hoardwright::savegame
