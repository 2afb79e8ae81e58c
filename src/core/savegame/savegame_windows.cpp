#include "savegame.h"

#include "patchsteps_windows.h"

namespace hoardwright::savegame {

PatchResult patchGold(const std::wstring& path, std::int32_t amount)
{
    return patchGoldWith<Win32Calls>(path, amount);
}

PatchResult patchGold(const std::string& path, std::int32_t amount)
{
    if (path.empty())
        return {PatchError::EmptyPath, 0};
    const int size = static_cast<int>(path.size());
    const int wide = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
    if (wide <= 0)
        return {PatchError::OpenFailed, static_cast<int>(::GetLastError())};
    std::wstring widePath(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, widePath.data(), wide);
    return patchGold(widePath, amount);
}

}  // namespace hoardwright::savegame
