#include "Unit1.h"

#include "core/fixcommand/fixcommand.h"
#include "core/system/errortext.h"
#include "core/version.h"
#include "qt/forms/application.h"
#include "qt/forms/boxes.h"
#include "qt/forms/formsetup.h"
#include "qt/forms/opendialog.h"
#include "qt/goldfield/TCSpinEdit.h"
#include "qt/iconpixels.h"
#include "ui_Unit1.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QLineEdit>
#include <QTimer>

#include <string_view>

namespace hoardwright::qt {

namespace {

QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent, savefinder::SearchMaker makeSearch)
    : QWidget(parent)
    , OpenDialog1(new TOpenDialog(this))
    , ui(std::make_unique<Ui::TForm1>())
    , makeSearch_(std::move(makeSearch))
{
    ui->setupUi(this);
    // The footer carries the version, which the stored layout cannot know.
    ui->Label4->setText(QStringLiteral(HOARDWRIGHT_FOOTER));
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setFilter(text(fixcommand::kSaveFilter));

    // Enter presses the focused button, as Space does, although this window
    // is not a dialog.
    for (QPushButton* button : {ui->Button1, ui->Button2, ui->Button3})
        button->setAutoDefault(true);
    ui->CSpinEdit1->editor()->setAccessibleName(ui->CSpinEdit1->accessibleName());
    setWindowIcon(applicationIcon());

    connect(ui->Button1, &QPushButton::clicked, this, guarded([this] { Button1Click(); }));
    connect(ui->Button2, &QPushButton::clicked, this, guarded([this] { Button2Click(); }));
    connect(ui->Button3, &QPushButton::clicked, this, guarded([this] { Button3Click(); }));

    prepareForm(this);
    ui->Button1->setFocus();
}

// Stops the search without waiting for it: a thread held up by a stalled
// folder ends on its own, and must not hold up the program's exit.
TForm1::~TForm1() = default;

void TForm1::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The first paint comes once the window is mapped.
    apply(searchStart_.windowShown());
}

void TForm1::apply(forms::SearchStart::Action action)
{
    switch (action) {
    case forms::SearchStart::Action::ArmDelay:
        QTimer::singleShot(forms::SearchStart::kDelay, this, guarded([this] { apply(searchStart_.delayElapsed()); }));
        break;
    case forms::SearchStart::Action::StartNow:
        startSaveSearch();
        break;
    case forms::SearchStart::Action::Nothing:
        break;
    }
}

void TForm1::startSaveSearch()
{
    if (!makeSearch_)
        return;
    saveSearch_ = makeSearch_();
    if (saveSearch_)
        saveSearch_->start();
}

void TForm1::Button2Click()
{
    close();
}

void TForm1::Button1Click()
{
    ui->CSpinEdit1->applyLeaveRule();
    const int amount = ui->CSpinEdit1->Value();
    const QString path = OpenDialog1->fileName();
    const auto result = savegame::patchGold(QFile::encodeName(path).toStdString(), amount);
    // The reason in the sentence's own language, whatever the locale says.
    const auto outcome = fixcommand::fixOutcome(result, false, path.toStdString(), system::errorText(result.sysError));
    if (outcome.fixed)
        showMessageBox(this, text(outcome.text), text(outcome.caption));
    else
        showErrorBox(this, text(outcome.caption), text(outcome.text));
}

void TForm1::Button3Click()
{
    // What the search has found by now; it is never waited for.
    apply(searchStart_.chooseFile());
    if (saveSearch_)
        OpenDialog1->setSaveFolders(saveSearch_->snapshot().folders);
    OpenDialog1->Execute(this);
    setLabelCaption(ui->Label5, literalCaption(OpenDialog1->fileName()));
}

QIcon applicationIcon()
{
    // The sizes a title bar and a task bar draw at the usual resolutions,
    // so that none is scaled from another; larger ones come from the icon
    // theme (the installed SVG), which the desktop finds by the app id.
    // Built from plain pixels: decoding image files here would load Qt's
    // image plugins before the window is even shown.
    QIcon icon;
    for (int i = 0; i < kIconPixelsCount; ++i) {
        const IconPixels& p = kIconPixels[i];
        icon.addPixmap(QPixmap::fromImage(
            QImage(reinterpret_cast<const uchar*>(p.argb), p.size, p.size, p.size * 4, QImage::Format_ARGB32)));
    }
    return icon;
}

QString fixFailureMessage(const savegame::PatchResult& result, const QString& path)
{
    return text(fixcommand::fixOutcome(result, false, path.toStdString(), system::errorText(result.sysError)).text);
}

}  // namespace hoardwright::qt
