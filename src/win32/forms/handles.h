#pragma once

#include <windows.h>

#include <utility>

// Small owners of Windows handles: each gives its handle back to the system
// exactly once, on every road out (a return, an exception half-way through
// building a form), and none can be copied by mistake.
namespace hoardwright::win32 {

template <class Handle, class Close>
class Owned {
public:
    Owned() = default;
    explicit Owned(Handle handle)
        : handle_(handle)
    {}
    ~Owned() { reset(); }
    Owned(Owned&& other) noexcept
        : handle_(other.release())
    {}
    Owned& operator=(Owned&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    // Gives the handle up without closing it: the system or another owner
    // has it now.
    Handle release() { return std::exchange(handle_, nullptr); }

    void reset(Handle handle = nullptr)
    {
        if (const Handle old = std::exchange(handle_, handle))
            Close {}(old);
    }

private:
    Handle handle_ = nullptr;
};

struct DeleteGdiObject {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct DestroyIconHandle {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
// A window whose procedure finds its C++ object in GWLP_USERDATA: the link
// is cut before the window goes, so no message of its destruction reaches
// an object that is itself being destroyed.
struct DestroyObjectWindow {
    void operator()(HWND window) const
    {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
};

using Font = Owned<HFONT, DeleteGdiObject>;
using Bitmap = Owned<HBITMAP, DeleteGdiObject>;
using Icon = Owned<HICON, DestroyIconHandle>;
using ObjectWindow = Owned<HWND, DestroyObjectWindow>;

// A window's device context, borrowed for measuring text and given back.
class WindowDC {
public:
    explicit WindowDC(HWND window)
        : window_(window)
        , dc_(GetDC(window))
    {}
    ~WindowDC()
    {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;

    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// An object selected into a device context for a while; the one it
// replaced goes back on the way out.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ object)
        : dc_(dc)
        , old_(dc && object ? SelectObject(dc, object) : nullptr)
    {}
    ~Selected()
    {
        if (old_)
            SelectObject(dc_, old_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

}  // namespace hoardwright::win32
