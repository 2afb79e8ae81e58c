/*
 * Drives the gold field as a player would, with keys, mouse, clipboard and focus changes, and
 * compares its text after each step. Most tests build a Window, which holds the field with its
 * limits and a button to leave it for, and then act on the field's editor or on its two arrow
 * buttons. Text may stay invalid or out of range while it is being edited. It is put right when
 * focus leaves the field, when a step is made, or, if it cannot be read as a number, when Value()
 * is called.
 */
#include "qt/goldfield/TCSpinEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

using hoardwright::qt::TCSpinEdit;
namespace goldfield = hoardwright::goldfield;

namespace {

// A window with the gold field as the program sets it up, and a button to
// move the focus to.
struct Window {
    // Members are initialised in the order they are declared, and the two below take this one as
    // their parent, so it has to come first. It also deletes them, which is why the raw pointers
    // are never freed here.
    QWidget window;
    TCSpinEdit* field = new TCSpinEdit(&window);
    QPushButton* button = new QPushButton(QStringLiteral("Fix"), &window);

    // The minimum keeps its default, which the tests expect to be 0. The tab order is what lets
    // Tab lead from the field to the button and Backtab lead back.
    Window()
    {
        window.resize(300, 100);
        field->setGeometry(10, 10, 81, 22);
        field->setMaxValue(65535);
        field->setIncrement(1000);
        button->setGeometry(150, 10, 75, 25);
        QWidget::setTabOrder(field, button);
        window.show();
        window.activateWindow();
        // Focus moves only inside an active window, so without one the focus tests would mean
        // nothing, and the run is aborted.
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("window not active");
    }

    // The selection makes the typed text replace what was there. The keys go to the editor and so
    // pass its key filter, unlike setText or a paste.
    void type(const QString& text)
    {
        field->editor()->setFocus(Qt::TabFocusReason);
        field->editor()->selectAll();
        QTest::keyClicks(field->editor(), text);
    }
};

QString stepsText(const QList<qint64>& times)
{
    QStringList parts;
    for (const qint64 t : times)
        parts << QString::number(t);
    return parts.join(u' ');
}

}  // namespace

// Each test makes its own field, so none depends on an earlier one. The clipboard is shared, which
// is why the tests that paste fill it first.
class GoldFieldTest : public QObject {
    Q_OBJECT
private slots:
    void startsAtZeroAndSettingsLeaveTheText();
    void leaveRule_data();
    void leaveRule();
    void losingTheWindowIsNotLeaving();
    void readingInvalidTextResetsIt();
    void steps_data();
    void steps();
    void holdingAnArrowRepeats();
    void shortClickStepsOnceOnRelease();
    void draggingOffTheArrowPausesTheRepeat();
    void pressingAnArrowFocusesTheField();
    void tabSelectsAllClickDoesNot();
    void typedKeysAreFilteredPasteIsNot();
    void readOnlyStepsOnlyBeep();
    void neverShorterThanItsFont();
    void arrowsSitInsideAtTheRightEnd();
    void arrowsShowTheirTriangles();
};

void GoldFieldTest::startsAtZeroAndSettingsLeaveTheText()
{
    TCSpinEdit field;
    QCOMPARE(field.text(), QStringLiteral("0"));
    field.setText(QStringLiteral("123456"));
    // Set by name to show that these are declared properties: an unknown name would only create a
    // dynamic one, and the getters below would not return the new value. The text stays at 123456
    // although it is above the new maximum.
    field.setProperty("MaxValue", 65535);
    field.setProperty("Increment", 1000);
    field.setProperty("MinValue", 10);
    QCOMPARE(field.maxValue(), 65535);
    QCOMPARE(field.increment(), 1000);
    QCOMPARE(field.minValue(), 10);
    QCOMPARE(field.text(), QStringLiteral("123456"));
}

// Text that reads as a number within the limits stays as typed, so "007" is not shortened.
// Otherwise it is replaced: 70000 is cut to the maximum 65535, -5 is raised to 0, and what cannot
// be read becomes 0.
void GoldFieldTest::leaveRule_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("value");
    QTest::newRow("leading zeros stay") << "007"
                                        << "007" << 7;
    QTest::newRow("hex stays") << "$10"
                               << "$10" << 16;
    QTest::newRow("above max") << "70000"
                               << "65535" << 65535;
    QTest::newRow("negative") << "-5"
                              << "0" << 0;
    QTest::newRow("sign alone") << "-"
                                << "0" << 0;
    QTest::newRow("empty") << ""
                           << "0" << 0;
    // Too large for a 32-bit int, so it counts as unreadable and gives 0, not the maximum as 70000
    // does.
    QTest::newRow("beyond 32 bits") << "99999999999"
                                    << "0" << 0;
}

void GoldFieldTest::leaveRule()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, value);
    // The rule must hold for both ways of leaving, so a new window is made for each of them.
    for (const bool byMouse : {false, true}) {
        Window w;
        // Pasting lets any text in, as typing would not ("$" is filtered).
        QApplication::clipboard()->setText(typed);
        w.field->editor()->setFocus(Qt::TabFocusReason);
        w.field->editor()->selectAll();
        QTest::keyClick(w.field->editor(), Qt::Key_V, Qt::ControlModifier);
        // Shows that the paste arrived unchanged, so that a difference further down can only come
        // from leaving the field.
        QCOMPARE(w.field->text(), typed);
        // The press alone already moves the focus. The button is released only after the checks,
        // so they see the text as it is at the moment of leaving.
        if (byMouse)
            QTest::mousePress(w.button, Qt::LeftButton);
        else
            QTest::keyClick(w.field->editor(), Qt::Key_Tab);
        QVERIFY(w.button->hasFocus());
        QCOMPARE(w.field->text(), shown);
        QCOMPARE(w.field->Value(), value);
        if (byMouse)
            QTest::mouseRelease(w.button, Qt::LeftButton);
    }
}

// The event is sent by hand with the reason Qt gives when another window becomes active. 70000 is
// above the maximum, so if this counted as leaving, the text would turn into 65535.
void GoldFieldTest::losingTheWindowIsNotLeaving()
{
    Window w;
    w.type(QStringLiteral("70000"));
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(w.field->editor(), &out);
    QCOMPARE(w.field->text(), QStringLiteral("70000"));
}

void GoldFieldTest::readingInvalidTextResetsIt()
{
    TCSpinEdit field;
    field.setMaxValue(65535);
    // The trailing space is enough to make the text unreadable. Value() then does more than read:
    // it also writes "0" into the field.
    field.setText(QStringLiteral("12 "));
    QCOMPARE(field.Value(), 0);
    QCOMPARE(field.text(), QStringLiteral("0"));
    field.setText(QStringLiteral("70000"));
    QCOMPARE(field.Value(), 70000);  // reading does not limit
    QCOMPARE(field.text(), QStringLiteral("70000"));
    // Setting a value does apply the limits, unlike reading one: -3 becomes the minimum 0.
    field.setValue(-3);
    QCOMPARE(field.text(), QStringLiteral("0"));
}

// The middle column joins the way of stepping and its direction, as in "arrow+" or "key-". Both
// ways must give the same results, so the rows are made once for each.
void GoldFieldTest::steps_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("shown");
    for (const char* how : {"arrow", "key"}) {
        const QString h = QString::fromLatin1(how);
        QTest::addRow("%s up from zero", how) << "0" << h + "+"
                                              << "1000";
        // 64900 + 1000 = 65900 is cut to 65535; the row below starts at the limit and stays there.
        QTest::addRow("%s up near max", how) << "64900" << h + "+"
                                             << "65535";
        QTest::addRow("%s up at max", how) << "65535" << h + "+"
                                           << "65535";
        // 999 - 1000 = -1 is raised to 0. In the next row "abc" counts as 0 before the step, so
        // the result is 0 again.
        QTest::addRow("%s down below a thousand", how) << "999" << h + "-"
                                                       << "0";
        QTest::addRow("%s down from invalid", how) << "abc" << h + "-"
                                                   << "0";
        // Hex is read but not written back: $10 is 16, and 16 + 1000 is shown as decimal 1016.
        QTest::addRow("%s up from hex", how) << "$10" << h + "+"
                                             << "1016";
    }
}

void GoldFieldTest::steps()
{
    QFETCH(QString, start);
    QFETCH(QString, how);
    QFETCH(QString, shown);
    Window w;
    // setText goes round the key filter, which is how "abc" and "$10" get into the field here.
    w.field->setText(start);
    const bool up = how.endsWith(u'+');
    if (how.startsWith(QStringLiteral("arrow"))) {
        QTest::mouseClick(up ? w.field->upButton() : w.field->downButton(), Qt::LeftButton);
    } else {
        w.field->editor()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w.field->editor(), up ? Qt::Key_Up : Qt::Key_Down);
    }
    QCOMPARE(w.field->text(), shown);
}

// The expected schedule is a first repeat about 400 ms after the press, then one about each 100
// ms. The arrow is held for some 900 ms, so around six steps are usual and four are enough.
void GoldFieldTest::holdingAnArrowRepeats()
{
    // The toolkit's timers are coarse, so the schedule is read from the
    // times of the steps, not from a count after a fixed sleep. A loaded
    // machine runs the event loop late: two timers of the test's own,
    // started with the press (one at the delay, one at the interval), say
    // how late, and the field's steps may be as late as they are, no later.
    Window w;
    QElapsedTimer clock;
    QList<qint64> stepsAt;
    QList<qint64> ticksAt;
    qint64 delayAt = -1;
    // The signal comes only when the text really changes. That counts the steps correctly as long
    // as the value stays below the maximum, and a handful of thousands is far from 65535.
    QObject::connect(w.field->editor(), &QLineEdit::textChanged, [&] { stepsAt << clock.elapsed(); });
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, [&] { ticksAt << clock.elapsed(); });
    clock.start();
    QTest::mousePress(w.field->upButton(), Qt::LeftButton);
    QTimer::singleShot(400, [&] { delayAt = clock.elapsed(); });
    tick.start();
    QTest::qWait(250);
    // On a slow machine the wait can last longer than asked. The check is skipped then, as a first
    // repeat might rightly have come.
    if (clock.elapsed() < 380)
        QVERIFY2(stepsAt.isEmpty(), "a press shorter than the delay steps only on release");
    QTest::qWait(650);
    QTest::mouseRelease(w.field->upButton(), Qt::LeftButton);
    const qint64 releasedAt = clock.elapsed();
    tick.stop();

    QVERIFY2(stepsAt.size() >= 4, qPrintable(QStringLiteral("steps at %1").arg(stepsText(stepsAt))));
    // The median keeps a single late step from spoiling the result. With an even number of gaps
    // the upper middle one is taken, so 100 and 110 give 110. Fewer than two times give 0, which
    // fails the lower bound of 80 below.
    const auto medianGap = [](const QList<qint64>& at) {
        QList<qint64> gaps;
        for (qsizetype i = 1; i < at.size(); ++i)
            gaps << at[i] - at[i - 1];
        std::sort(gaps.begin(), gaps.end());
        return gaps.isEmpty() ? qint64(0) : gaps[gaps.size() / 2];
    };
    const QString seen = QStringLiteral("steps at %1; the test's timers: delay at %2, ticks at %3")
                             .arg(stepsText(stepsAt))
                             .arg(delayAt)
                             .arg(stepsText(ticksAt));
    const qint64 firstRepeat = stepsAt.first();
    // The lower bound allows a coarse timer to fire 20 ms early. The upper one is 500 ms, or more
    // if the test's own timer was late as well: had that come at 450, then 550 would pass.
    QVERIFY2(firstRepeat >= 380 && firstRepeat <= std::max<qint64>(500, delayAt + 100), qPrintable(seen));
    // The last step is the release's own, on top of the repeats.
    const qint64 gap = medianGap(stepsAt.mid(0, stepsAt.size() - 1));
    QVERIFY2(gap >= 80 && gap <= std::max<qint64>(130, medianGap(ticksAt) + 30), qPrintable(seen));
    // releasedAt is read after the release has been handled, so the step it causes may carry a
    // slightly earlier time.
    QVERIFY(stepsAt.last() >= releasedAt - 5);
    // Ties the times to the value: six changes of the text must add up to 6000, with no step lost
    // or doubled.
    QCOMPARE(w.field->text(), QString::number(1000 * stepsAt.size()));
}

void GoldFieldTest::shortClickStepsOnceOnRelease()
{
    Window w;
    // Press and release follow each other well within the repeat delay, so the single step can
    // only come from the release.
    QTest::mouseClick(w.field->upButton(), Qt::LeftButton);
    QCOMPARE(w.field->text(), QStringLiteral("1000"));
}

// The wait of 650 ms is longer than the repeat delay, so a repeat that kept running would have
// changed the text by then. Letting go outside the arrow must not step either.
void GoldFieldTest::draggingOffTheArrowPausesTheRepeat()
{
    Window w;
    QAbstractButton* up = w.field->upButton();
    QTest::mousePress(up, Qt::LeftButton);
    QTest::mouseMove(up, QPoint(-50, -50));
    QTest::qWait(650);
    QCOMPARE(w.field->text(), QStringLiteral("0"));
    QTest::mouseRelease(up, Qt::LeftButton, {}, QPoint(-50, -50));
    QCOMPARE(w.field->text(), QStringLiteral("0"));
}

void GoldFieldTest::pressingAnArrowFocusesTheField()
{
    Window w;
    w.button->setFocus();
    // Down from 0 stays at 0, so the move of focus is all this click changes. The arrow has no
    // focus policy of its own, and the field has to hand the focus to its editor.
    QTest::mouseClick(w.field->downButton(), Qt::LeftButton);
    QVERIFY(w.field->editor()->hasFocus());
    QCOMPARE(w.field->upButton()->focusPolicy(), Qt::NoFocus);
}

void GoldFieldTest::tabSelectsAllClickDoesNot()
{
    Window w;
    w.field->setText(QStringLiteral("1234"));
    w.button->setFocus();
    QTest::keyClick(w.button, Qt::Key_Backtab);
    QVERIFY(w.field->editor()->hasFocus());
    QCOMPARE(w.field->editor()->selectedText(), QStringLiteral("1234"));
    // The new digit replaces the old text only because Tab had selected all of it.
    QTest::keyClicks(w.field->editor(), QStringLiteral("5"));
    QCOMPARE(w.field->text(), QStringLiteral("5"));

    w.button->setFocus();
    QTest::mouseClick(w.field->editor(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(w.field->editor()->hasFocus());
    QVERIFY(!w.field->editor()->hasSelectedText());
}

void GoldFieldTest::typedKeysAreFilteredPasteIsNot()
{
    Window w;
    // Digits and signs pass the filter; letters, the space and "$" do not, which leaves "12-+3".
    // The filter looks at single characters, not at whether the whole makes a number.
    w.type(QStringLiteral("1a2 b-+$x3"));
    QCOMPARE(w.field->text(), QStringLiteral("12-+3"));
    // Digits of other scripts (Persian, Devanagari, full-width) are not
    // read as numbers, so they cannot be typed either.
    w.field->editor()->selectAll();
    // The closing plain 4 is the only one of these to get through. It replaces the selected text,
    // which shows that the selection survived the refused keys.
    for (const QChar c : QString::fromUtf8("\u06f5\u06f0\u06f0 \u0967 \uff17 4")) {
        // As a keyboard layout of that script sends them: a key with text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w.field->editor(), &press);
    }
    QCOMPARE(w.field->text(), QStringLiteral("4"));
    // A character beyond the Basic Multilingual Plane arrives as one key
    // with two halves, and an invisible one is still a character: both are
    // refused like any other.
    for (const char* typed : {"\U0001F4B0", "\u200B", "\u00A0"}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(typed));
        QApplication::sendEvent(w.field->editor(), &press);
    }
    QCOMPARE(w.field->text(), QStringLiteral("4"));
    // "$" was refused as a key above but arrives by paste, and it is then read as the mark of a
    // hex number: $FF is 255.
    QApplication::clipboard()->setText(QStringLiteral("$FF"));
    w.field->editor()->selectAll();
    QTest::keyClick(w.field->editor(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.field->text(), QStringLiteral("$FF"));
    QCOMPARE(w.field->Value(), 255);
}

// An arrow, the Up key and a typed digit are tried in turn. They would give 1000, a further step
// or a 9, so one comparison at the end covers all three.
void GoldFieldTest::readOnlyStepsOnlyBeep()
{
    Window w;
    w.field->setReadOnly(true);
    QTest::mouseClick(w.field->upButton(), Qt::LeftButton);
    w.field->editor()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.field->editor(), Qt::Key_Up);
    QTest::keyClicks(w.field->editor(), QStringLiteral("9"));
    QCOMPARE(w.field->text(), QStringLiteral("0"));
}

void GoldFieldTest::neverShorterThanItsFont()
{
    TCSpinEdit field;
    QFont font = field.font();
    font.setPixelSize(11);
    field.setFont(font);
    // A height of 10 is asked for, but the field keeps to the text height plus 9. Text 13 pixels
    // high needs 22, the height Window gives it.
    field.setGeometry(0, 0, 81, 10);
    QCOMPARE(field.height(), field.neededHeight());
    QCOMPARE(field.neededHeight(), QFontMetrics(font).height() + 9);
    // No geometry is set after this: the larger font alone has to make the field grow.
    font.setPixelSize(30);
    field.setFont(font);
    QVERIFY(field.height() >= QFontMetrics(font).height() + 9);
}

void GoldFieldTest::arrowsSitInsideAtTheRightEnd()
{
    Window w;
    // The layout's font, then a larger one: the arrows are 15 pixels wide
    // at the design's 13-pixel text and scale with the text like the rest
    // of the form.
    for (const int pixels : {11, 22}) {
        QFont font = w.field->font();
        font.setPixelSize(pixels);
        w.field->setFont(font);
        const int textHeight = QFontMetrics(font).height();
        // At the design's text height the width is compared with the plain number 15, so a wrong
        // result from arrowWidth cannot confirm itself. At the larger font the next line makes
        // sure that it really grew.
        const int expected = textHeight == 13 ? 15 : goldfield::arrowWidth(textHeight);
        QVERIFY(pixels == 11 || expected > 15);
        const QRect up = w.field->upButton()->geometry();
        const QRect down = w.field->downButton()->geometry();
        QCOMPARE(up.width(), expected);
        QCOMPARE(down.width(), expected);
        QVERIFY(up.right() < w.field->width());
        // right() is the last pixel inside, so in a field 81 wide the arrows must end between 77
        // and 80.
        QVERIFY(up.right() >= w.field->width() - 4);
        QVERIFY(up.bottom() < down.top());
        // The margin keeps long text from running underneath the arrows.
        QVERIFY(w.field->editor()->textMargins().right() >= expected);
    }
}

// Each arrow shows a black triangle 7 pixels wide and 4 high in its middle,
// pointing its way, as the classic arrow bitmaps did.
void GoldFieldTest::arrowsShowTheirTriangles()
{
    Window w;
    for (const bool up : {true, false}) {
        QAbstractButton* arrow = up ? w.field->upButton() : w.field->downButton();
        const QImage image = arrow->grab().toImage();
        QList<int> widths;  // black pixels in each row that has any
        int top = -1;
        // Starts at the image's width so that any black pixel lowers it. If none is found, the
        // list of widths stays empty and fails first.
        int left = image.width();
        for (int y = 0; y < image.height(); ++y) {
            int count = 0;
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) == qRgb(0, 0, 0)) {
                    ++count;
                    left = std::min(left, x);
                }
            }
            if (count) {
                if (top < 0)
                    top = y;
                widths << count;
            }
        }
        // From top to bottom the rows widen for the up arrow and narrow for the down arrow, which
        // tells the direction as well as the shape.
        QCOMPARE(widths, up ? (QList<int> {1, 3, 5, 7}) : (QList<int> {7, 5, 3, 1}));
        // Whole-number division puts an odd pixel to the right or below: an arrow 15 wide gives
        // (15 - 7) / 2 = 4.
        QCOMPARE(left, (image.width() - 7) / 2);
        QCOMPARE(top, (image.height() - 4) / 2);
    }
}

// A plain QApplication is enough here. The .moc file is included below because a class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(GoldFieldTest)
#include "goldfield_test.moc"
