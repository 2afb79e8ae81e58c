/*
 * Shows the program's modal boxes; an error text first passes through the core's rule, converted
 * to UTF-8 for it and back to UTF-16 for Windows.
 */
#include "win32/forms/boxes.h"

#include "core/forms/formrules.h"
#include "win32/forms/text.h"

namespace hoardwright::win32 {

std::wstring errorBoxText(const std::wstring& message)
{
    return utf16(forms::errorBoxText(utf8(message)));
}

void showErrorBox(HWND owner, const std::wstring& caption, const std::wstring& message)
{
    MessageBoxW(owner, errorBoxText(message).c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}

void showMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption)
{
    MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK);
}

}  // namespace hoardwright::win32
