#pragma once

#include <windows.h>

// A file handle, closed when its owner goes (an exception included): the
// one owner of a raw file handle in the Windows halves of the core.
namespace hoardwright::system {

class FileHandle {
public:
    explicit FileHandle(HANDLE handle)
        : handle_(handle)
    {}
    ~FileHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

}  // namespace hoardwright::system
