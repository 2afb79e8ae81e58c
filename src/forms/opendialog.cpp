#include "opendialog.h"

#include "formsetup.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace hoardwright::forms {

OpenDialog::OpenDialog(QObject* parent)
    : QObject(parent)
{
}

QString OpenDialog::caseBlindPattern(const QString& pattern)
{
    QString out;
    for (const QChar c : pattern) {
        const QChar lower = c.toLower();
        const QChar upper = c.toUpper();
        if (lower != upper)
            out += u'[' + QString(lower) + QString(upper) + u']';
        else
            out += c;
    }
    return out;
}

QStringList OpenDialog::nameFilters(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            patterns << caseBlindPattern(p.trimmed());
        result << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(u' '));
    }
    return result;
}

QPoint OpenDialog::placement(const QRect& screen, const QSize& dialog)
{
    return {centredPosition(screen, dialog).x(), screen.y() + std::max(0, (screen.height() - dialog.height()) / 3)};
}

bool OpenDialog::execute(QWidget* owner)
{
    QFileDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("OpenFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name need not exist: accepting it is the player's choice.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // Picking a save must never rename or delete one: the toolkit's own
    // dialog would otherwise offer both (and the Delete key).
    dialog.setOption(QFileDialog::ReadOnly, true);
    dialog.setWindowModality(Qt::ApplicationModal);
    const QStringList filters = nameFilters(filter_);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.first());
    }
    if (!fileName_.isEmpty())
        dialog.selectFile(fileName_);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        dialog.resize(dialog.sizeHint());
        dialog.move(placement(screen->geometry(), dialog.size()));
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    fileName_ = chosen.first();
    return true;
}

}  // namespace hoardwright::forms
