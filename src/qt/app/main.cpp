#include "core/version.h"
#include "qt/Unit1.h"
#include "qt/forms/application.h"

#include <exception>

int main(int argc, char* argv[])
{
    hoardwright::qt::Application application(argc, argv);
    // Lets the desktop match the window to its installed entry and icon.
    application.setDesktopFileName(QStringLiteral(HOARDWRIGHT_APP_ID));
    try {
        application.initialize();
        application.createForm(hoardwright::qt::Form1);
        application.run();
    } catch (const std::exception& e) {
        application.showException(e);
    }
    return 0;
}
