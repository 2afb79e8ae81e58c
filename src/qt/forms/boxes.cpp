#include "boxes.h"

#include "core/forms/formrules.h"

#include <QMessageBox>

namespace hoardwright::qt {

QString errorBoxText(const QString& message)
{
    return QString::fromStdString(forms::errorBoxText(message.toStdString()));
}

namespace {

void showBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.setObjectName(icon == QMessageBox::Critical ? QStringLiteral("ErrorBox") : QStringLiteral("MessageBox"));
    box.setTextFormat(Qt::PlainText);
    // Owned boxes already block their owner; without an owner the whole
    // program must still wait for the answer.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace

void showErrorBox(QWidget* owner, const QString& caption, const QString& message)
{
    showBox(owner, QMessageBox::Critical, caption, errorBoxText(message));
}

void showMessageBox(QWidget* owner, const QString& text, const QString& caption)
{
    showBox(owner, QMessageBox::NoIcon, caption, text);
}

}  // namespace hoardwright::qt
