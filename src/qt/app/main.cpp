#include "core/system/exitprocess.h"
#include "core/version.h"
#include "qt/Unit1.h"
#include "qt/forms/application.h"

#include <exception>

int main(int argc, char* argv[])
{
    {
        hoardwright::qt::TApplication application(argc, argv);
        // Lets the desktop match the window to its installed entry and icon.
        application.setDesktopFileName(QStringLiteral(HOARDWRIGHT_APP_ID));
        try {
            application.Initialize();
            application.CreateForm(hoardwright::qt::Form1);
            application.Run();
        } catch (const std::exception& e) {
            application.showException(e);
        }
    }
    // The window is gone. A save search thread may still be inside a
    // launcher's record (in SQLite, whose state is the process'):
    // the process ends without destroying static objects under it, after
    // the leak check in a sanitized build.
    hoardwright::system::exitProcess(0);
}
