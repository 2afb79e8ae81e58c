#include "core/savefinder/searchchild_windows.h"
#include "core/system/exitprocess.h"
#include "win32/Unit1.h"
#include "win32/forms/application.h"

#include <windows.h>

#include <exception>

using hoardwright::win32::Application;
using hoardwright::win32::Form1;

// The player's program takes no command line. The one argument it knows is
// the save search's own: under Wine the search lists folders in processes
// of the program's own, started with it (lister_child_windows.h).
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    if (const auto served = hoardwright::savefinder::serveIfChild(GetCommandLineW()))
        hoardwright::system::exitProcess(*served);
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
