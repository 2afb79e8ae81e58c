#include "core/savefinder/records/settingsfile.h"

#include "core/savefinder/places/winehome_windows.h"
#include "core/savefinder/places/winepaths.h"
#include "core/system/finalpath_windows.h"
#include "core/system/handle_windows.h"
#include "core/system/paths.h"
#include "core/system/text_windows.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace hoardwright::savefinder {

namespace {

using system::FileHandle;

constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;

std::uint64_t sizeOf(DWORD high, DWORD low)
{
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// Under Wine, drive Z: is the Linux root, and the kernel's files and the
// devices (/proc, /sys, /dev) are no launcher's records, whatever links
// there: the path the handle was opened at, links followed, is looked at.
bool ofTheLinuxKernel(HANDLE file)
{
    if (!runningUnderWine())
        return false;
    const auto final = system::finalPathOf(file);
    if (!final)
        return true;
    const auto onLinux = linuxPathFromZ(*final);
    return onLinux && system::isLinuxSystemPath(*onLinux);
}

}  // namespace

std::optional<RecordFile> loadRecordFile(const std::string& path, std::uint64_t most)
{
    const std::wstring wide = system::utf16(path);
    // Looked at before it is opened: a folder or a device never is.
    WIN32_FILE_ATTRIBUTE_DATA looked {};
    if (wide.empty() || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &looked)
        || (looked.dwFileAttributes & kNotAFile) || sizeOf(looked.nFileSizeHigh, looked.nFileSizeLow) > most)
        return std::nullopt;
    // A link to a file counts (Windows follows it); the launcher may be
    // writing the file meanwhile, or replace it.
    const FileHandle file(CreateFileW(wide.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    BY_HANDLE_FILE_INFORMATION opened {};
    if (!file || GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &opened)
        || (opened.dwFileAttributes & kNotAFile) || ofTheLinuxKernel(file.get()))
        return std::nullopt;
    const std::uint64_t size = sizeOf(opened.nFileSizeHigh, opened.nFileSizeLow);
    if (size > most)
        return std::nullopt;
    RecordFile record;
    record.volume = opened.dwVolumeSerialNumber;
    record.index = sizeOf(opened.nFileIndexHigh, opened.nFileIndexLow);
    // What the file held when it was looked at: one that grows meanwhile
    // is read to that size, never past the bound.
    record.bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    DWORD done = 0;
    while (got < record.bytes.size()
           && ReadFile(file.get(), record.bytes.data() + got,
                       static_cast<DWORD>(std::min<std::size_t>(record.bytes.size() - got, 1 << 20)), &done, nullptr)
           && done > 0)
        got += done;
    record.bytes.resize(got);
    return record;
}

}  // namespace hoardwright::savefinder
