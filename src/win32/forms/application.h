#pragma once

#include "win32/forms/forms.h"

#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace hoardwright::win32 {

// The application object: registers the window classes, creates the forms
// and owns them, runs the message loop with the forms' keyboard rules, and
// shows an error that reaches it in the error box.
class TApplication {
public:
    explicit TApplication(HINSTANCE instance);
    ~TApplication();

    void Initialize();

    // Makes a form, stores it in ref and keeps it; the first one made is the
    // main form, whose closing ends the loop.
    // The form is made from the arguments given after ref.
    template <class Form, class... Arguments>
    void CreateForm(Form*& ref, Arguments&&... arguments)
    {
        auto form = std::make_unique<Form>(std::forward<Arguments>(arguments)...);
        ref = form.get();
        form->setMainForm(forms_.empty());
        forms_.push_back(std::move(form));
    }

    // Shows the main form and processes messages until it is closed.
    void Run();

    const std::wstring& Title() const { return title_; }

    // The error box: the message with a full stop as the rule has it, the
    // application's title as caption, a stop icon, owned by the main form.
    static void showException(const std::exception& e);

private:
    HINSTANCE instance_;
    std::wstring title_;
    std::vector<std::unique_ptr<TForm>> forms_;
};

// The program's one application object, set by the entry point.
extern TApplication* Application;

// Shows the exception being handled in the error box. Only to be called
// from a catch block.
void showCurrentException() noexcept;

// Runs what a window procedure does with a message so that no exception
// leaves it: Windows' message dispatch cannot carry one through its own
// frames, so an error is shown here, at the procedure's edge, the message
// gets `failed` as its result, and the loop goes on.
template <class Handler>
LRESULT runHandler(Handler&& handler, LRESULT failed = 0) noexcept
{
    try {
        return std::forward<Handler>(handler)();
    } catch (...) {
        showCurrentException();
        return failed;
    }
}

}  // namespace hoardwright::win32
