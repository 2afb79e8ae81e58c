#pragma once

// Helpers to answer the modal boxes and dialogs a test brings up: they run
// their own event loop, so the answer is queued before the call that shows
// them.

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include <functional>

namespace hoardwright::testing {

// Waits for the next modal widget, hands it to inspect, then closes it the
// way inspect leaves it (inspect may accept or reject it itself).
inline void onNextModal(std::function<void(QWidget*)> inspect, int waitedMs = 0, int pollMs = 10)
{
    QTimer::singleShot(pollMs, qApp, [inspect = std::move(inspect), waitedMs, pollMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (waitedMs < 5000)
                onNextModal(inspect, waitedMs + pollMs, pollMs);
            return;
        }
        inspect(modal);
        if (modal->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
}

// What a message box said.
struct BoxSeen {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Keeps what a modal widget said, when it is a message box.
inline QMessageBox* recordBox(QWidget* w, BoxSeen& seen)
{
    auto* box = qobject_cast<QMessageBox*>(w);
    if (box) {
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
    }
    return box;
}

inline void recordNextBox(BoxSeen& seen, int pollMs = 10)
{
    onNextModal(
        [&seen](QWidget* w) {
            if (QMessageBox* box = recordBox(w, seen))
                box->accept();
        },
        0, pollMs);
}

}  // namespace hoardwright::testing
