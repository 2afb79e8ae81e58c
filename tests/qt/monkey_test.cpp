// Random, seeded sequences of what a player might do to the gold field,
// each ended by "Fix" on a scratch save: the two bytes written must be what
// the field's rules read from its text, and the field must show what the
// leave rule leaves. A failure prints its seed and the shortest sequence
// that still fails.
//   HOARDWRIGHT_MONKEY_SEED=N  HOARDWRIGHT_MONKEY_RUNS=N  to choose.

#include "qt/Unit1.h"
#include "qt/forms/application.h"
#include "qt/forms/opendialog.h"
#include "qt/goldfield/TCSpinEdit.h"
#include "core/goldfield/goldvalue.h"
#include "support/modal.h"
#include "support/scratchdir.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <random>

using namespace hoardwright;
using namespace hoardwright::qt;

namespace {

enum class Act {
    Type,
    Paste,
    Backspace,
    UpKey,
    DownKey,
    UpArrow,
    DownArrow,
    HoldUp,
    Tab,
    Backtab,
    ClickField,
    PressOffButton
};

struct Step {
    Act act;
    QString text;  // for Type and Paste
};

QString describe(const Step& s)
{
    switch (s.act) {
    case Act::Type:
        return QStringLiteral("type '%1'").arg(s.text);
    case Act::Paste:
        return QStringLiteral("paste '%1'").arg(s.text);
    case Act::Backspace:
        return QStringLiteral("Backspace");
    case Act::UpKey:
        return QStringLiteral("Up key");
    case Act::DownKey:
        return QStringLiteral("Down key");
    case Act::UpArrow:
        return QStringLiteral("click up arrow");
    case Act::DownArrow:
        return QStringLiteral("click down arrow");
    case Act::HoldUp:
        return QStringLiteral("hold up arrow 450 ms");
    case Act::Tab:
        return QStringLiteral("Tab");
    case Act::Backtab:
        return QStringLiteral("Shift+Tab");
    case Act::ClickField:
        return QStringLiteral("click into the field");
    case Act::PressOffButton:
        return QStringLiteral("press Exit, release off it");
    }
    return {};
}

QString describe(const QList<Step>& steps)
{
    QStringList parts;
    for (const Step& s : steps)
        parts << describe(s);
    return parts.join(QStringLiteral(", "));
}

const QString kAlphabet = QStringLiteral("0123456789+-$xXaF ");

QList<Step> randomSequence(std::mt19937& rng, bool allowHold)
{
    std::uniform_int_distribution<int> length(1, 12);
    std::uniform_int_distribution<int> kind(0, 11);
    std::uniform_int_distribution<int> ch(0, int(kAlphabet.size()) - 1);
    std::uniform_int_distribution<int> textLength(1, 11);
    QList<Step> steps;
    const int n = length(rng);
    for (int i = 0; i < n; ++i) {
        Act act = Act(kind(rng));
        if (act == Act::HoldUp && !allowHold)
            act = Act::UpArrow;
        QString text;
        if (act == Act::Type || act == Act::Paste) {
            const int len = act == Act::Type ? 1 : textLength(rng);
            for (int j = 0; j < len; ++j)
                text += kAlphabet[ch(rng)];
        }
        steps << Step {act, text};
    }
    return steps;
}

struct Failure {
    QString what;
};

// Plays the steps in a fresh window and presses Fix; returns what went
// wrong, or nothing.
std::optional<Failure> play(const QList<Step>& steps, const std::filesystem::path& save)
{
    testing::writeFile(save, testing::patternBytes(1024));
    // Without a search: the player here never opens the dialog, and 2,000
    // searches of the home would only load the machine.
    TForm1 form(nullptr, {});
    form.OpenDialog1->setFileName(QString::fromStdString(save.string()));
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        return Failure {QStringLiteral("window never became active")};
    auto* field = form.findChild<qt::TCSpinEdit*>(QStringLiteral("CSpinEdit1"));
    auto* fix = form.findChild<QPushButton*>(QStringLiteral("Button1"));
    auto* exitButton = form.findChild<QPushButton*>(QStringLiteral("Button2"));
    QLineEdit* edit = field->editor();

    for (const Step& s : steps) {
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
        // Typing goes into the field only: on a focused button a typed space
        // would press it, which is not what this test is about.
        const bool typing = s.act == Act::Type || s.act == Act::Paste || s.act == Act::Backspace;
        if (typing && focus != edit)
            continue;
        switch (s.act) {
        case Act::Type:
            QTest::keyClicks(focus, s.text);
            break;
        case Act::Paste:
            QApplication::clipboard()->setText(s.text);
            QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
            break;
        case Act::Backspace:
            QTest::keyClick(focus, Qt::Key_Backspace);
            break;
        case Act::UpKey:
            QTest::keyClick(focus, Qt::Key_Up);
            break;
        case Act::DownKey:
            QTest::keyClick(focus, Qt::Key_Down);
            break;
        case Act::UpArrow:
            QTest::mouseClick(field->upButton(), Qt::LeftButton);
            break;
        case Act::DownArrow:
            QTest::mouseClick(field->downButton(), Qt::LeftButton);
            break;
        case Act::HoldUp:
            QTest::mousePress(field->upButton(), Qt::LeftButton);
            QTest::qWait(450);
            QTest::mouseRelease(field->upButton(), Qt::LeftButton);
            break;
        case Act::Tab:
            QTest::keyClick(focus, Qt::Key_Tab);
            break;
        case Act::Backtab:
            QTest::keyClick(focus, Qt::Key_Backtab);
            break;
        case Act::ClickField:
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, 5));
            break;
        case Act::PressOffButton:
            QTest::mousePress(exitButton, Qt::LeftButton);
            QTest::mouseRelease(exitButton, Qt::LeftButton, {}, QPoint(-20, -20));
            break;
        }
    }

    // What the rules say Fix will read: the leave rule runs first when the
    // field has the focus; an unfocused field already shows its result.
    const std::string text = field->text().toStdString();
    const bool focused = edit->hasFocus();
    const std::string shown = focused ? goldfield::leaveText(text, 0, 65535).value_or(text) : text;
    const auto read = goldfield::parseValue(shown);
    const std::int32_t expected = read ? *read : 0;
    const std::string expectedShown = read ? shown : "0";

    testing::BoxSeen seen;
    testing::recordNextBox(seen, 1);
    QTest::mouseClick(fix, Qt::LeftButton);
    if (!seen.shown || seen.title != QStringLiteral("Fixed"))
        return Failure {QStringLiteral("no \"Fixed\" box (text was '%1')").arg(QString::fromStdString(text))};
    const auto bytes = testing::readFile(save);
    const auto gold = hoardwright::testing::goldIn(bytes);
    if (expected < 0 || expected > 65535 || gold != expected)
        return Failure {QStringLiteral("text '%1' wrote %2, the rules read %3")
                            .arg(QString::fromStdString(text))
                            .arg(gold)
                            .arg(expected)};
    if (field->text().toStdString() != expectedShown)
        return Failure {QStringLiteral("text '%1' shows '%2' after Fix, the leave rule gives '%3'")
                            .arg(QString::fromStdString(text), field->text(), QString::fromStdString(expectedShown))};
    return std::nullopt;
}

}  // namespace

class MonkeyTest : public QObject {
    Q_OBJECT
private slots:
    void randomPlayersNeverGetAWrongFix();
};

void MonkeyTest::randomPlayersNeverGetAWrongFix()
{
    const unsigned seed = qEnvironmentVariableIsSet("HOARDWRIGHT_MONKEY_SEED")
                              ? qEnvironmentVariableIntValue("HOARDWRIGHT_MONKEY_SEED")
                              : 20261216u;
    const int runs = qEnvironmentVariableIsSet("HOARDWRIGHT_MONKEY_RUNS")
                         ? qEnvironmentVariableIntValue("HOARDWRIGHT_MONKEY_RUNS")
                         : 2000;
    qInfo("monkey seed %u, %d sequences", seed, runs);
    std::mt19937 rng(seed);
    testing::ScratchDir dir;
    const auto save = dir / "darkomen.sav";

    for (int run = 0; run < runs; ++run) {
        // Holding an arrow takes real time: only some sequences may.
        QList<Step> steps = randomSequence(rng, run % 100 == 0);
        auto failure = play(steps, save);
        if (!failure)
            continue;
        // Shrink: drop steps while the sequence still fails.
        for (qsizetype i = 0; i < steps.size();) {
            QList<Step> shorter = steps;
            shorter.removeAt(i);
            if (auto f = play(shorter, save)) {
                steps = shorter;
                failure = f;
            } else {
                ++i;
            }
        }
        QFAIL(qPrintable(QStringLiteral("seed %1, sequence %2: %3\n  steps: %4")
                             .arg(seed)
                             .arg(run)
                             .arg(failure->what, describe(steps))));
    }
}

int main(int argc, char** argv)
{
    qt::TApplication application(argc, argv);
    application.Initialize();
    MonkeyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "monkey_test.moc"
