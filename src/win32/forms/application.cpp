/*
 * Starts the program's windows, pumps their messages and reports errors. The constructor derives
 * the title from the program's path. Initialize must come before a form is made, because it
 * registers the window classes that the form and its gold field are created from. Run then shows
 * the first form and loops until WM_QUIT.
 */
#include "win32/forms/application.h"

#include "win32/goldfield/TCSpinEdit.h"
#include "win32/forms/boxes.h"
#include "core/forms/formrules.h"
#include "win32/forms/text.h"

#include <commctrl.h>

#include <stdexcept>

namespace hoardwright::win32 {

TApplication* Application = nullptr;

TApplication::TApplication(HINSTANCE instance)
    : instance_(instance)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A path that does not fit returns the full buffer size, so only a smaller result is
        // complete. Otherwise the buffer doubles, from 260 to 520 characters and so on.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    title_ = applicationTitle(path);
}

TApplication::~TApplication() = default;

void TApplication::Initialize()
{
    // The standard controls, and the tooltip over a path cut off.
    INITCOMMONCONTROLSEX controls {sizeof controls, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    TForm::registerClass(instance_);
    TCSpinEdit::registerClasses(instance_);
}

void TApplication::Run()
{
    if (forms_.empty())
        return;
    forms_.front()->show();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        bool used = false;
        for (const auto& form : forms_) {
            // The form's own key rules come first, because IsDialogMessageW would handle Tab,
            // Enter and Escape in its own way.
            if (form->preTranslate(message) || IsDialogMessageW(form->handle(), &message)) {
                used = true;
                break;
            }
        }
        if (!used) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

void TApplication::showException(const std::exception& e)
{
    // The program's own messages are UTF-8; one that is not (a runtime's
    // text in the system's code page) is not shown garbled.
    std::wstring text = utf16(e.what());
    if (text.empty())
        text = utf16(forms::kUnexpectedError);
    HWND owner = nullptr;
    std::wstring caption = L"Hoardwright";
    if (Application) {
        caption = Application->title_;
        if (!Application->forms_.empty())
            owner = Application->forms_.front()->handle();
    }
    showErrorBox(owner, caption, text);
}

void showCurrentException() noexcept
{
    try {
        // Rethrowing recovers the exception's type; with none being handled, this would end the
        // program.
        throw;
    } catch (const std::exception& e) {
        TApplication::showException(e);
    } catch (...) {
        TApplication::showException(std::runtime_error(std::string(forms::kUnexpectedError)));
    }
}

}  // namespace hoardwright::win32
