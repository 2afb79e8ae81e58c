// What building and showing the main window loads. The window needs no image
// decoder: an image plugin (and the decoder library behind it) loaded while
// it is built is start-up time and memory spent on nothing the player sees.

#include "qt/Unit1.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTest>

using namespace hoardwright;
using namespace hoardwright::qt;

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void showingTheWindowLoadsNoImageDecoder();
};

void StartupTest::showingTheWindowLoadsNoImageDecoder()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();

    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QStringList decoders;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (line.contains("/imageformats/") || line.contains("libjpeg") || line.contains("libgif")
            || line.contains("libtiff") || line.contains("libwebp"))
            decoders << QString::fromLatin1(line.mid(line.lastIndexOf(' ') + 1));
    }
    decoders.removeDuplicates();
    QVERIFY2(decoders.isEmpty(), qPrintable(decoders.join(QLatin1Char(' '))));

    // The icon built from plain pixels is the icon's drawing, in every size
    // (decoded here, now that nothing above depends on it). A pixmap keeps
    // its pixels premultiplied, so both sides are compared that way.
    const QIcon icon = form.windowIcon();
    QCOMPARE(icon.availableSizes(), (QList<QSize> {{16, 16}, {24, 24}, {32, 32}, {48, 48}}));
    const struct {
        int size;
        const char* file;
    } drawings[] = {{16, "icons/hoardwright-16.png"},
                    {24, "icons/hoardwright-24.png"},
                    {32, "MAINICON.png"},
                    {48, "icons/hoardwright-48.png"}};
    for (const auto& d : drawings) {
        const auto premultiplied = QImage::Format_ARGB32_Premultiplied;
        const QImage drawn =
            QImage(QStringLiteral(HOARDWRIGHT_RESOURCES "/") + QLatin1String(d.file)).convertToFormat(premultiplied);
        const QImage shown = icon.pixmap(d.size, d.size).toImage().convertToFormat(premultiplied);
        QCOMPARE(shown.size(), drawn.size());
        for (int y = 0; y < d.size; ++y)
            for (int x = 0; x < d.size; ++x)
                QCOMPARE(shown.pixel(x, y), drawn.pixel(x, y));
    }
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
