#include "Unit1.h"

#include "qt/forms/application.h"
#include "qt/forms/boxes.h"
#include "qt/forms/formsetup.h"
#include "qt/forms/opendialog.h"
#include "qt/goldfield/TCSpinEdit.h"
#include "ui_Unit1.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QLineEdit>

#include <cstring>

namespace hoardwright {

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent)
    : QWidget(parent)
    , OpenDialog1(new forms::OpenDialog(this))
    , ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setFilter(QStringLiteral("Darkomen|darkomen.*"));

    // Enter presses the focused button, as Space does, although this window
    // is not a dialog.
    for (QPushButton* button : {ui->Button1, ui->Button2, ui->Button3})
        button->setAutoDefault(true);
    ui->CSpinEdit1->editor()->setAccessibleName(ui->CSpinEdit1->accessibleName());
    setWindowIcon(applicationIcon());

    connect(ui->Button1, &QPushButton::clicked, this, forms::guarded([this] { Button1Click(); }));
    connect(ui->Button2, &QPushButton::clicked, this, forms::guarded([this] { Button2Click(); }));
    connect(ui->Button3, &QPushButton::clicked, this, forms::guarded([this] { Button3Click(); }));

    forms::prepareForm(this);
    ui->Button1->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::Button2Click()
{
    close();
}

void TForm1::Button1Click()
{
    ui->CSpinEdit1->applyLeaveRule();
    const int amount = ui->CSpinEdit1->value();
    const QString path = OpenDialog1->fileName();
    const auto result = savegame::patchGold(QFile::encodeName(path).toStdString(), amount);
    if (result)
        forms::showMessageBox(this, QStringLiteral("DarkOmen savegame fixed!"), QStringLiteral("Fixed"));
    else
        forms::showErrorBox(this, QStringLiteral("Not fixed"), fixFailureMessage(result, path));
}

void TForm1::Button3Click()
{
    OpenDialog1->execute(this);
    forms::setLabelCaption(ui->Label5, forms::literalCaption(OpenDialog1->fileName()));
}

QIcon applicationIcon()
{
    // The sizes a title bar and a task bar draw at the usual resolutions,
    // so that none is scaled from another; larger ones come from the icon
    // theme (the installed SVG), which the desktop finds by the app id.
    // Each size goes to the window system with the window, so no more are
    // sent than that. Named as PNG, so that no image plugin is loaded.
    QIcon icon;
    for (const int size : {16, 24, 32, 48})
        icon.addPixmap(QPixmap::fromImage(QImage(QStringLiteral(":/icons/%1").arg(size), "PNG")));
    return icon;
}

QString fixFailureMessage(const savegame::PatchResult& result, const QString& path)
{
    using savegame::PatchError;
    // The reason in the sentence's own language, whatever the locale says.
    const char* description = result.sysError != 0 ? strerrordesc_np(result.sysError) : nullptr;
    const QString reason = description ? QString::fromLatin1(description) : QStringLiteral("unknown error");
    const QString unchanged = QStringLiteral(" Nothing was changed.");
    switch (result.error) {
    case PatchError::None:
        return {};
    case PatchError::EmptyPath:
        return QStringLiteral("No save file has been chosen yet. Press \"Choose File\" and pick your DarkOmen save first.");
    case PatchError::NotFound:
        return QStringLiteral("The file %1 does not exist.").arg(path) + unchanged;
    case PatchError::NotRegularFile:
        return QStringLiteral("%1 is not a save file: it is a folder, a device or a pipe.").arg(path) + unchanged;
    case PatchError::TooShort:
        return QStringLiteral("%1 is too short to be a DarkOmen save game.").arg(path) + unchanged;
    case PatchError::ReadOnly:
        return QStringLiteral("%1 is read-only.").arg(path) + unchanged;
    case PatchError::AccessDenied:
        return QStringLiteral("You are not allowed to change %1 (%2).").arg(path, reason) + unchanged;
    case PatchError::InUse:
        return QStringLiteral("%1 is in use by another program. Close the game and try again.").arg(path) + unchanged;
    case PatchError::FileChanged:
        return QStringLiteral("%1 was replaced by another file while it was being opened. Try again.").arg(path)
            + unchanged;
    case PatchError::OpenFailed:
        return QStringLiteral("%1 could not be opened (%2).").arg(path, reason) + unchanged;
    case PatchError::WriteFailed:
        return QStringLiteral("The gold could not be written to %1 (%2). The disk may be full or failing.")
            .arg(path, reason);
    case PatchError::SyncFailed:
    case PatchError::CloseFailed:
        return QStringLiteral("The disk reported an error while saving %1 (%2). The gold may not have been saved.")
            .arg(path, reason);
    }
    return {};
}

}  // namespace hoardwright
