#include "Unit1.h"
#include "application.h"

#include <windows.h>

#include <exception>

using hoardwright::win32::Application;
using hoardwright::win32::Form1;

// The entry point ignores its arguments: the program takes no command line.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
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
    return 0;
}
