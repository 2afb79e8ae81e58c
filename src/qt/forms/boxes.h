#pragma once

#include <QString>

class QWidget;

namespace hoardwright::qt {

// An error text as the error box shows it (the core's rule).
QString errorBoxText(const QString& message);

// A modal box with a stop icon and an OK button. The owner's window and
// every other window of the program are disabled until it is dismissed.
void showErrorBox(QWidget* owner, const QString& caption, const QString& message);

// A modal box with the text, the caption and one OK button, no icon.
void showMessageBox(QWidget* owner, const QString& text, const QString& caption);

}  // namespace hoardwright::qt
