/*
 * Asks Windows where an open file or folder really lies and gives the answer in UTF-8. finalPath
 * opens a path just long enough to pass its handle to finalPathOf.
 */
#include "core/system/finalpath_windows.h"

#include "core/system/handle_windows.h"
#include "core/system/text_windows.h"

#include <windows.h>

namespace hoardwright::system {

std::optional<std::string> finalPathOf(void* handle)
{
    std::wstring final(32768, L'\0');
    const DWORD n = GetFinalPathNameByHandleW(static_cast<HANDLE>(handle), final.data(),
                                              static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // On success n leaves out the terminator; for a buffer too small it is the size needed, so
    // both ends of the range mean failure.
    if (n == 0 || n >= final.size())
        return std::nullopt;
    final.resize(n);
    // "\\?\Z:\home" is "Z:\home", "\\?\UNC\server\share" is "\\server\share".
    if (final.starts_with(L"\\\\?\\UNC\\"))
        final.erase(2, 6);
    else if (final.starts_with(L"\\\\?\\"))
        final.erase(0, 4);
    std::string out = utf8(final);
    if (out.empty())
        return std::nullopt;
    return out;
}

std::optional<std::string> finalPath(const std::string& path)
{
    const std::wstring wide = utf16(path);
    if (wide.empty())
        return std::nullopt;
    // Backup semantics are what let CreateFileW open a folder; sharing read, write and delete
    // avoids a conflict with programs that have the file open.
    const FileHandle handle(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle)
        return std::nullopt;
    return finalPathOf(handle.get());
}

}  // namespace hoardwright::system
