// Choose File's dialog against a bare QFileDialog, in the same run: the
// time from the click to the dialog exposed on the screen, for each home
// given. As a player does, the clicks come two seconds after the window
// appeared, while the save search may still be running (or stuck, on a
// stalled share). Runs alternate between the two dialogs. A name ending in
// "+done" waits for the search to end before the clicks.
//   dialog_bench [--runs N] NAME=HOME ...

#include "core/fixcommand/fixcommand.h"
#include "core/savefinder/engine/search.h"
#include "qt/Unit1.h"
#include "qt/forms/opendialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using hoardwright::qt::TForm1;
using hoardwright::qt::TOpenDialog;

// The filter the form gives its dialog.
const QString kFilter =
    QString::fromUtf8(hoardwright::fixcommand::kSaveFilter.data(), hoardwright::fixcommand::kSaveFilter.size());

// Milliseconds from the call to the modal dialog being exposed; the dialog
// is closed as soon as it is.
double clickToDialog(const std::function<void()>& click)
{
    QElapsedTimer clock;
    double shown = -1;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->windowHandle() && modal->windowHandle()->isExposed()) {
            if (shown < 0)
                shown = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
    });
    poll.start();
    clock.start();
    click();
    poll.stop();
    return shown;
}

// The same dialog set up as Choose File's, with nothing of the search's:
// no places, no start folder, no size for the side bar.
void bareDialog(QWidget* owner)
{
    QFileDialog dialog(owner);
    TOpenDialog::setUp(dialog, kFilter);
    dialog.exec();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int runs = 15;
    std::vector<std::pair<QString, QString>> homes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            const QString arg = QString::fromLocal8Bit(argv[i]);
            const qsizetype eq = arg.indexOf(u'=');
            if (eq > 0)
                homes.push_back({arg.left(eq), arg.mid(eq + 1)});
        }
    }
    std::printf("Click to dialog exposed, %d runs each, alternating (median [min-max]):\n", runs);
    for (const auto& [name, home] : homes) {
        qputenv("HOME", home.toLocal8Bit());
        // The program's own form: it starts the search once painted, and
        // Choose File hands the dialog what it has found.
        TForm1 owner;
        const auto finished = [&owner] { return owner.saveSearch() && owner.saveSearch()->snapshot().finished; };
        owner.show();
        if (!QTest::qWaitForWindowExposed(&owner))
            return 1;
        QTest::qWait(2000);
        if (name.endsWith(QStringLiteral("+done"))) {
            for (int waited = 0; !finished() && waited < 120000; waited += 50)
                QTest::qWait(50);
        }
        std::vector<double> ours, bare;
        for (int r = 0; r < runs; ++r) {
            if (r % 2) {
                ours.push_back(clickToDialog([&] { owner.Button3Click(); }));
                bare.push_back(clickToDialog([&] { bareDialog(&owner); }));
            } else {
                bare.push_back(clickToDialog([&] { bareDialog(&owner); }));
                ours.push_back(clickToDialog([&] { owner.Button3Click(); }));
            }
        }
        const double o = median(ours), b = median(bare);
        std::printf("  %-8s Choose File %7.2f ms [%.2f-%.2f]   bare QFileDialog %7.2f ms [%.2f-%.2f]   ratio %.3f%s\n",
                    qPrintable(name), o, *std::min_element(ours.begin(), ours.end()),
                    *std::max_element(ours.begin(), ours.end()), b, *std::min_element(bare.begin(), bare.end()),
                    *std::max_element(bare.begin(), bare.end()), o / b, finished() ? "" : "   (search still running)");
        std::fflush(stdout);
    }
    return 0;
}
