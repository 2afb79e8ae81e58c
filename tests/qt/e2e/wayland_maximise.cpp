// Started on a Wayland compositor: shows the main window, then asks for it
// to be maximised exactly as the toolkit's own title bar button does, and
// checks that the program lives on with its window at its fixed size.
#include "core/version.h"
#include "qt/Unit1.h"
#include "qt/forms/application.h"

#include <QTimer>
#include <QWindow>

#include <cstdio>

int main(int argc, char** argv)
{
    hoardwright::qt::TApplication application(argc, argv);
    application.setDesktopFileName(QStringLiteral(HOARDWRIGHT_APP_ID));
    application.Initialize();
    application.CreateForm(hoardwright::qt::Form1);
    int status = 1;
    QTimer::singleShot(700, [] {
        QWindow* window = hoardwright::qt::Form1->windowHandle();
        window->setWindowStates(window->windowStates() ^ Qt::WindowMaximized);
    });
    // What the player sees next: the window drawn again.
    for (int at = 710; at < 2000; at += 20)
        QTimer::singleShot(at, [] { hoardwright::qt::Form1->update(); });
    QTimer::singleShot(2500, [&] {
        const QSize size = hoardwright::qt::Form1->size();
        std::printf("after maximise: %dx%d, states %d\n", size.width(), size.height(),
                    int(hoardwright::qt::Form1->windowHandle()->windowStates()));
        status = size == QSize(396, 183) && !(hoardwright::qt::Form1->windowState() & Qt::WindowMaximized) ? 0 : 1;
        hoardwright::qt::Form1->close();
    });
    application.Run();
    return status;
}
