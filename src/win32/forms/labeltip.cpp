#include "win32/forms/labeltip.h"

#include "win32/forms/forms.h"

#include <commctrl.h>

namespace hoardwright::win32 {

namespace {

TTTOOLINFOW toolFor(HWND form, HWND label)
{
    TTTOOLINFOW tool {};
    tool.cbSize = sizeof tool;
    tool.hwnd = form;
    tool.uId = static_cast<UINT_PTR>(GetDlgCtrlID(label));
    return tool;
}

}  // namespace

LabelTip::LabelTip(HWND form, HWND label)
    : form_(form)
    , label_(label)
{
    update();
}

bool LabelTip::make()
{
    tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form_, nullptr,
                           reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(form_, GWLP_HINSTANCE)), nullptr);
    if (!tip_)
        return false;
    TTTOOLINFOW tool = toolFor(form_, label_);
    tool.uFlags = TTF_SUBCLASS;
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // A long path stays on one line, as wide as the screen allows.
    SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, GetSystemMetrics(SM_CXSCREEN));
    return true;
}

LabelTip::~LabelTip()
{
    if (tip_ && IsWindow(tip_))
        DestroyWindow(tip_);
}

void LabelTip::update()
{
    RECT client;
    RECT place;
    GetClientRect(form_, &client);
    GetWindowRect(label_, &place);
    MapWindowPoints(HWND_DESKTOP, form_, reinterpret_cast<POINT*>(&place), 2);
    const bool cutOff = forms::cutOffByRightEdge(formsRect(place), static_cast<int>(client.right));
    // The tip's window is made the first time the label is cut off, not
    // with the form: it would cost the window's start-up its making.
    if (!tip_ && (!cutOff || !make()))
        return;
    TTTOOLINFOW tool = toolFor(form_, label_);
    tool.rect = place;
    SendMessageW(tip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    // An empty text shows no tip.
    const std::wstring shown = cutOff ? windowText(label_) : std::wstring();
    tool.lpszText = const_cast<wchar_t*>(shown.c_str());
    SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

std::wstring LabelTip::text() const
{
    if (!tip_)
        return {};
    std::wstring buffer(32768, L'\0');
    TTTOOLINFOW tool = toolFor(form_, label_);
    tool.lpszText = buffer.data();
    SendMessageW(tip_, TTM_GETTEXTW, static_cast<WPARAM>(buffer.size()), reinterpret_cast<LPARAM>(&tool));
    buffer.resize(wcslen(buffer.c_str()));
    return buffer;
}

}  // namespace hoardwright::win32
