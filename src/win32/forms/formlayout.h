#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hoardwright::win32 {

// A form's stored layout, read from its DIALOGEX resource. The numbers are
// taken as pixels at 96 pixels per inch, as the form was drawn, not as
// dialog units: the form is laid out to the pixel, like its Linux twin's .ui.
struct ControlLayout {
    int id = 0;
    std::wstring className;
    std::wstring text;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT bounds {};  // left, top, right, bottom
    // The control's own settings from its data block ("Name=Value").
    std::map<std::wstring, std::wstring> properties;

    std::optional<std::wstring> property(const std::wstring& name) const;
};

struct FormLayout {
    std::wstring caption;
    DWORD style = 0;
    DWORD exStyle = 0;
    SIZE clientSize {};
    int fontPoints = 0;
    std::wstring fontName;
    std::vector<ControlLayout> controls;
};

// Reads the layout from the named dialog resource; throws when it is
// missing or malformed.
FormLayout loadFormLayout(HINSTANCE module, const wchar_t* name);

// The same from the bytes of a DLGTEMPLATEEX.
FormLayout parseFormLayout(const void* data, std::size_t size);

}  // namespace hoardwright::win32
