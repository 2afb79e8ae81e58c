#pragma once

#include "core/goldfield/spinrules.h"

#include <windows.h>

#include <optional>
#include <string>

namespace hoardwright::win32 {

// The gold amount field: a one-line edit with a pair of up/down arrows
// inside it at its right-hand end. It is the system's edit control under a
// class name of its own ("TCSpinEdit", so a stored layout can name it),
// and it owns its text: what the player types stays as typed until the
// field's rules (core/goldfield/spinrules.h) say otherwise.
class TCSpinEdit {
public:
    // Registers the field's window class and its arrows' once per process.
    static void registerClasses(HINSTANCE instance);
    // The field made for a window of the class, or null for any other window.
    static TCSpinEdit* fromWindow(HWND window);

    HWND handle() const { return edit_; }
    HWND upArrow() const { return up_; }
    HWND downArrow() const { return down_; }

    // The bounds, step and read-only setting are plain values: changing
    // them leaves the text alone.
    goldfield::SpinRules Rules;
    bool EditorEnabled = true;
    bool AutoSelect = true;

    // A setting from a stored layout, by name; unknown names are ignored.
    void setProperty(const std::wstring& name, const std::wstring& value);

    // Read from the text each time. Reading does not limit; an invalid text
    // is replaced by the minimum, which is then what is read.
    int Value();
    // Limits the number and shows it as decimal text.
    void setValue(int value);

    std::wstring text() const;
    // Changes the text only when it differs, so nothing is redrawn otherwise.
    void setText(const std::wstring& text);

    void stepUp();
    void stepDown();

    // What happens when the focus leaves the field for another control of
    // the window: an invalid text becomes the minimum, a number outside the
    // bounds the nearer bound, anything else stays exactly as typed.
    void applyLeaveRule();

    // The least height the field's font needs.
    int neededHeight() const;
    // The arrow pair's width for the field's font.
    int arrowWidth() const;

private:
    friend struct SpinProcs;
    explicit TCSpinEdit(HWND edit);
    ~TCSpinEdit();

    void step(int direction);
    // Shows the text the rules decided on, if any.
    void showText(const std::optional<std::string>& shown);
    int textHeight() const;
    void createArrows();
    void placeArrows();
    // The edit's own handling of a message: the system's edit control.
    LRESULT inherited(UINT message, WPARAM wParam, LPARAM lParam);

    LRESULT onChar(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onKeyDown(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onKillFocus(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onSetFont(UINT message, WPARAM wParam, LPARAM lParam);

    HWND edit_;
    HWND up_ = nullptr;
    HWND down_ = nullptr;
};

}  // namespace hoardwright::win32
