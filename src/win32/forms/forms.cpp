/*
 * Turns a stored layout into a live top-level window and handles its keys, focus and messages.
 * registerClass must run first, since it sets the module instance that the constructor loads and
 * creates with. The constructor makes the window, which WM_NCCREATE ties to its object, and then
 * layOut makes the controls; a later change of resolution runs layOut again over the same
 * controls. After show, the message loop offers key presses to preTranslate, while windowProc
 * passes messages through handleMessage to the virtual handlers.
 */
#include "win32/forms/forms.h"

#include "win32/goldfield/TCSpinEdit.h"
#include "win32/forms/application.h"
#include "win32/forms/text.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <stdexcept>

namespace hoardwright::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"TForm";
// Null until registerClass has succeeded, so it also serves as the "already registered" mark.
HINSTANCE moduleInstance = nullptr;

// GetDpiForWindow and AdjustWindowRectExForDpi came with Windows 10; on
// older systems the screen's one resolution is used instead.
UINT dpiForWindow(HWND window)
{
    using Fn = UINT(WINAPI*)(HWND);
    // Looked up by name at run time: a direct import would keep the program from starting where
    // user32 lacks the function. The static keeps the answer, null included, for later calls.
    static const auto fn = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    // A result of 0 means the window was not valid; the screen's resolution is used then too.
    if (fn)
        if (const UINT dpi = fn(window))
            return dpi;
    const WindowDC screen(nullptr);
    const int dpi = GetDeviceCaps(screen.get(), LOGPIXELSY);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

BOOL adjustWindowRect(RECT* rect, DWORD style, DWORD exStyle, UINT dpi)
{
    using Fn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto fn = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    return fn ? fn(rect, style, FALSE, exStyle, dpi) : AdjustWindowRectEx(rect, style, FALSE, exStyle);
}

int textHeight(HWND window, HFONT font)
{
    const WindowDC dc(window);
    // Declared after the device context, so it is destroyed before it.
    const Selected selected(dc.get(), font);
    TEXTMETRICW metrics {};
    GetTextMetricsW(dc.get(), &metrics);
    return metrics.tmHeight;
}

bool isClass(HWND window, const wchar_t* name)
{
    // Window class names ignore case, hence the comparison. A null window gives false, so callers
    // can pass GetFocus() unchecked.
    wchar_t found[32];
    return window && GetClassNameW(window, found, 32) && lstrcmpiW(found, name) == 0;
}

bool isPushButton(HWND window)
{
    if (!isClass(window, L"Button"))
        return false;
    // The button type is a number in the low bits, not a set of flags, so it is masked out and
    // compared. Both values count, because onCommand switches the focused button to
    // BS_DEFPUSHBUTTON.
    const auto type = GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

BYTE charsetNamed(const std::wstring& name)
{
    return name == L"ANSI_CHARSET" ? ANSI_CHARSET : DEFAULT_CHARSET;
}

// The size a one-line label needs for its text in its font, measured on
// the given window's screen.
SIZE labelSize(HWND window, HFONT font, const std::wstring& text, bool literal)
{
    RECT needed {0, 0, 0, 0};
    const WindowDC dc(window);
    const Selected selected(dc.get(), font);
    // DT_CALCRECT measures without drawing. Empty text is measured as a space to get the height of
    // a line, and its width is then returned as 0. A literal label shows "&" as a character, so it
    // must be measured as one.
    DrawTextW(dc.get(), text.empty() ? L" " : text.c_str(), -1, &needed,
              DT_CALCRECT | DT_SINGLELINE | DT_LEFT | (literal ? DT_NOPREFIX : 0));
    return {text.empty() ? 0 : needed.right, needed.bottom};
}

void sizeLabel(HWND label)
{
    const SIZE size = labelSize(label, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)),
                                windowText(label), (GetWindowLongPtrW(label, GWL_STYLE) & SS_NOPREFIX) != 0);
    SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

POINT centredPosition(const RECT& screen, SIZE window)
{
    const forms::Point at =
        forms::centredPosition(formsRect(screen), {static_cast<int>(window.cx), static_cast<int>(window.cy)});
    return {at.x, at.y};
}

RECT primaryScreen()
{
    MONITORINFO info {};
    info.cbSize = sizeof info;
    // The primary monitor has its top left corner at (0, 0), so that point finds it.
    if (GetMonitorInfoW(MonitorFromPoint(POINT {0, 0}, MONITOR_DEFAULTTOPRIMARY), &info))
        return info.rcMonitor;
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

std::wstring applicationTitle(const std::wstring& programPath)
{
    // The core's title rule gets its lower-casing from here, so Windows' own conversion is used,
    // with UTF-8 on both sides. Empty text skips the call.
    const auto lowerCase = [](std::string_view text) {
        std::wstring wide = utf16(text);
        if (!wide.empty())
            CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
        return utf8(wide);
    };
    return utf16(forms::applicationTitle(utf8(programPath), lowerCase));
}

std::wstring windowText(HWND window)
{
    // One more than the length leaves room for the NUL. The second call returns the characters
    // really copied, and resizing to that drops the NUL.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

void setLabelCaption(HWND label, const std::wstring& caption)
{
    // An unchanged caption costs no resize or repaint.
    if (windowText(label) == caption)
        return;
    SetWindowTextW(label, caption.c_str());
    // Must follow the new text, because sizeLabel reads the caption back from the window.
    sizeLabel(label);
    InvalidateRect(label, nullptr, TRUE);
}

void TForm::registerClass(HINSTANCE instance)
{
    if (moduleInstance)
        return;
    Icon icon(static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                            GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR)));
    Icon smallIcon(static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR)));
    WNDCLASSEXW form {};
    form.cbSize = sizeof form;
    form.lpfnWndProc = windowProc;
    form.hInstance = instance;
    form.hIcon = icon.get();
    form.hIconSm = smallIcon.get();
    form.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // Windows takes a system colour as a class brush in the form of its index plus one.
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.lpszClassName = kFormClass;
    if (!RegisterClassExW(&form))
        throw std::runtime_error("The form's window class cannot be registered");
    // The class keeps its icons for the rest of the process.
    icon.release();
    smallIcon.release();
    // Set last, so that after a failed registration a later call tries again instead of returning
    // early.
    moduleInstance = instance;
}

TForm::TForm(const wchar_t* layoutName)
    : layout_(loadFormLayout(moduleInstance, layoutName))
{
    // The DS_ bits speak to the dialog manager, which does not make this window. WS_VISIBLE is
    // removed so that the window stays hidden until show() has placed it.
    const DWORD style = (layout_.style & ~(DS_SETFONT | DS_SHELLFONT | DS_MODALFRAME | WS_VISIBLE)) | WS_CLIPCHILDREN;
    // The window procedure takes the window as it is made (WM_NCCREATE), so
    // that its first messages find it.
    if (!CreateWindowExW(layout_.exStyle | WS_EX_CONTROLPARENT, kFormClass, layout_.caption.c_str(), style,
                         CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr, nullptr, moduleInstance, this))
        throw std::runtime_error("The form's window cannot be made");
    // The window is made with no size, because its resolution can be asked only once it exists;
    // layOut then sizes it.
    layOut(static_cast<int>(dpiForWindow(window_)));
}

TForm::~TForm() = default;

HWND TForm::makeControl(const ControlLayout& c, RECT place)
{
    // Here place.right and place.bottom hold the width and height, as layOut fills them. For a
    // child window, the menu argument carries the control's id.
    const HWND control = CreateWindowExW(c.exStyle, c.className.c_str(), c.text.c_str(),
                                         c.style | WS_CHILD | WS_VISIBLE, place.left, place.top, place.right,
                                         place.bottom, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)),
                                         moduleInstance, nullptr);
    if (!control)
        throw std::runtime_error("A control of the form cannot be made");
    // The stored settings go to the gold field alone; for other controls only layOut looks at
    // them, for their font.
    if (TCSpinEdit* field = TCSpinEdit::fromWindow(control))
        for (const auto& [name, value] : c.properties)
            field->setProperty(name, value);
    return control;
}

HFONT TForm::makeFont(int pixelHeight, const std::wstring& name, BYTE charset)
{
    Font font(CreateFontW(pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, name.c_str()));
    if (!font)
        throw std::runtime_error("A font of the form cannot be made");
    // The form owns the font; the returned handle stays valid while it is in fonts_.
    fonts_.push_back(std::move(font));
    return fonts_.back().get();
}

SIZE TForm::frameSizeFor(SIZE client) const
{
    // The client area starts at (0, 0), so the frame's left and top come back zero or negative.
    // The full size is therefore a difference of edges.
    RECT frame {0, 0, client.cx, client.cy};
    adjustWindowRect(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)),
                     static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)), static_cast<UINT>(dpi_));
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// Fonts at the screen's resolution; every place and size, the own fonts
// and the client area scaled by the form font's measured text height
// against the 13 pixels the layout was drawn with.
void TForm::layOut(int dpi)
{
    dpi_ = dpi;
    // The fonts in use until now go once the controls have their new ones;
    // should the layout stop half-way, some controls still use them, and
    // they then stay with the form until it goes.
    std::vector<Font> old;
    old.swap(fonts_);
    struct KeepOnError {
        std::vector<Font>& old;
        std::vector<Font>& kept;
        // The count at entry is compared in the destructor, so that a throw out of this layout is
        // told from an exception already under way. keepOnError is declared after old and so is
        // destroyed first, while the old fonts still exist.
        const int exceptions = std::uncaught_exceptions();
        ~KeepOnError()
        {
            if (std::uncaught_exceptions() > exceptions)
                std::move(old.begin(), old.end(), std::back_inserter(kept));
        }
    } keepOnError {old, fonts_};
    // A negative height asks for the character height without internal leading. For example, 8
    // points at 96 dpi is 8 * 96 / 72 = 10.67, rounded to -11.
    const HFONT formFont = makeFont(-MulDiv(layout_.fontPoints, dpi, 72), layout_.fontName, DEFAULT_CHARSET);
    const int measured = textHeight(window_, formFont);
    // With a measured height of 16, a stored length of 65 becomes 65 * 16 / 13 = 80.
    const auto s = [measured](LONG v) { return scaled(static_cast<int>(v), measured); };

    // The first time, each control is made in its place, in its font and
    // (a label) at its text's size: moving and sizing it afterwards costs
    // the window's start-up several trips to the window system a control.
    const bool first = !made_;
    made_ = true;
    for (const ControlLayout& c : layout_.controls) {
        HFONT font = formFont;
        // A control with its own height gets its own font, which falls back to the form's typeface
        // when no name is stored. A height that is not a number makes std::stoi throw and stops
        // the layout.
        if (const auto height = c.property(L"Font.Height"))
            font = makeFont(s(std::stoi(*height)), c.property(L"Font.Name").value_or(layout_.fontName),
                            charsetNamed(c.property(L"Font.Charset").value_or(L"")));
        RECT place {s(c.bounds.left), s(c.bounds.top), s(c.bounds.right - c.bounds.left),
                    s(c.bounds.bottom - c.bounds.top)};  // left, top, width, height
        const bool label = lstrcmpiW(c.className.c_str(), L"Static") == 0;
        if (first && label) {
            // The stored size of a label is ignored, because its text may need another width in
            // the font really in use.
            const SIZE size = labelSize(window_, font, c.text, (c.style & SS_NOPREFIX) != 0);
            place.right = size.cx;
            place.bottom = size.cy;
        }
        const HWND control = first ? makeControl(c, place) : GetDlgItem(window_, c.id);
        // Sent before the height and label size are worked out, as sizeLabel asks the control for
        // its font. FALSE leaves the repaint to the InvalidateRect after the loop.
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        int height = place.bottom;
        // The field may grow beyond its stored height but never shrinks below it.
        if (const TCSpinEdit* field = TCSpinEdit::fromWindow(control))
            height = std::max(height, field->neededHeight());
        if (!first || height != place.bottom)
            SetWindowPos(control, nullptr, place.left, place.top, place.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
        if (!first && label)
            sizeLabel(control);
    }
    const SIZE frame = frameSizeFor({s(layout_.clientSize.cx), s(layout_.clientSize.cy)});
    SetWindowPos(window_, nullptr, 0, 0, frame.cx, frame.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window_, nullptr, TRUE);
    // In the constructor's call this reaches TForm's own version, not an override, because the
    // derived part of the object does not exist yet.
    laidOut();
}

void TForm::show()
{
    RECT frame;
    GetWindowRect(window_, &frame);
    const POINT at = centredPosition(primaryScreen(), {frame.right - frame.left, frame.bottom - frame.top});
    SetWindowPos(window_, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Focus rectangles are always shown: the player sees which button
    // Enter and Space press.
    SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    // Set before the window is shown: showing activates it, and onActivate gives the focus to this
    // control.
    lastFocus_ = GetNextDlgTabItem(window_, nullptr, FALSE);
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    SetForegroundWindow(window_);
    if (lastFocus_)
        SetFocus(lastFocus_);
    shown();
}

void TForm::close()
{
    // Takes the same path as the title bar's close button. By default the window is destroyed
    // before this returns, and window_ is then null.
    SendMessageW(window_, WM_CLOSE, 0, 0);
}

void TForm::moveFocus(bool backwards)
{
    const HWND focus = GetFocus();
    // With the focus outside the form the search starts from null, which gives the first or last
    // tab stop.
    const HWND next = GetNextDlgTabItem(window_, IsChild(window_, focus) ? focus : nullptr, backwards);
    if (!next)
        return;
    // Selects the whole text, so that typing after Tab replaces the old number.
    if (TCSpinEdit* field = TCSpinEdit::fromWindow(next); field && field->AutoSelect)
        SendMessageW(next, EM_SETSEL, 0, -1);
    SetFocus(next);
}

bool TForm::preTranslate(const MSG& message)
{
    if (message.message != WM_KEYDOWN || (message.hwnd != window_ && !IsChild(window_, message.hwnd)))
        return false;
    // A negative key state means the key is down. Combinations with Ctrl or Alt keep their usual
    // handling.
    if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0)
        return false;
    const HWND focus = GetFocus();
    switch (message.wParam) {
    case VK_TAB:
        moveFocus(GetKeyState(VK_SHIFT) < 0);
        return true;
    case VK_RETURN:
        // Pressed at once, as a click; in the gold field it presses nothing.
        if (isPushButton(focus) && IsWindowEnabled(focus))
            SendMessageW(window_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED),
                         reinterpret_cast<LPARAM>(focus));
        // Counts as used even when nothing was pressed; otherwise IsDialogMessageW would turn
        // Enter into a press of its default button.
        return true;
    case VK_ESCAPE:
        // Swallowed, because IsDialogMessageW would turn Escape into a cancel command.
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        // Outside a push button the arrows stay with the control, such as the caret in the gold
        // field. Between buttons, Left and Up go back, Right and Down forward.
        if (!isPushButton(focus))
            return false;
        moveFocus(message.wParam == VK_LEFT || message.wParam == VK_UP);
        return true;
    default:
        return false;
    }
}

LRESULT CALLBACK TForm::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        // lpCreateParams is the form that the constructor passed to CreateWindowExW. window_ has
        // to be set here, since messages arrive before that call returns.
        auto* form = static_cast<TForm*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->window_ = window;
        form->ownedWindow_.reset(window);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages come before WM_NCCREATE, when no form is attached yet.
    if (!form)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Destroyed by the system (closed, or a failed creation): there is
        // nothing left to own.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->ownedWindow_.release();
        form->window_ = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return runHandler([&] { return form->handleMessage(message, wParam, lParam); });
}

LRESULT TForm::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        onCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_ACTIVATE:
        onActivate(LOWORD(wParam) != WA_INACTIVE);
        return 0;
    case WM_TIMER:
        onTimer(wParam);
        return 0;
    case 0x02E0:  // WM_DPICHANGED
        onDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_DESTROY:
        // Posts the WM_QUIT that makes GetMessageW return 0 and ends the application's loop;
        // closing another form leaves the loop running.
        if (mainForm_)
            PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window_, message, wParam, lParam);
    }
}

void TForm::onCommand(int id, int code, HWND control)
{
    // Commands from a menu or an accelerator carry no control window and are ignored.
    if (!control)
        return;
    switch (code) {
    case BN_CLICKED:
        onClick(id);
        break;
    case BN_SETFOCUS:
    case BN_KILLFOCUS:
        // The focused button looks like the default one: Enter presses it.
        if (isPushButton(control))
            SendMessageW(control, BM_SETSTYLE, (code == BN_SETFOCUS ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | BS_NOTIFY,
                         TRUE);
        break;
    default:
        break;
    }
}

// A plain window forgets which control had the focus when it is
// deactivated (by a box, a dialog or another program); a form gives it
// back when it is active again.
void TForm::onActivate(bool active)
{
    if (!active) {
        const HWND focus = GetFocus();
        // If the focus is not on a control of this form, the control remembered earlier is kept.
        if (IsChild(window_, focus))
            lastFocus_ = focus;
        return;
    }
    // The remembered control may be gone by now; the first tab stop then takes the focus.
    if (lastFocus_ && IsWindow(lastFocus_))
        SetFocus(lastFocus_);
    else if (const HWND first = GetNextDlgTabItem(window_, nullptr, FALSE))
        SetFocus(first);
}

void TForm::onDpiChanged(int dpi, const RECT& suggested)
{
    layOut(dpi);
    // Only the suggested position is taken. The size comes from layOut, which follows the measured
    // text height and can differ from Windows' proportional suggestion.
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace hoardwright::win32
