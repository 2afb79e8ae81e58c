#pragma once

#include <windows.h>

// A handle, closed when its owner goes (an exception included): the one
// owner of a raw file or find handle in the Windows halves of the core.
namespace hoardwright::system {

template <BOOL(WINAPI* Close)(HANDLE)>
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle)
        : handle_(handle)
    {}
    ~OwnedHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            Close(handle_);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// What CreateFileW opens.
using FileHandle = OwnedHandle<CloseHandle>;
// What FindFirstFileExW opens.
using FindHandle = OwnedHandle<FindClose>;

}  // namespace hoardwright::system
