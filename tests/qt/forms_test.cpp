/*
 * Checks the Qt layer around the forms: message texts and titles, label captions, scaling, where
 * the open dialog goes, its name filters, and what happens when a handler throws. Most tests call
 * one helper on a bare widget or on plain values and compare the result with a table. The handler
 * tests let a real message box open, so whatever watches for it has to be set up before the
 * handler runs. The main function at the end creates the TApplication that app() casts to and
 * whose title the error box must carry.
 */
#include "qt/forms/application.h"
#include "qt/forms/boxes.h"
#include "qt/forms/formsetup.h"
#include "qt/forms/opendialog.h"
#include "support/modal.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <stdexcept>

using namespace hoardwright;
using namespace hoardwright::qt;
using hoardwright::testing::BoxSeen;

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test: it fills the table for the slot of the same name, which then runs once for each
// row.
class FormsTest : public QObject {
    Q_OBJECT
private slots:
    void errorBoxTextAndTitleFollowTheCoreRules();
    void labelShowsItsCaption_data();
    void labelShowsItsCaption();
    void cutOffCaptionIsWholeInItsToolTip();
    void labelSizesItselfAndKeepsItsLeftEdge();
    void scaling_data();
    void scaling();
    void dialogPlacement_data();
    void dialogPlacement();
    void nameFiltersMatchEitherCase();
    void handlerErrorIsShownAtItsEdge_data();
    void handlerErrorIsShownAtItsEdge();
    void clickWhoseHandlerThrowsLeavesTheLoopGoing();
};

// The rules themselves are the core's tables; here, that the Qt face
// hands its texts over whole and lowers the title as Qt does.
void FormsTest::errorBoxTextAndTitleFollowTheCoreRules()
{
    // A full stop is added only where the text lacks closing punctuation: "Café" gets one, "Oops!"
    // stays as it is.
    QCOMPARE(qt::errorBoxText(QString::fromUtf8("Caf\u00e9")), QString::fromUtf8("Caf\u00e9."));
    QCOMPARE(qt::errorBoxText(QStringLiteral("Oops!")), QStringLiteral("Oops!"));
    // The title is the file name without folder and extension, its first letter kept and the rest
    // lowered. The next two rows show that this holds for letters outside ASCII too.
    QCOMPARE(qt::applicationTitle(QStringLiteral("/opt/HoardWRIGHT")), QStringLiteral("Hoardwright"));
    QCOMPARE(qt::applicationTitle(QString::fromUtf8("/x/\u00c9COLE.bin")), QString::fromUtf8("\u00c9cole"));
    QCOMPARE(qt::applicationTitle(QString::fromUtf8("/x/A\u00c9\u00d6\u0394")),
             QString::fromUtf8("A\u00e9\u00f6\u03b4"));
    // Across: 1920 + (1024 - 396) / 2 = 2234. Down: (768 - 183) / 2 = 292.5, cut to 292.
    QCOMPARE(qt::centredPosition(QRect(1920, 0, 1024, 768), QSize(396, 183)), QPoint(2234, 292));
}

// Values must be streamed in the order of the columns. The last one says both that a letter is
// underlined and that the label has switched to rich text.
void FormsTest::labelShowsItsCaption_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("underlines");
    QTest::newRow("no ampersand is plain") << "Current File:"
                                           << "Current File:" << false;
    QTest::newRow("accelerator underlined") << "&Gold"
                                            << "Gold" << true;
    QTest::newRow("double shows one") << "Saves && Mods"
                                      << "Saves & Mods" << false;
    // The underline needs rich text, where an unescaped <b> would vanish as a tag. The last row
    // guards against the same change of format, since HTML folds runs of spaces into one.
    QTest::newRow("html in text shown as typed") << "<b>&x"
                                                 << "<b>x" << true;
    // Without literalCaption the ampersand of this path would be taken as an accelerator mark,
    // like the one in "&Gold".
    QTest::newRow("literal path shows as is") << qt::literalCaption("/a&b/c") << "/a&b/c" << false;
    QTest::newRow("runs of spaces kept in a literal path")
        << qt::literalCaption("/saves/a  &  b   c") << "/saves/a  &  b   c" << false;
    QTest::newRow("runs of spaces kept with an accelerator") << "&a  b   c"
                                                             << "a  b   c" << true;
}

// The format is compared for plain rows as well, so a caption without an accelerator may not turn
// into rich text.
void FormsTest::labelShowsItsCaption()
{
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    QFETCH(bool, underlines);
    QWidget form;
    QLabel label(&form);
    qt::setLabelCaption(&label, caption);
    QCOMPARE(qt::displayedText(&label), shown);
    QCOMPARE(label.textFormat() == Qt::RichText, underlines);
    if (underlines)
        QVERIFY(label.text().contains(QStringLiteral("<u>")));
}

// The tool tip exists only while the caption runs past the form's right edge. The same label goes
// from short to long to empty, so a tip left over from an earlier caption would show up.
void FormsTest::cutOffCaptionIsWholeInItsToolTip()
{
    QWidget form;
    form.resize(396, 183);
    QLabel label(&form);
    label.setGeometry(32, 72, 26, 13);
    qt::setLabelCaption(&label, QStringLiteral("/short.sav"));
    QVERIFY(label.toolTip().isEmpty());

    const QString path = QStringLiteral("/home/player/.wine/drive_c/GOG Games/Dark  Omen/SAVEGAME/<&>/darkomen.sav");
    qt::setLabelCaption(&label, qt::literalCaption(path));
    // A precondition of the test: if the path fitted inside the form, the tool tip below would
    // prove nothing.
    QVERIFY(label.geometry().right() >= form.width());
    // Tool tips are read as HTML, so the tip goes through a document before it is compared. The
    // double space and the <&> in the path survive only if they were escaped.
    QTextDocument tip;
    tip.setHtml(label.toolTip());
    QCOMPARE(tip.toPlainText(), path);

    qt::setLabelCaption(&label, QString());
    QVERIFY(label.toolTip().isEmpty());
}

// The label starts 26 pixels wide, far too narrow for the path. Setting the caption must widen it
// to the right without moving its corner from (32, 72) or wrapping the text.
void FormsTest::labelSizesItselfAndKeepsItsLeftEdge()
{
    QWidget form;
    QLabel label(&form);
    label.setGeometry(32, 72, 26, 13);
    qt::setLabelCaption(&label, QStringLiteral("/home/player/.wine/drive_c/DarkOmen/darkomen.sav"));
    QCOMPARE(label.x(), 32);
    QCOMPARE(label.y(), 72);
    QVERIFY2(label.width() > 200, "the label grows to its text on one line");
    QVERIFY(!label.wordWrap());
    QCOMPARE(qt::labelCaption(&label), QStringLiteral("/home/player/.wine/drive_c/DarkOmen/darkomen.sav"));
}

// Sizes grow by measured / 13 and are rounded to the nearest pixel. For 14: 200 becomes 215.4, so
// 215; 75 becomes 80.8, so 81; the title's 32 becomes 34.5 less a little, so 34.
void FormsTest::scaling_data()
{
    QTest::addColumn<int>("measured");
    QTest::addColumn<QRect>("button");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<int>("titlePixels");
    QTest::newRow("same height, nothing moves") << 13 << QRect(200, 144, 75, 25) << QSize(396, 183) << 32;
    QTest::newRow("twice the height") << 26 << QRect(400, 288, 150, 50) << QSize(792, 366) << 64;
    QTest::newRow("one pixel taller, rounded") << 14 << QRect(215, 155, 81, 27) << QSize(426, 197) << 34;
}

void FormsTest::scaling()
{
    QFETCH(int, measured);
    QFETCH(QRect, button);
    QFETCH(QSize, client);
    QFETCH(int, titlePixels);
    QWidget form;
    form.resize(396, 183);
    QPushButton fix(&form);
    fix.setGeometry(200, 144, 75, 25);
    QLabel title(&form);
    title.setProperty(qt::kPixelHeightProperty, 32);
    form.setProperty(qt::kPixelHeightProperty, 11);
    // This turns the pixel heights stored as properties into fonts, so it has to come before
    // scaleForm. The button has no property of its own and takes the form's 11 pixels.
    qt::applyLayoutFonts(&form);
    QCOMPARE(title.font().pixelSize(), 32);

    qt::scaleForm(&form, measured);

    QCOMPARE(fix.geometry(), button);
    QCOMPARE(form.size(), client);
    QCOMPARE(title.font().pixelSize(), titlePixels);
    // The form's font was measured; scaling it too would scale twice the
    // controls that share it.
    QCOMPARE(form.font().pixelSize(), 11);
    QCOMPARE(fix.font().pixelSize(), 11);
}

// The rule is the core's table; here, that the face hands it the screen and
// its available geometry each in its place and applies the cut size.
void FormsTest::dialogPlacement_data()
{
    // Across, the dialog is centred; down, a third of the free height lies above it. First row:
    // (1024 - 600) / 2 = 212 and (768 - 420) / 3 = 116. In the second, (800 - 513) / 3 gives 95,
    // where the available 700 would give 62. In the third, the height is cut from 760 to 736 and
    // the top pushed down to 32.
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("dialog");
    QTest::addColumn<QRect>("placed");
    QTest::newRow("whole screen") << QRect(0, 0, 1024, 768) << QRect(0, 0, 1024, 768) << QSize(600, 420)
                                  << QRect(212, 116, 600, 420);
    // A third of the screen's free height, not of the available one's.
    QTest::newRow("panel below") << QRect(0, 0, 1280, 800) << QRect(0, 0, 1280, 700) << QSize(772, 513)
                                 << QRect(254, 95, 772, 513);
    QTest::newRow("second screen, taller than its available height")
        << QRect(1920, 0, 1280, 800) << QRect(1920, 32, 1280, 736) << QSize(772, 760) << QRect(2174, 32, 772, 736);
}

void FormsTest::dialogPlacement()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, available);
    QFETCH(QSize, dialog);
    QFETCH(QRect, placed);
    QCOMPARE(TOpenDialog::placement(screen, available, dialog), placed);
}

void FormsTest::nameFiltersMatchEitherCase()
{
    const QStringList filters = TOpenDialog::nameFilters(QStringLiteral("Darkomen|darkomen.*"));
    QCOMPARE(filters.size(), 1);
    QVERIFY(filters.first().startsWith(QStringLiteral("Darkomen (")));
    const QString pattern = TOpenDialog::caseBlindPattern(QStringLiteral("darkomen.*"));
    // The expression itself is case sensitive, so "DARKOMEN.SAV" can match only if the pattern
    // allows both cases. The converted wildcard is anchored at both ends and its dot is literal,
    // which rules out "notdarkomen.sav" and "darkomen_sav".
    const QRegularExpression glob(QRegularExpression::wildcardToRegularExpression(pattern));
    for (const char* name : {"darkomen.sav", "DARKOMEN.SAV", "DarkOmen.001"})
        QVERIFY2(glob.match(QString::fromLatin1(name)).hasMatch(), name);
    for (const char* name : {"darkomen", "notdarkomen.sav", "darkomen_sav"})
        QVERIFY2(!glob.match(QString::fromLatin1(name)).hasMatch(), name);
}

namespace {

// The cast is unchecked and relies on main having created a TApplication, not a plain
// QApplication.
auto* app()
{
    return static_cast<qt::TApplication*>(qApp);
}

}  // namespace

enum class Thrown { StandardError, SomethingElse, Abort };
// Makes the enum a metatype, so that a test table can hold it in a column. The macro has to stand
// at global scope.
Q_DECLARE_METATYPE(Thrown)

void FormsTest::handlerErrorIsShownAtItsEdge_data()
{
    QTest::addColumn<Thrown>("thrown");
    QTest::addColumn<QString>("shown");  // empty: no box at all
    // The box adds the full stop to the exception's own text. An int carries no text, so the next
    // row expects a fixed sentence.
    QTest::newRow("standard exception") << Thrown::StandardError << "The save went away.";
    QTest::newRow("not a standard exception") << Thrown::SomethingElse << "An unexpected error occurred.";
    QTest::newRow("abort is quiet") << Thrown::Abort << "";
}

// The handler's own edge catches, with no event dispatch around it: were
// runHandler to let the exception out, it would reach this test function.
void FormsTest::handlerErrorIsShownAtItsEdge()
{
    QFETCH(Thrown, thrown);
    QFETCH(QString, shown);
    const auto handler = [thrown] {
        switch (thrown) {
        case Thrown::StandardError:
            throw std::runtime_error("The save went away");
        case Thrown::SomethingElse:
            throw 42;
        case Thrown::Abort:
            throw qt::Abort();
        }
    };
    if (shown.isEmpty()) {
        // A box would hold runHandler until answered: this closes one if it
        // comes, and is called off with the row when none does.
        QObject row;
        bool boxShown = false;
        QTimer::singleShot(500, &row, [&boxShown] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                boxShown = true;
                modal->close();
            }
        });
        qt::runHandler(handler);
        // Had a box opened, the timer would have fired inside its event loop, set the flag and
        // closed it, so the test fails here instead of hanging.
        QVERIFY(!boxShown);
        return;
    }
    BoxSeen seen;
    // Armed before the call, because runHandler does not return while its box is open.
    hoardwright::testing::recordNextBox(seen);
    qt::runHandler(handler);
    QVERIFY(seen.shown);
    QCOMPARE(seen.text, shown);
    QCOMPARE(seen.title, app()->title());
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void FormsTest::clickWhoseHandlerThrowsLeavesTheLoopGoing()
{
    QWidget window;
    QPushButton button(&window);
    // Qt does not support exceptions that leave a slot, so guarded has to stop this one before it
    // reaches the signal code.
    connect(&button, &QPushButton::clicked, qt::guarded([] { throw std::runtime_error("The save went away"); }));
    window.show();

    BoxSeen seen;
    hoardwright::testing::recordNextBox(seen);
    QTest::mouseClick(&button, Qt::LeftButton);
    QTRY_VERIFY(seen.shown);
    QCOMPARE(seen.text, QStringLiteral("The save went away."));

    // The loop carries on: the next click is handled as usual.
    int clicks = 0;
    // A child added after its window was shown stays hidden until it is shown itself, hence the
    // show() below.
    QPushButton other(&window);
    connect(&other, &QPushButton::clicked, [&clicks] { ++clicks; });
    other.show();
    QTest::mouseClick(&other, Qt::LeftButton);
    QCOMPARE(clicks, 1);
}

// QTEST_MAIN would create a plain QApplication, so the application is made by hand and initialised
// before the first test. The exit code is the number of failed tests, zero on success.
int main(int argc, char** argv)
{
    qt::TApplication application(argc, argv);
    application.Initialize();
    FormsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "forms_test.moc"
