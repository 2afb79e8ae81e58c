/*
 * Drives the real main window through simulated mouse, keyboard and accessibility input and checks
 * what it shows, what its dialogs say and which bytes reach the save. Tests build their own TForm1
 * and, where files matter, a ScratchDir, so no state passes between them. Modal windows shape the
 * flow: a test first arms a recorder or an answer for the next box or file dialog, then clicks,
 * and examines the record once the click has run its course. The chosen path lives in the form's
 * OpenDialog1, where Fix finds it, and main sets up the application before Qt Test runs the slots.
 */
#include "core/version.h"
#include "qt/Unit1.h"
#include "qt/forms/application.h"
#include "qt/forms/formsetup.h"
#include "qt/forms/opendialog.h"
#include "qt/goldfield/TCSpinEdit.h"
#include "support/modal.h"
#include "support/scratchdir.h"

#include <QAccessible>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace hoardwright;
using namespace hoardwright::qt;
using hoardwright::testing::BoxSeen;
using hoardwright::testing::ScratchDir;

namespace {

// No test here is about the save search (opendialog_places_test is): each
// form is made without one. A form made with the real one starts a search
// of the home at its first paint or at Choose File, whose threads outlive
// the form: the test program would end while they still ran, and the
// dialog would open wherever the home's saves lie.
const savefinder::SearchMaker kNoSearch {};

// Looks through the form's whole child tree by object name. A missing name or a control that is
// not a T ends the test program through qFatal, so callers use the result without a null check.
// Asking for a QWidget finds a control whatever its exact class.
template <class T>
T* child(QWidget& form, const char* name)
{
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// QApplication::focusWidget() is null while no window of the program is active, so tests about
// focus or keys must wait here first. The QVERIFY leaves only this helper: a failure is recorded
// against the running test, but the caller goes on.
void showAndActivate(QWidget& form)
{
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

// A save-like file of the given size in the folder; its path as the
// program shows it.
QString placeSave(const ScratchDir& dir, std::size_t size)
{
    // The name is fixed, so a second call on the same folder overwrites the first save. It fits
    // the form's darkomen.* filter.
    const auto save = dir / "darkomen.sav";
    hoardwright::testing::writeFile(save, hoardwright::testing::patternBytes(size));
    return QString::fromStdString(save.string());
}

// A shown main window whose dialog has already accepted a save of the
// given size, as after Choose File, with its gold field.
struct FormWithSave {
    // The order of the members matters: save needs dir, and field looks inside form, so each is
    // declared after what it uses. Destruction runs the other way, so the form is gone before its
    // folder.
    explicit FormWithSave(std::size_t size)
        : save(placeSave(dir, size))
    {
        showAndActivate(form);
        form.OpenDialog1->setFileName(save);
    }

    ScratchDir dir;
    QString save;
    TForm1 form {nullptr, kNoSearch};
    qt::TCSpinEdit* field = child<qt::TCSpinEdit>(form, "CSpinEdit1");
};

std::vector<std::uint8_t> bytesOf(const QString& path)
{
    return hoardwright::testing::readFile(path.toStdString());
}

}  // namespace

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data is not a
// test: it fills the table for the slot of the same name, which then runs once per row. Q_OBJECT
// in a .cpp file is why the .moc file is included at the end.
class Unit1Test : public QObject {
    Q_OBJECT
private slots:
    void controlsSitWhereTheLayoutPutsThem_data();
    void controlsSitWhereTheLayoutPutsThem();
    void windowIsFixedAndCaptioned();
    void fontsComeFromTheLayout();
    void fieldGetsTheLayoutSettings();
    void focusStartsOnFix();
    void tabOrderCycles();
    void arrowKeysOnAButtonMoveTheFocus_data();
    void arrowKeysOnAButtonMoveTheFocus();
    void enterAndSpacePressTheFocusedButton_data();
    void enterAndSpacePressTheFocusedButton();
    void escapeAndEnterInTheFieldDoNothing();
    void fieldLeavesBeforeTheClick();

    void fixWithoutAFileShowsAnErrorNotSuccess();
    void everyRoadToFixWritesWhatTheFieldShowsAndConfirms_data();
    void everyRoadToFixWritesWhatTheFieldShowsAndConfirms();
    void fixFailureGivesTheSystemsReason();
    void chooseFileShowsThePathAndReopensThere();
    void dialogOpensWhereTheFormRulesPlaceIt();
    void dialogListsSavesOfEitherCase();
    void cancellingKeepsTheEarlierFile();
    void firstCancelEmptiesTheLabel();
    void typedMissingNameIsShownButNotCreated();
    void exitClosesTheWindow();
    void everyControlTellsAScreenReaderWhatItIs_data();
    void everyControlTellsAScreenReaderWhatItIs();
    void goldFieldIsASpinButton();
    void pathLabelIsReadAsThePath();
};

void Unit1Test::controlsSitWhereTheLayoutPutsThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Fix") << "Button1" << QRect(200, 144, 75, 25) << "Fix";
    QTest::newRow("Exit") << "Button2" << QRect(296, 144, 75, 25) << "Exit";
    QTest::newRow("Choose File") << "Button3" << QRect(32, 96, 75, 25) << "Choose File";
    QTest::newRow("gold field") << "CSpinEdit1" << QRect(32, 144, 81, 22) << "";
    // Labels size themselves to their text: only their corner is fixed.
    QTest::newRow("path label") << "Label5" << QRect(32, 72, -1, -1) << "None";
    QTest::newRow("title") << "Label1" << QRect(88, 8, -1, -1) << "Hoardwright";
    QTest::newRow("current file") << "Label2" << QRect(32, 56, -1, -1) << "Current File:";
    QTest::newRow("gold label") << "Label3" << QRect(32, 128, -1, -1) << "Gold:";
    QTest::newRow("footer") << "Label4" << QRect(8, 168, -1, -1) << QStringLiteral(HOARDWRIGHT_FOOTER);
}

void Unit1Test::controlsSitWhereTheLayoutPutsThem()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    TForm1 form(nullptr, kNoSearch);
    // The layout's numbers hold only at the design text height. QSKIP leaves just the current row,
    // so on such a machine each row reports its own skip.
    if (QFontMetrics(form.font()).height() != forms::kDesignTextHeight)
        QSKIP("this machine's font measures differently, so the form is scaled");
    auto* w = form.findChild<QWidget*>(name);
    QVERIFY(w);
    // A width of -1 marks a row that fixes only the corner: QRect(88, 8, -1, -1) asks that the
    // title sit at (88, 8), whatever its size.
    if (geometry.width() > 0)
        QCOMPARE(w->geometry(), geometry);
    else
        QCOMPARE(w->pos(), geometry.topLeft());
    // Captions are compared for push buttons and labels only, so the empty caption in the gold
    // field's row is never checked.
    if (auto* button = qobject_cast<QPushButton*>(w))
        QCOMPARE(button->text(), caption);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (!caption.isEmpty())
            QCOMPARE(qt::labelCaption(label), caption);
        QVERIFY2(!label->text().isEmpty(), "every label shows something");
        // A size equal to the size hint shows that the label fits its text, and NoFocus keeps it
        // out of the Tab order that tabOrderCycles expects.
        QCOMPARE(label->size(), label->sizeHint());
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }
}

void Unit1Test::windowIsFixedAndCaptioned()
{
    TForm1 form(nullptr, kNoSearch);
    QCOMPARE(form.windowTitle(), QStringLiteral("Hoardwright"));
    // The size in pixels is known only where the form is not scaled; the checks after it hold at
    // any scale.
    if (QFontMetrics(form.font()).height() == forms::kDesignTextHeight)
        QCOMPARE(form.size(), QSize(396, 183));
    // Equal minimum and maximum sizes are what stop the user from resizing the window, which is
    // also why it offers no maximize button.
    QCOMPARE(form.minimumSize(), form.size());
    QCOMPARE(form.maximumSize(), form.size());
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!form.windowIcon().isNull());
}

void Unit1Test::fontsComeFromTheLayout()
{
    TForm1 form(nullptr, kNoSearch);
    const int measured = QFontMetrics(form.font()).height();
    // Scales a designed pixel size by the measured text height over 13, rounding to the nearest by
    // adding 6 before the integer division. At a height of 13, 11 stays 11; at 16, 11 gives (176 +
    // 6) / 13 = 14 and 8 gives (128 + 6) / 13 = 10.
    const auto px = [&](int designed) { return (designed * measured + 6) / 13; };
    QCOMPARE(form.font().pixelSize(), px(11));
    // QFont::family() returns the family asked for, not the one the system found, so this holds on
    // a machine without that font.
    QCOMPARE(form.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(child<QLabel>(form, "Label1")->font().pixelSize(), px(32));
    QCOMPARE(child<QLabel>(form, "Label4")->font().pixelSize(), px(8));
    QCOMPARE(child<QPushButton>(form, "Button1")->font().pixelSize(), px(11));
}

void Unit1Test::fieldGetsTheLayoutSettings()
{
    TForm1 form(nullptr, kNoSearch);
    auto* field = child<qt::TCSpinEdit>(form, "CSpinEdit1");
    QCOMPARE(field->minValue(), 0);
    QCOMPARE(field->maxValue(), 65535);
    QCOMPARE(field->increment(), 1000);
    QCOMPARE(field->text(), QStringLiteral("0"));
    // The caption stands before the bar and the pattern after it.
    // chooseFileShowsThePathAndReopensThere checks that the dialog turns this into one name
    // filter.
    QCOMPARE(form.OpenDialog1->filter(), QStringLiteral("Darkomen|darkomen.*"));
    QVERIFY(form.OpenDialog1->fileName().isEmpty());
}

void Unit1Test::focusStartsOnFix()
{
    TForm1 form(nullptr, kNoSearch);
    showAndActivate(form);
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(form, "Button1"));
}

void Unit1Test::tabOrderCycles()
{
    TForm1 form(nullptr, kNoSearch);
    showAndActivate(form);
    auto* field = child<qt::TCSpinEdit>(form, "CSpinEdit1");
    // The cycle starts from Button1, which has the focus when the form opens, and the fourth Tab
    // comes back to it. The stop for the gold field is its inner editor, not the TCSpinEdit
    // itself.
    const QList<QWidget*> order {child<QWidget>(form, "Button2"), child<QWidget>(form, "Button3"), field->editor(),
                                 child<QWidget>(form, "Button1")};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // The focus is on Button1 again here, so Backtab must wrap backwards to the last stop before
    // it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), field->editor());
}

void Unit1Test::arrowKeysOnAButtonMoveTheFocus_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("down goes to the next") << int(Qt::Key_Down) << "Button1"
                                           << "Button2";
    QTest::newRow("right goes to the next") << int(Qt::Key_Right) << "Button2"
                                            << "Button3";
    QTest::newRow("up goes to the previous") << int(Qt::Key_Up) << "Button2"
                                             << "Button1";
    QTest::newRow("left goes to the previous") << int(Qt::Key_Left) << "Button3"
                                               << "Button2";
}

void Unit1Test::arrowKeysOnAButtonMoveTheFocus()
{
    QFETCH(int, key);
    QFETCH(QString, from);
    QFETCH(QString, to);
    TForm1 form(nullptr, kNoSearch);
    showAndActivate(form);
    auto* start = form.findChild<QWidget*>(from);
    // The form opens with the focus on Button1, so each row puts it on its own starting button
    // before the arrow key is sent.
    start->setFocus(Qt::TabFocusReason);
    QTest::keyClick(start, Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), form.findChild<QWidget*>(to));
}

void Unit1Test::enterAndSpacePressTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void Unit1Test::enterAndSpacePressTheFocusedButton()
{
    QFETCH(int, key);
    TForm1 form(nullptr, kNoSearch);
    showAndActivate(form);
    auto* fix = child<QPushButton>(form, "Button1");
    QSignalSpy clicked(fix, &QPushButton::clicked);
    BoxSeen seen;
    // No save is chosen, so Fix answers with its error box. The recorder has to be armed before
    // the key, because the box is modal and opens while the key is still being handled.
    hoardwright::testing::recordNextBox(seen);
    if (key == Qt::Key_Space) {
        // Press and release are sent apart so that the count can be read between them; a single
        // keyClick would hide which of the two made the click.
        QTest::keyPress(fix, Qt::Key_Space);
        QCOMPARE(clicked.count(), 0);  // Space presses on release
        QTest::keyRelease(fix, Qt::Key_Space);
    } else {
        QTest::keyClick(fix, Qt::Key(key));
    }
    QCOMPARE(clicked.count(), 1);
    QVERIFY(seen.shown);
}

void Unit1Test::escapeAndEnterInTheFieldDoNothing()
{
    TForm1 form(nullptr, kNoSearch);
    showAndActivate(form);
    QList<QSignalSpy*> spies;
    for (const char* name : {"Button1", "Button2", "Button3"})
        spies << new QSignalSpy(child<QPushButton>(form, name), &QPushButton::clicked);
    // Escape must not close the window as it would a QDialog, and Return in the field must not
    // press a button as a dialog's default button would. The spies are attached before the first
    // key so that no click is missed.
    QTest::keyClick(child<QWidget>(form, "Button1"), Qt::Key_Escape);
    auto* field = child<qt::TCSpinEdit>(form, "CSpinEdit1");
    field->editor()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field->editor(), Qt::Key_Return);
    QTest::keyClick(field->editor(), Qt::Key_Escape);
    // Lets events that were queued or delayed run, so that a late close or click would still be
    // caught by the checks below.
    QTest::qWait(50);
    QVERIFY(form.isVisible());
    for (QSignalSpy* spy : spies)
        QCOMPARE(spy->count(), 0);
    qDeleteAll(spies);
}

void Unit1Test::fieldLeavesBeforeTheClick()
{
    TForm1 form(nullptr, kNoSearch);
    showAndActivate(form);
    auto* field = child<qt::TCSpinEdit>(form, "CSpinEdit1");
    auto* fix = child<QPushButton>(form, "Button1");
    field->editor()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field->editor(), QStringLiteral("70000"));
    QSignalSpy clicked(fix, &QPushButton::clicked);

    // Only the press is sent, to show the order: the focus moves to Fix, the field is left and
    // limits 70000 to its maximum of 65535, and the click has not happened yet. Fix therefore
    // finds the corrected amount when the release makes the click.
    QTest::mousePress(fix, Qt::LeftButton);
    QCOMPARE(fix->hasFocus(), true);
    QCOMPARE(field->text(), QStringLiteral("65535"));
    QCOMPARE(clicked.count(), 0);

    BoxSeen seen;
    // With no file chosen, the release opens the error box, so a recorder must be ready for it.
    hoardwright::testing::recordNextBox(seen);
    QTest::mouseRelease(fix, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

void Unit1Test::fixWithoutAFileShowsAnErrorNotSuccess()
{
    TForm1 form(nullptr, kNoSearch);
    showAndActivate(form);
    BoxSeen seen;
    hoardwright::testing::recordNextBox(seen);
    QTest::mouseClick(child<QPushButton>(form, "Button1"), Qt::LeftButton);
    QVERIFY(seen.shown);
    QVERIFY(seen.title != QStringLiteral("Fixed"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    // The message must send the player to the button that mends the matter, by its caption.
    QVERIFY(seen.text.contains(QStringLiteral("Choose File")));
}

void Unit1Test::everyRoadToFixWritesWhatTheFieldShowsAndConfirms_data()
{
    // entered is the text put into the field, shown is what the field holds after Fix, and written
    // is the amount in the file. The last two can differ in form: 007 is in range and stays as
    // typed, yet 7 is written.
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("written");
    // A mouse click moves the focus to Fix, so the field is left first; a
    // screen reader's press and a click made by a program leave the focus
    // in the field, so Fix must apply the leave rule itself.
    for (const char* road : {"mouse click", "screen reader press", "programmatic click"}) {
        QTest::addRow("%s, plain", road) << road << "1000"
                                         << "1000" << 1000;
        QTest::addRow("%s, above max", road) << road << "99999"
                                             << "65535" << 65535;
        // -5 lies below the minimum of 0 and is raised to it. The minus sign itself must be
        // accepted while typing, since the mouse row types it and expects to see it in the field
        // before Fix.
        QTest::addRow("%s, negative", road) << road << "-5"
                                            << "0" << 0;
        // A text that is not a number counts as 0 as a whole; its leading digits are not salvaged
        // as 12.
        QTest::addRow("%s, not a number", road) << road << "12ab"
                                                << "0" << 0;
        QTest::addRow("%s, leading zeros stay", road) << road << "007"
                                                      << "007" << 7;
    }
}

void Unit1Test::everyRoadToFixWritesWhatTheFieldShowsAndConfirms()
{
    QFETCH(QString, road);
    QFETCH(QString, entered);
    QFETCH(QString, shown);
    QFETCH(int, written);
    FormWithSave w(4000);
    TForm1& form = w.form;
    const QString& save = w.save;
    qt::TCSpinEdit* field = w.field;
    field->editor()->setFocus(Qt::TabFocusReason);
    field->editor()->selectAll();
    // Typed, as a player does; letters are refused as they are typed, so a
    // text that is not a number arrives by paste, as on the other roads.
    if (road == QStringLiteral("mouse click") && !entered.contains(u'a'))
        QTest::keyClicks(field->editor(), entered);
    else
        field->editor()->insert(entered);
    // Checks that the raw text is still there, uncorrected, so that any later change is the work
    // of leaving the field or of Fix.
    QCOMPARE(field->text(), entered);
    auto* fix = child<QPushButton>(form, "Button1");

    // The same file can be fixed again, with the same outcome.
    for (int round = 0; round < 2; ++round) {
        BoxSeen seen;
        // Taken while the box is open. form.focusWidget() names the control that holds the focus
        // within the form even when another window is active, whereas QApplication::focusWidget()
        // would follow the focus into the box.
        QWidget* focusAtFix = nullptr;
        hoardwright::testing::onNextModal([&](QWidget* box) {
            focusAtFix = form.focusWidget();
            hoardwright::testing::recordBox(box, seen);
        });
        if (road == QStringLiteral("mouse click")) {
            QTest::mouseClick(fix, Qt::LeftButton);
            QVERIFY(seen.shown);
            QCOMPARE(focusAtFix, static_cast<QWidget*>(fix));
        } else if (road == QStringLiteral("screen reader press")) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(fix);
            QVERIFY(iface && iface->actionInterface());
            iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            // The press action may deliver its click only after doAction has returned, so this
            // road waits for the box where the others can check at once.
            QTRY_VERIFY(seen.shown);
            QVERIFY2(focusAtFix == field->editor(), "this road must not move the focus");
        } else {
            fix->click();
            QVERIFY(seen.shown);
            QVERIFY2(focusAtFix == field->editor(), "this road must not move the focus");
        }
        QCOMPARE(seen.text, QStringLiteral("DarkOmen savegame fixed!"));
        QCOMPARE(seen.title, QStringLiteral("Fixed"));
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The whole file is compared, so a stray change outside the gold, or a change of length,
        // fails too. The second round must give the same bytes from a save that already holds the
        // amount.
        QCOMPARE(bytesOf(save), hoardwright::testing::withGold(hoardwright::testing::patternBytes(4000), written));
        // Fix changes neither the amount nor the file name.
        QCOMPARE(field->text(), shown);
        QCOMPARE(form.OpenDialog1->fileName(), save);
    }
}

// The sentences are the core's table; the Linux face adds the system's
// reason, in English whatever the locale.
void Unit1Test::fixFailureGivesTheSystemsReason()
{
    // The results are made by hand, so failures that a working disk would not give can be checked;
    // the path serves only as text for the sentence.
    const QString path = QStringLiteral("/saves/darkomen.sav");
    QCOMPARE(fixFailureMessage({savegame::PatchError::WriteFailed, EIO}, path),
             QStringLiteral("The gold could not be written to /saves/darkomen.sav (Input/output error)."
                            " The disk may be full or failing."));
    QCOMPARE(fixFailureMessage({savegame::PatchError::AccessDenied, EPERM}, path),
             QStringLiteral("You are not allowed to change /saves/darkomen.sav (Operation not permitted)."
                            " Nothing was changed."));
}

namespace {

// Answers the next file dialog: accepts the given path, or cancels when
// it is empty. Records the path the dialog opened with.
void answerFileDialog(const QString& path, QString* openedWith = nullptr, QStringList* filters = nullptr)
{
    // Only arms the answer, so it must be called before the click that opens the dialog. The
    // lambda runs after this function has returned and so holds copies; openedWith and filters are
    // copied as pointers, and what they point to must live until the dialog has been answered.
    hoardwright::testing::onNextModal([=](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        // value(0) gives an empty string when nothing is selected, where first() would need a list
        // that is not empty.
        if (openedWith)
            *openedWith = dialog->selectedFiles().value(0);
        if (filters)
            *filters = dialog->nameFilters();
        QVERIFY2(dialog->testOption(QFileDialog::ReadOnly), "the dialog must not rename or delete saves");
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Open"));
        if (path.isEmpty()) {
            dialog->reject();
        } else {
            // As a player types it into the file name box.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // This box is a child of Qt's own widget dialog. A native system dialog has no such
            // child, so the answer works only with Qt's.
            QVERIFY(name);
            name->setText(path);
            // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
            // allowed, and since the function is virtual, QFileDialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        }
    });
}

QString labelText(TForm1& form)
{
    return qt::labelCaption(child<QLabel>(form, "Label5"));
}

}  // namespace

void Unit1Test::chooseFileShowsThePathAndReopensThere()
{
    ScratchDir dir;
    const QString save = placeSave(dir, 1000);
    TForm1 form(nullptr, kNoSearch);
    showAndActivate(form);
    auto* choose = child<QPushButton>(form, "Button3");

    QStringList filters;
    answerFileDialog(save, nullptr, &filters);
    QTest::mouseClick(choose, Qt::LeftButton);
    QCOMPARE(form.OpenDialog1->fileName(), save);
    QCOMPARE(labelText(form), qt::literalCaption(save));
    QCOMPARE(filters.size(), 1);
    QVERIFY(filters.first().startsWith(QStringLiteral("Darkomen")));

    QString openedWith;
    // An empty path cancels the dialog, so this second opening serves only to record which file it
    // starts on.
    answerFileDialog(QString(), &openedWith);
    QTest::mouseClick(choose, Qt::LeftButton);
    QCOMPARE(openedWith, save);
}

// Across the main window's screen, a third of the free height above it,
// not centred over the main window as Qt would put it.
void Unit1Test::dialogOpensWhereTheFormRulesPlaceIt()
{
    TForm1 form(nullptr, kNoSearch);
    showAndActivate(form);
    QRect shown;
    QRect placed;
    hoardwright::testing::onNextModal([&](QWidget* w) {
        shown = QRect(w->pos(), w->size());
        // The expected place is worked out from the dialog's actual size while it is open, with
        // the screen the form is on.
        placed = TOpenDialog::placement(form.screen()->geometry(), form.screen()->availableGeometry(), w->size());
    });
    QTest::mouseClick(child<QPushButton>(form, "Button3"), Qt::LeftButton);
    // Default rectangles are empty and equal, so without this the comparison below would pass even
    // if no dialog had opened.
    QVERIFY(!placed.isEmpty());
    QCOMPARE(shown, placed);
    const QRect screen = form.screen()->geometry();
    // Checks the rule by its own arithmetic, not through placement(): a dialog 480 high on a
    // screen 1080 high has 600 free, so it sits 200 from the top with 400 below.
    QCOMPARE(placed.top() - screen.top(), (screen.height() - placed.height()) / 3);
}

void Unit1Test::dialogListsSavesOfEitherCase()
{
    ScratchDir dir;
    // The last two names must stay hidden: notes.txt has another stem, and darkomen has no dot for
    // the pattern darkomen.* to match. The first two differ only in case and are separate files on
    // a case-sensitive file system.
    for (const char* name : {"darkomen.sav", "DARKOMEN.SAV", "DarkOmen.001", "notes.txt", "darkomen"})
        hoardwright::testing::writeFile(dir / name, hoardwright::testing::patternBytes(700));
    TForm1 form(nullptr, kNoSearch);
    showAndActivate(form);
    // Giving the dialog a file name makes it open in the scratch folder.
    form.OpenDialog1->setFileName(QString::fromStdString((dir / "darkomen.sav").string()));

    // Written in the order sort() gives, which compares character codes: capitals come before
    // small letters, so DARK precedes Dark, and both precede dark.
    const QStringList saves {"DARKOMEN.SAV", "DarkOmen.001", "darkomen.sav"};
    QStringList listed;
    hoardwright::testing::onNextModal([&](QWidget* w) {
        auto* model = w->findChild<QFileSystemModel*>();
        QVERIFY(model);
        const QModelIndex folder = model->index(QString::fromStdString(dir.path().string()));
        const auto names = [&] {
            QStringList shown;
            for (int row = 0; row < model->rowCount(folder); ++row)
                shown << model->index(row, 0, folder).data().toString();
            shown.sort();
            return shown;
        };
        // The model reads the folder on a thread of its own and lists it in
        // batches, slowly on a loaded machine: what it lists is read until
        // it holds the three saves (a name the filter must hide, listed
        // with them, keeps it from matching).
        QTRY_COMPARE_WITH_TIMEOUT(names(), saves, 30000);
        listed = names();
    });
    QTest::mouseClick(child<QPushButton>(form, "Button3"), Qt::LeftButton);
    // Compared again outside the lambda: if the dialog never opened, listed is still empty and
    // fails here.
    QCOMPARE(listed, saves);
}

void Unit1Test::cancellingKeepsTheEarlierFile()
{
    ScratchDir dir;
    const QString first = placeSave(dir, 1000);
    TForm1 form(nullptr, kNoSearch);
    showAndActivate(form);
    auto* choose = child<QPushButton>(form, "Button3");
    answerFileDialog(first);
    QTest::mouseClick(choose, Qt::LeftButton);
    answerFileDialog(QString());
    QTest::mouseClick(choose, Qt::LeftButton);
    QCOMPARE(labelText(form), qt::literalCaption(first));

    child<qt::TCSpinEdit>(form, "CSpinEdit1")->setValue(1000);
    BoxSeen seen;
    hoardwright::testing::recordNextBox(seen);
    QTest::mouseClick(child<QPushButton>(form, "Button1"), Qt::LeftButton);
    QCOMPARE(seen.title, QStringLiteral("Fixed"));
    // 1000 is 0x03E8, so its low byte, 0xE8, must be at offset 652. Finding it in the first file
    // shows that the cancelled dialog did not make Fix forget that file.
    QCOMPARE(bytesOf(first)[652], std::uint8_t(0xE8));
}

void Unit1Test::firstCancelEmptiesTheLabel()
{
    TForm1 form(nullptr, kNoSearch);
    showAndActivate(form);
    QCOMPARE(labelText(form), QStringLiteral("None"));
    answerFileDialog(QString());
    QTest::mouseClick(child<QPushButton>(form, "Button3"), Qt::LeftButton);
    // After a cancel the label shows the dialog's file name. None was chosen before, so None gives
    // way to an empty text; with an earlier choice the path stays, as
    // cancellingKeepsTheEarlierFile shows.
    QCOMPARE(labelText(form), QString());
    QVERIFY(form.OpenDialog1->fileName().isEmpty());
}

void Unit1Test::typedMissingNameIsShownButNotCreated()
{
    ScratchDir dir;
    const QString missing = QString::fromStdString((dir / "darkomen.009").string());
    TForm1 form(nullptr, kNoSearch);
    showAndActivate(form);
    answerFileDialog(missing);
    QTest::mouseClick(child<QPushButton>(form, "Button3"), Qt::LeftButton);
    QCOMPARE(labelText(form), qt::literalCaption(missing));

    BoxSeen seen;
    hoardwright::testing::recordNextBox(seen);
    QTest::mouseClick(child<QPushButton>(form, "Button1"), Qt::LeftButton);
    QVERIFY(seen.shown);
    QVERIFY(seen.title != QStringLiteral("Fixed"));
    QVERIFY(seen.text.contains(QStringLiteral("does not exist")));
    // The folder started out empty and must still be so: neither accepting the name nor the failed
    // Fix may create the file.
    QVERIFY(dir.listing().empty());
}

void Unit1Test::exitClosesTheWindow()
{
    TForm1 form(nullptr, kNoSearch);
    showAndActivate(form);
    QTest::mouseClick(child<QPushButton>(form, "Button2"), Qt::LeftButton);
    // The form lives on the stack, so closing hides it without deleting it, and it can still be
    // asked.
    QVERIFY(!form.isVisible());
}

void Unit1Test::everyControlTellsAScreenReaderWhatItIs_data()
{
    QTest::addColumn<QString>("path");  // object names from the form down
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::newRow("Fix") << "Button1"
                         << "Fix" << int(QAccessible::Button);
    QTest::newRow("Exit") << "Button2"
                          << "Exit" << int(QAccessible::Button);
    QTest::newRow("Choose File") << "Button3"
                                 << "Choose File" << int(QAccessible::Button);
    // An empty path splits into no parts, so the walk in the test stays at the form itself.
    QTest::newRow("window") << ""
                            << "Hoardwright" << int(QAccessible::Window);
    QTest::newRow("gold field") << "CSpinEdit1"
                                << "Gold amount" << int(QAccessible::SpinBox);
    QTest::newRow("gold amount text") << "CSpinEdit1/Editor"
                                      << "Gold amount" << int(QAccessible::EditableText);
    QTest::newRow("gold up arrow") << "CSpinEdit1/UpArrow"
                                   << "Increase" << int(QAccessible::Button);
    QTest::newRow("gold down arrow") << "CSpinEdit1/DownArrow"
                                     << "Decrease" << int(QAccessible::Button);
    QTest::newRow("current file") << "Label5"
                                  << "None" << int(QAccessible::StaticText);
    QTest::newRow("gold label") << "Label3"
                                << "Gold:" << int(QAccessible::StaticText);
}

void Unit1Test::everyControlTellsAScreenReaderWhatItIs()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(int, role);
    TForm1 form(nullptr, kNoSearch);
    showAndActivate(form);
    QObject* at = &form;
    // Goes down one name at a time: CSpinEdit1/Editor finds the gold field first and then searches
    // for Editor only inside it.
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts))
        at = at->findChild<QObject*>(part);
    QVERIFY(at);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(at);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(int(iface->role()), role);
}

void Unit1Test::goldFieldIsASpinButton()
{
    TForm1 form(nullptr, kNoSearch);
    showAndActivate(form);
    auto* field = child<qt::TCSpinEdit>(form, "CSpinEdit1");
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
    QVERIFY(iface);
    QAccessibleValueInterface* value = iface->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->minimumValue().toInt(), 0);
    QCOMPARE(value->maximumValue().toInt(), 65535);
    QCOMPARE(value->minimumStepSize().toInt(), 1000);
    QCOMPARE(value->currentValue().toInt(), 0);
    QVERIFY(iface->relations(QAccessible::Label).size() == 1);
    // Each relation is a pair of an interface and a relation kind, so the first first() takes the
    // list's only entry and the second member first is the label's interface.
    QCOMPARE(iface->relations(QAccessible::Label).first().first->text(QAccessible::Name), QStringLiteral("Gold:"));

    // The steps are the spin button's actions; setting its value limits it.
    iface->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    QCOMPARE(field->text(), QStringLiteral("1000"));
    iface->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    QCOMPARE(field->text(), QStringLiteral("0"));
    value->setCurrentValue(70000);
    QCOMPARE(field->text(), QStringLiteral("65535"));

    // Looking at the value never changes what the field shows.
    field->setText(QStringLiteral("12ab"));
    // The text reads as 0 but is not replaced by it. The rule that turns 12ab into 0 belongs to
    // leaving the field and to Fix, so a screen reader that polls the value cannot disturb
    // half-typed input.
    QCOMPARE(value->currentValue().toInt(), 0);
    QCOMPARE(field->property("Value").toInt(), 0);
    QCOMPARE(field->text(), QStringLiteral("12ab"));
}

void Unit1Test::pathLabelIsReadAsThePath()
{
    ScratchDir dir;
    const QString save = placeSave(dir, 1000);
    TForm1 form(nullptr, kNoSearch);
    showAndActivate(form);
    auto* label = child<QLabel>(form, "Label5");
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("None"));
    // The name is the path itself, so the description has to say which path it is.
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Current file"));
    answerFileDialog(save);
    QTest::mouseClick(child<QPushButton>(form, "Button3"), Qt::LeftButton);
    // The interface was fetched before the file was chosen, so the name must follow the label's
    // present text and not a copy taken earlier. It is the plain path, where the label's caption
    // is compared in literalCaption's form.
    QCOMPARE(iface->text(QAccessible::Name), save);
}

int main(int argc, char** argv)
{
    // The application object must exist before a test makes its first widget. qExec returns the
    // number of failed tests, so the program exits with 0 only when none failed.
    qt::TApplication application(argc, argv);
    application.Initialize();
    Unit1Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "unit1_test.moc"
