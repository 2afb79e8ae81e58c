#pragma once

#include <windows.h>

#include <string>

namespace hoardwright::win32 {

// A tooltip over a one-line label that the window's edge cuts off, showing
// its whole text; a label that fits has none. The label takes no mouse
// input of its own (a plain static), so the tip is the form's, over the
// label's place.
class LabelTip {
public:
    LabelTip(HWND form, HWND label);
    ~LabelTip();
    LabelTip(const LabelTip&) = delete;
    LabelTip& operator=(const LabelTip&) = delete;

    // Follows the label's text, place and size; call after any change.
    void update();

    // The text the tip shows; empty when the label fits.
    std::wstring text() const;
    HWND handle() const { return tip_; }

private:
    bool make();

    HWND form_;
    HWND label_;
    HWND tip_ = nullptr;
};

}  // namespace hoardwright::win32
