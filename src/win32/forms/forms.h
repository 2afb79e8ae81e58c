#pragma once

#include "core/forms/formrules.h"
#include "win32/forms/formlayout.h"
#include "win32/forms/handles.h"

#include <windows.h>

#include <string>
#include <vector>

// How a form is brought to life from its stored layout on Windows: its
// controls made in the stored order (which is the tab order), fonts and
// places scaled to the screen's text height, a fixed frame, centred on the
// screen, and the keyboard rules of a form.
namespace hoardwright::win32 {

using forms::scaled;

// A Windows rectangle (right and bottom one past its last pixel) as the
// core's form rules take one.
inline forms::Rect formsRect(const RECT& r)
{
    return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
            static_cast<int>(r.bottom - r.top)};
}

// Where a window of the given size goes to be centred on the screen (the
// core's rule on Windows' rectangles).
POINT centredPosition(const RECT& screen, SIZE window);

// The whole primary screen, not the part left free by the task bar.
RECT primaryScreen();

// The program's title (the core's rule), lower-cased as Windows does.
std::wstring applicationTitle(const std::wstring& programPath);

std::wstring windowText(HWND window);

// A label's caption. The same caption again changes nothing, not even a
// redraw; otherwise the label sizes itself to its text on one line,
// keeping its left edge, and is cut off by the window's edge.
void setLabelCaption(HWND label, const std::wstring& caption);

class TForm {
public:
    static void registerClass(HINSTANCE instance);

    explicit TForm(const wchar_t* layoutName);
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    HWND handle() const { return window_; }
    HWND control(int id) const { return GetDlgItem(window_, id); }

    // Closing the main form ends the message loop.
    void setMainForm(bool main) { mainForm_ = main; }

    // Centres the form on the screen, shows it and gives the focus to the
    // first control in tab order.
    void show();
    void close();

    // The form's keyboard rules, before the message reaches a control: Tab
    // and Shift+Tab move through the tab order (entering the gold field
    // selects its text), Enter presses the focused button, the arrow keys
    // on a button move to the next or previous control, and Escape does
    // nothing. True when the message was used.
    bool preTranslate(const MSG& message);

    // The pixels per inch the form is laid out for.
    int dpi() const { return dpi_; }

protected:
    virtual void onClick(int id) = 0;
    // After the controls were placed and sized again (a new resolution).
    virtual void laidOut() {}
    // After the form was first shown.
    virtual void shown() {}
    // A timer of the form's own (SetTimer on its window) went off.
    virtual void onTimer(UINT_PTR) {}

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    HWND makeControl(const ControlLayout& c, RECT place);
    void layOut(int dpi);
    HFONT makeFont(int pixelHeight, const std::wstring& name, BYTE charset);
    SIZE frameSizeFor(SIZE client) const;
    void moveFocus(bool backwards);
    void onCommand(int id, int code, HWND control);
    void onActivate(bool active);
    void onDpiChanged(int dpi, const RECT& suggested);

    FormLayout layout_;
    // The fonts outlive the window and its controls that use them; the
    // window goes first, its controls with it, even when the form is left
    // half-built by an error.
    std::vector<Font> fonts_;
    ObjectWindow ownedWindow_;
    HWND window_ = nullptr;  // the owned window while it exists
    HWND lastFocus_ = nullptr;
    bool mainForm_ = false;
    bool made_ = false;  // the controls, by the first layout
    int dpi_ = 96;
};

}  // namespace hoardwright::win32
