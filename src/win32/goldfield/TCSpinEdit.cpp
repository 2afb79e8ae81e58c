#include "win32/goldfield/TCSpinEdit.h"

#include "win32/forms/application.h"
#include "win32/forms/handles.h"
#include "win32/forms/text.h"

#include <algorithm>
#include <stdexcept>

namespace hoardwright::win32 {

namespace {

constexpr wchar_t kClassName[] = L"TCSpinEdit";
constexpr wchar_t kArrowClassName[] = L"TCSpinArrow";
constexpr UINT_PTR kRepeatTimer = 1;

WNDPROC editProc = nullptr;  // the system's edit control
int editExtra = 0;           // its window bytes; ours follow them
HINSTANCE moduleInstance = nullptr;

// The arrow's black triangle, sized for the arrow so that it stays sharp at
// every resolution.
void drawTriangle(HDC dc, const RECT& face, bool up, int shift)
{
    const int faceWidth = face.right - face.left;
    const goldfield::ArrowTriangle triangle = goldfield::arrowTriangle(faceWidth);
    const int left = face.left + (faceWidth - triangle.width) / 2 + shift;
    const int top = face.top + (face.bottom - face.top - triangle.height) / 2 + shift;
    const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    for (int row = 0; row < triangle.height; ++row) {
        const auto [inset, length] = triangle.row(row, up);
        const RECT line {left + inset, top + row, left + inset + length, top + row + 1};
        FillRect(dc, &line, black);
    }
}

// One arrow of the pair: a small bevelled button with a black triangle. It
// never takes the focus; pressing it moves the focus into the edit. It
// steps when the mouse button is released over it, 400 ms after the press,
// and then every 100 ms while it is held over the arrow; dragged off the
// arrow, the repeat pauses.
struct SpinArrow {
    TCSpinEdit* field;
    bool up;
    bool pressed = false;
    bool over = false;
    bool repeating = false;

    void press(HWND self)
    {
        if (GetFocus() != field->handle())
            SetFocus(field->handle());
        SetCapture(self);
        pressed = over = true;
        repeating = false;
        SetTimer(self, kRepeatTimer, goldfield::kRepeatDelayMs, nullptr);
        InvalidateRect(self, nullptr, FALSE);
    }

    void stop(HWND self)
    {
        if (!pressed)
            return;
        pressed = false;
        KillTimer(self, kRepeatTimer);
        if (GetCapture() == self)
            ReleaseCapture();
        InvalidateRect(self, nullptr, FALSE);
    }

    void step() { up ? field->stepUp() : field->stepDown(); }

    void moved(HWND self, POINT at)
    {
        RECT client;
        GetClientRect(self, &client);
        const bool now = PtInRect(&client, at) != FALSE;
        if (now != over) {
            over = now;
            InvalidateRect(self, nullptr, FALSE);
        }
    }

    void release(HWND self, POINT at)
    {
        if (!pressed)
            return;
        moved(self, at);
        const bool click = over;
        stop(self);
        if (click)
            step();
    }

    void tick(HWND self)
    {
        if (!pressed)
            return;
        if (!repeating) {
            repeating = true;
            SetTimer(self, kRepeatTimer, goldfield::kRepeatIntervalMs, nullptr);
        }
        if (over)
            step();
    }

    void paint(HWND self)
    {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(self, &ps);
        RECT face;
        GetClientRect(self, &face);
        const bool sunken = pressed && over;
        DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (sunken ? DFCS_PUSHED : 0));
        const int shift = sunken ? 1 : 0;
        drawTriangle(dc, face, up, shift);
        EndPaint(self, &ps);
    }
};

}  // namespace

struct SpinProcs {
    static LRESULT CALLBACK field(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        return runHandler([&] { return onField(window, message, wParam, lParam); });
    }

    static LRESULT CALLBACK arrow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        return runHandler([&] { return onArrow(window, message, wParam, lParam); });
    }

    static LRESULT onField(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<TCSpinEdit*>(GetWindowLongPtrW(window, editExtra));
        if (message == WM_NCCREATE) {
            self = new TCSpinEdit(window);
            SetWindowLongPtrW(window, editExtra, reinterpret_cast<LONG_PTR>(self));
        }
        if (!self)
            return CallWindowProcW(editProc, window, message, wParam, lParam);
        switch (message) {
        case WM_CREATE: {
            const LRESULT result = self->inherited(message, wParam, lParam);
            if (result != -1)
                self->createArrows();
            return result;
        }
        case WM_CHAR:
            return self->onChar(message, wParam, lParam);
        case WM_KEYDOWN:
            return self->onKeyDown(message, wParam, lParam);
        case WM_KILLFOCUS:
            return self->onKillFocus(message, wParam, lParam);
        case WM_SETFONT:
            return self->onSetFont(message, wParam, lParam);
        case WM_SIZE: {
            const LRESULT result = self->inherited(message, wParam, lParam);
            self->placeArrows();
            return result;
        }
        case WM_PAINT: {
            // The system's edit paints its whole client area, arrows
            // included, even though it clips its children: they are drawn
            // again on top at once.
            const LRESULT result = self->inherited(message, wParam, lParam);
            for (const HWND arrow : {self->up_, self->down_})
                if (arrow)
                    RedrawWindow(arrow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            return result;
        }
        case WM_NCDESTROY: {
            const LRESULT result = self->inherited(message, wParam, lParam);
            SetWindowLongPtrW(window, editExtra, 0);
            delete self;
            return result;
        }
        default:
            return self->inherited(message, wParam, lParam);
        }
    }

    static LRESULT onArrow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<SpinArrow*>(GetWindowLongPtrW(window, 0));
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            self = new SpinArrow(*static_cast<const SpinArrow*>(create->lpCreateParams));
            SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(self));
        }
        if (!self)
            return DefWindowProcW(window, message, wParam, lParam);
        const POINT at {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        switch (message) {
        case WM_LBUTTONDOWN:
            self->press(window);
            return 0;
        case WM_MOUSEMOVE:
            if (self->pressed)
                self->moved(window, at);
            return 0;
        case WM_LBUTTONUP:
            self->release(window, at);
            return 0;
        case WM_CAPTURECHANGED:
            self->stop(window);
            return 0;
        case WM_TIMER:
            if (wParam == kRepeatTimer)
                self->tick(window);
            return 0;
        case WM_PAINT:
            self->paint(window);
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrW(window, 0, 0);
            delete self;
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
        }
    }
};

void TCSpinEdit::registerClasses(HINSTANCE instance)
{
    if (editProc)
        return;
    moduleInstance = instance;
    WNDCLASSEXW edit {};
    edit.cbSize = sizeof edit;
    if (!GetClassInfoExW(nullptr, L"Edit", &edit))
        throw std::runtime_error("The system's edit control is missing");
    editProc = edit.lpfnWndProc;
    editExtra = edit.cbWndExtra;
    edit.cbWndExtra += sizeof(LONG_PTR);
    edit.hInstance = instance;
    edit.lpfnWndProc = SpinProcs::field;
    edit.lpszClassName = kClassName;
    edit.style &= ~CS_GLOBALCLASS;
    if (!RegisterClassExW(&edit))
        throw std::runtime_error("The gold field cannot be registered");

    WNDCLASSEXW arrow {};
    arrow.cbSize = sizeof arrow;
    arrow.lpfnWndProc = SpinProcs::arrow;
    arrow.cbWndExtra = sizeof(LONG_PTR);
    arrow.hInstance = instance;
    arrow.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    arrow.lpszClassName = kArrowClassName;
    if (!RegisterClassExW(&arrow))
        throw std::runtime_error("The gold field's arrows cannot be registered");
}

TCSpinEdit* TCSpinEdit::fromWindow(HWND window)
{
    wchar_t name[32];
    if (!window || !GetClassNameW(window, name, 32) || lstrcmpiW(name, kClassName) != 0)
        return nullptr;
    return reinterpret_cast<TCSpinEdit*>(GetWindowLongPtrW(window, editExtra));
}

TCSpinEdit::TCSpinEdit(HWND edit)
    : edit_(edit)
{}

TCSpinEdit::~TCSpinEdit() = default;

LRESULT TCSpinEdit::inherited(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcW(editProc, edit_, message, wParam, lParam);
}

void TCSpinEdit::createArrows()
{
    for (const bool up : {true, false}) {
        SpinArrow init {this, up};
        const HWND arrow = CreateWindowExW(0, kArrowClassName, up ? L"Up" : L"Down", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                           edit_, nullptr, moduleInstance, &init);
        (up ? up_ : down_) = arrow;
    }
    placeArrows();
}

int TCSpinEdit::textHeight() const
{
    const WindowDC dc(edit_);
    const Selected selected(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageW(edit_, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics {};
    GetTextMetricsW(dc.get(), &metrics);
    return metrics.tmHeight;
}

int TCSpinEdit::neededHeight() const
{
    return goldfield::neededHeight(textHeight());
}

int TCSpinEdit::arrowWidth() const
{
    return goldfield::arrowWidth(textHeight());
}

void TCSpinEdit::placeArrows()
{
    if (!up_ || !down_)
        return;
    RECT client;
    GetClientRect(edit_, &client);
    const int width = arrowWidth();
    const int x = client.right - width;
    const int half = client.bottom / 2;
    MoveWindow(up_, x, 0, width, half, TRUE);
    MoveWindow(down_, x, half, width, client.bottom - half, TRUE);
}

LRESULT TCSpinEdit::onSetFont(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = inherited(message, wParam, lParam);
    // The text stops short of the arrows.
    const DWORD margins = static_cast<DWORD>(inherited(EM_GETMARGINS, 0, 0));
    inherited(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(LOWORD(margins), arrowWidth() + 1));
    placeArrows();
    return result;
}

LRESULT TCSpinEdit::onChar(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Digits and signs are typed; control characters (Backspace and the
    // Ctrl shortcuts, paste among them) pass. Pasted text is not filtered:
    // whatever ends up here, the value rules decide.
    if (goldfield::typedKey(static_cast<char32_t>(wParam)) == goldfield::TypedKey::Edit)
        return inherited(message, wParam, lParam);
    MessageBeep(MB_OK);
    return 0;
}

LRESULT TCSpinEdit::onKeyDown(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (wParam == VK_UP)
        stepUp();
    else if (wParam == VK_DOWN)
        stepDown();
    // The key still reaches the edit.
    return inherited(message, wParam, lParam);
}

LRESULT TCSpinEdit::onKillFocus(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = inherited(message, wParam, lParam);
    // Only a move to another control of the same window counts as leaving:
    // not the window losing activation, nor a box or dialog opening.
    const auto to = reinterpret_cast<HWND>(wParam);
    const HWND root = GetAncestor(edit_, GA_ROOT);
    if (to && to != root && to != up_ && to != down_ && GetAncestor(to, GA_ROOT) == root)
        applyLeaveRule();
    return result;
}

void TCSpinEdit::setProperty(const std::wstring& name, const std::wstring& value)
{
    const auto number = [&] { return std::stoi(value); };
    const auto flag = [&] { return value == L"True" || value == L"true" || value == L"1"; };
    if (name == L"MinValue")
        Rules.minValue = number();
    else if (name == L"MaxValue")
        Rules.maxValue = number();
    else if (name == L"Increment")
        Rules.increment = number();
    else if (name == L"AutoSelect")
        AutoSelect = flag();
    else if (name == L"EditorEnabled" || name == L"ReadOnly") {
        (name == L"ReadOnly" ? Rules.readOnly : EditorEnabled) = flag();
        inherited(EM_SETREADONLY, Rules.readOnly || !EditorEnabled, 0);
    }
}

std::wstring TCSpinEdit::text() const
{
    std::wstring out(static_cast<std::size_t>(GetWindowTextLengthW(edit_)) + 1, L'\0');
    out.resize(static_cast<std::size_t>(GetWindowTextW(edit_, out.data(), static_cast<int>(out.size()))));
    return out;
}

void TCSpinEdit::setText(const std::wstring& text)
{
    if (this->text() == text)
        return;
    SetWindowTextW(edit_, text.c_str());
    // The caret after the new text, where the player goes on typing.
    const auto end = static_cast<WPARAM>(text.size());
    inherited(EM_SETSEL, end, static_cast<LPARAM>(end));
}

int TCSpinEdit::Value()
{
    const auto read = Rules.read(utf8(text()));
    showText(read.reset);
    return read.value;
}

void TCSpinEdit::showText(const std::optional<std::string>& shown)
{
    if (shown)
        setText(utf16(*shown));
}

void TCSpinEdit::setValue(int value)
{
    showText(Rules.set(utf8(text()), value));
}

void TCSpinEdit::stepUp()
{
    step(+1);
}

void TCSpinEdit::stepDown()
{
    step(-1);
}

void TCSpinEdit::step(int direction)
{
    const auto stepped = Rules.step(utf8(text()), direction);
    if (stepped.beep)
        MessageBeep(MB_OK);
    showText(stepped.text);
}

void TCSpinEdit::applyLeaveRule()
{
    showText(Rules.leave(utf8(text())));
}

}  // namespace hoardwright::win32
