#include "core/system/exitprocess.h"
#include "win32/Unit1.h"
#include "win32/forms/application.h"

#include <windows.h>

#include <exception>

using hoardwright::win32::Application;
using hoardwright::win32::Form1;

// The entry point ignores its arguments: the program takes no command line.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    {
        hoardwright::win32::TApplication application(instance);
        Application = &application;
        try {
            Application->Initialize();
            Application->CreateForm(Form1);
            Application->Run();
        } catch (const std::exception& e) {
            hoardwright::win32::TApplication::showException(e);
        }
        Application = nullptr;
    }
    // The window is gone. A save search thread may still be inside a call:
    // returning would run the static objects' destructors under it, so the
    // process ends here, as the Linux program does.
    hoardwright::system::exitProcess(0);
}
