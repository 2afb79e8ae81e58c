#pragma once

#include <windows.h>

#include <string>

namespace hoardwright::win32 {

// An error text as the error box shows it (the core's rule).
std::wstring errorBoxText(const std::wstring& message);

// A modal box with a stop icon and an OK button; the owner is disabled
// until it is dismissed.
void showErrorBox(HWND owner, const std::wstring& caption, const std::wstring& message);

// A modal box with the text, the caption and one OK button, no icon.
void showMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption);

}  // namespace hoardwright::win32
