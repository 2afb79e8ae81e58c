// The floor for the Windows program's start-up: a bare Win32 window with the
// same controls (five labels, three buttons, an edit with two arrow
// windows), the same fonts and manifest, made directly in code, with no
// stored layout, scaling, value rules or save patch.

#include <windows.h>

#include <commctrl.h>

namespace {

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // DefWindowProcW destroys the window on WM_CLOSE, which leads here. The quit message posted
    // now is what ends the loop in wWinMain.
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// WS_CHILD and WS_VISIBLE are added here, so callers pass only the styles that differ. Positions
// count from the parent's client area.
HWND child(HWND parent, DWORD exStyle, const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h,
           HFONT font)
{
    // The null menu argument leaves the control's id at 0, and windowProc has no case for
    // WM_COMMAND, so pressing a button does nothing.
    const HWND c = CreateWindowExW(exStyle, cls, text, style | WS_CHILD | WS_VISIBLE, x, y, w, h, parent, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    // No redraw is asked for, since the top-level window stays hidden until ShowWindow.
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return c;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    INITCOMMONCONTROLSEX controls {sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW wc {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, L"MAINICON");
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    // A system colour index is passed plus one, so that index 0 cannot be taken for a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"Baseline";
    RegisterClassExW(&wc);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    RECT frame {0, 0, 396, 183};
    // The rectangle goes in as the wanted client area and comes out as the whole frame, with left
    // and top usually negative. The outer size is therefore the difference of the edges, not right
    // and bottom alone.
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    const HWND window =
        CreateWindowExW(0, L"Baseline", L"Baseline", style, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                        (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, nullptr, nullptr, instance, nullptr);
    const auto font = [](int height) {
        // A negative height asks for the height of the characters rather than of the line cell, so
        // -11 means characters 11 units high.
        return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
    };
    const HFONT normal = font(-11);
    child(window, 0, L"Static", L"None", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 32, 72, 26, 13, normal);
    child(window, 0, L"Static", L"Hoardwright", SS_LEFTNOWORDWRAP, 88, 8, 241, 37, font(-32));
    child(window, 0, L"Static", L"Current File:", SS_LEFTNOWORDWRAP, 32, 56, 56, 13, normal);
    child(window, 0, L"Static", L"Gold:", SS_LEFTNOWORDWRAP, 32, 128, 25, 13, normal);
    child(window, 0, L"Static", L"Hoardwright 1.0 - changes nothing in your save but the gold", SS_LEFTNOWORDWRAP, 8,
          168, 300, 13, font(-8));
    child(window, 0, L"Button", L"Fix", BS_PUSHBUTTON | WS_TABSTOP, 200, 144, 75, 25, normal);
    child(window, 0, L"Button", L"Exit", BS_PUSHBUTTON | WS_TABSTOP, 296, 144, 75, 25, normal);
    child(window, 0, L"Button", L"Choose File", BS_PUSHBUTTON | WS_TABSTOP, 32, 96, 75, 25, normal);
    // The edit is itself the parent of the two arrow buttons. WS_CLIPCHILDREN keeps its own
    // painting off them.
    const HWND edit = child(window, WS_EX_CLIENTEDGE, L"Edit", L"0", ES_AUTOHSCROLL | WS_TABSTOP | WS_CLIPCHILDREN, 32,
                            144, 81, 22, normal);
    // With a client edge two pixels thick, the 81 by 22 edit has 77 by 18 inside. The buttons fill
    // its right end: 62 + 15 = 77 and 9 + 9 = 18.
    child(edit, 0, L"Button", L"", BS_PUSHBUTTON, 62, 0, 15, 9, normal);
    child(edit, 0, L"Button", L"", BS_PUSHBUTTON, 62, 9, 15, 9, normal);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG message;
    // GetMessageW gives 0 for the quit message and -1 on an error, so testing for more than 0 ends
    // the loop on both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // IsDialogMessageW makes Tab move between the controls. A message it has handled must not
        // be dispatched again.
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return 0;
}
