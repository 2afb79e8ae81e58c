#include "opendialog.h"

#include "core/forms/formrules.h"
#include "core/forms/opendialogrules.h"
#include "core/savefinder/savefolders.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHash>
#include <QLayout>
#include <QCompleter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QSet>
#include <QThread>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace hoardwright::qt {

namespace {

using SavePlace = TOpenDialog::SavePlace;

// The role under which Qt's side bar model keeps each place's URL.
constexpr int kSidebarUrlRole = Qt::UserRole + 1;

// Qt's side bar names each place after its folder, and names it again
// whenever the file system model reports a change. Save folders are mostly
// called SAVEGAME, so each of ours gets its label back every time.
void labelSidebar(QFileDialog& dialog, const QList<SavePlace>& places)
{
    auto* sidebar = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    QAbstractItemModel* model = sidebar ? sidebar->model() : nullptr;
    if (!model)
        return;
    QHash<QString, QString> labels;
    for (const SavePlace& place : places)
        labels.insert(QDir::cleanPath(place.folder), place.label);
    const auto relabel = [model, labels](int first, int last) {
        for (int row = first; row <= last; ++row) {
            const QModelIndex index = model->index(row, 0);
            const auto label = labels.constFind(QDir::cleanPath(index.data(kSidebarUrlRole).toUrl().toLocalFile()));
            if (label != labels.constEnd() && index.data(Qt::DisplayRole).toString() != *label)
                model->setData(index, *label, Qt::DisplayRole);
        }
    };
    relabel(0, model->rowCount() - 1);
    QObject::connect(model, &QAbstractItemModel::dataChanged, &dialog,
                     [relabel](const QModelIndex& from, const QModelIndex& to) { relabel(from.row(), to.row()); });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &dialog,
                     [relabel](const QModelIndex&, int first, int last) { relabel(first, last); });
}

// The side bar's width that shows every place's name whole, labels
// included (they are set by now), within the limit.
int sidebarWidthFor(const QFileDialog& dialog, const QList<SavePlace>& places, int limit)
{
    const auto* sidebar = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    if (!sidebar || places.isEmpty())
        return 0;
    const int scrollBar = sidebar->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return std::min(sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() + scrollBar, limit);
}

// The save places in the side bar after the usual ones. Returns those
// added, to be taken out again before the dialog closes: Qt keeps the side
// bar in its own settings, and a folder of saves is not the player's
// bookmark.
QList<QUrl> addSidebarPlaces(QFileDialog& dialog, const QList<SavePlace>& places)
{
    QList<QUrl> urls = dialog.sidebarUrls();
    QList<QUrl> added;
    for (const SavePlace& place : places) {
        const QUrl url = QUrl::fromLocalFile(place.folder);
        if (!urls.contains(url)) {
            urls << url;
            added << url;
        }
    }
    if (places.isEmpty())
        return added;
    dialog.setSidebarUrls(urls);
    labelSidebar(dialog, places);
    return added;
}

// Takes the added places out, keeping any the player added meanwhile.
void removeSidebarPlaces(QFileDialog& dialog, const QList<QUrl>& added)
{
    if (added.isEmpty())
        return;
    QList<QUrl> urls = dialog.sidebarUrls();
    urls.removeIf([&added](const QUrl& url) { return added.contains(url); });
    dialog.setSidebarUrls(urls);
}

// Qt's file list reads folders on a thread of its own, and its dialog, once
// destroyed, waits for that thread's call to return: a folder on a network
// mount that never answers (the player looked into it, or into its parent,
// whose listing looks at it) would hold the window for good. So a dialog is
// destroyed, as usual, only once every folder it went to has been read;
// one whose list is still reading after kListSettles is hidden and kept
// until the process ends, and the next run gets a new one.
class ListWatch {
public:
    explicit ListWatch(QFileDialog& dialog)
        : model_(dialog.findChild<QFileSystemModel*>())
    {
        if (!model_)
            return;
        entered_ = QObject::connect(&dialog, &QFileDialog::directoryEntered, model_,
                                    [this](const QString& folder) { entered(folder); });
        loaded_ = QObject::connect(model_, &QFileSystemModel::directoryLoaded, model_, [this](const QString& folder) {
            reading_.remove(QDir::cleanPath(folder));
            read_.insert(QDir::cleanPath(folder));
        });
    }
    // A kept dialog's list may finish long after.
    ~ListWatch()
    {
        QObject::disconnect(entered_);
        QObject::disconnect(loaded_);
    }
    ListWatch(const ListWatch&) = delete;
    ListWatch& operator=(const ListWatch&) = delete;

    // A folder the dialog went to: read once, it is not read again.
    void entered(const QString& folder)
    {
        const QString clean = QDir::cleanPath(folder);
        if (model_ && !folder.isEmpty() && !read_.contains(clean))
            reading_.insert(clean);
    }

    // Whether every folder the dialog went to has been read, given up to
    // kListSettles to finish. Only the list's own news is taken meanwhile
    // (what its reader thread posted to it): the player's clicks and keys
    // wait in their queue, in their order, for the window.
    bool settled()
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            if (model_)
                QCoreApplication::sendPostedEvents(model_, QEvent::MetaCall);
            if (reading_.isEmpty() || waited.elapsed() >= kListSettles.count())
                break;
            QThread::msleep(10);
        }
        return reading_.isEmpty();
    }

private:
    static constexpr std::chrono::milliseconds kListSettles {500};
    QFileSystemModel* model_;
    QMetaObject::Connection entered_;
    QMetaObject::Connection loaded_;
    QSet<QString> reading_;
    QSet<QString> read_;
};

}  // namespace

TOpenDialog::TOpenDialog(QObject* parent)
    : QObject(parent)
{}

TOpenDialog::~TOpenDialog()
{
    // Its form is going, and the dialogs with it: the kept ones are taken
    // out of its hands first and stay, hidden and reachable, until the
    // process ends.
    static auto* keptUntilExit = new std::vector<QFileDialog*>;
    for (QFileDialog* dialog : kept_) {
        dialog->setParent(nullptr);
        keptUntilExit->push_back(dialog);
    }
}

void TOpenDialog::setSaveFolders(const std::vector<savefinder::SaveFolder>& folders)
{
    // A name that is not valid in the file names' encoding decodes with
    // replacement characters: that folder does not exist, and the dialog
    // would open in the working folder instead.
    const forms::DialogPlaces chosen = forms::dialogPlaces(folders, [](const std::string& folder) {
        return QFile::encodeName(QFile::decodeName(folder.c_str())).toStdString() == folder;
    });
    startFolder_ = QFile::decodeName(chosen.startFolder.c_str());
    savePlaces_.clear();
    for (const savefinder::SaveFolder& f : chosen.places)
        savePlaces_.push_back({QFile::decodeName(f.folder.c_str()), QString::fromStdString(f.label)});
}

QString TOpenDialog::caseBlindPattern(const QString& pattern)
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

QStringList TOpenDialog::nameFilters(const QString& filter)
{
    QStringList result;
    for (const forms::FilterPair& pair : forms::filterPairs(filter.toStdString())) {
        QStringList patterns;
        for (const std::string& pattern : forms::filterPatterns(pair.patterns))
            patterns << caseBlindPattern(QString::fromStdString(pattern));
        result << QStringLiteral("%1 (%2)").arg(QString::fromStdString(pair.description), patterns.join(u' '));
    }
    return result;
}

QRect TOpenDialog::placement(const QRect& screen, const QRect& available, const QSize& dialog)
{
    const auto rect = [](const QRect& r) { return forms::Rect {r.x(), r.y(), r.width(), r.height()}; };
    const forms::Rect placed =
        forms::openDialogPlacement(rect(screen), rect(available), {dialog.width(), dialog.height()});
    return {placed.left, placed.top, placed.width, placed.height};
}

void TOpenDialog::setUp(QFileDialog& dialog, const QString& filter)
{
    dialog.setObjectName(QStringLiteral("OpenFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name need not exist: accepting it is the player's choice.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog calls itself "Open"; the desktop's dialogs get no
    // title unless one is given.
    dialog.setWindowTitle(QStringLiteral("Open"));
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // Picking a save must never rename or delete one: the toolkit's own
    // dialog would otherwise offer both (and the Delete key).
    dialog.setOption(QFileDialog::ReadOnly, true);
    dialog.setWindowModality(Qt::ApplicationModal);
    const QStringList filters = nameFilters(filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.first());
    }
}

bool TOpenDialog::Execute(QWidget* owner)
{
    // Destroyed at the end unless its file list is caught in a folder.
    std::unique_ptr<QFileDialog> owned = std::make_unique<QFileDialog>(owner);
    QFileDialog& dialog = *owned;
    setUp(dialog, filter_);
    ListWatch list(dialog);
    // What the form's search had found when it handed it over.
    const QList<SavePlace>& places = savePlaces_;
    // Once a file has been accepted the dialog starts at it; before that,
    // where the newest save is. The name box stays empty until the player
    // picks: nothing is chosen on the player's behalf.
    if (!fileName_.isEmpty())
        dialog.selectFile(fileName_);
    else if (!startFolder_.isEmpty())
        dialog.setDirectory(startFolder_);
    const QList<QUrl> addedPlaces = addSidebarPlaces(dialog, places);
    // The screen the main window is on; the desktop's own screen for a
    // dialog with no owner.
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QSize size = dialog.sizeHint();
        // Room for the save places' labels (they are set by now): the dialog
        // grows by at most a quarter, as a larger one is slower to come up,
        // and the file list gives the rest.
        const int grow = std::min(sidebarWidthFor(dialog, places, size.width()), size.width() / 4);
        size.setWidth(std::min(size.width() + grow, screen->availableGeometry().width()));
        dialog.resize(size);
        const int sidebar = sidebarWidthFor(dialog, places, size.width() / 2);
        auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
        if (sidebar > 0 && splitter && splitter->count() == 2 && dialog.layout()) {
            // The splitter learns its own width only from the laid-out dialog.
            dialog.layout()->activate();
            splitter->setSizes({sidebar, std::max(1, splitter->width() - sidebar)});
        }
        const QRect placed = placement(screen->geometry(), screen->availableGeometry(), dialog.size());
        if (placed.size() != dialog.size())
            dialog.resize(placed.size());
        dialog.move(placed.topLeft());
    }
    list.entered(dialog.directory().absolutePath());
    const int result = dialog.exec();
    removeSidebarPlaces(dialog, addedPlaces);
    const QStringList chosen = result == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    // Its name box's completion list is a window of its own, which would
    // hold the pointer while the dialog's list settles (and for good in a
    // dialog that is kept): closed with the dialog.
    for (QCompleter* completer : dialog.findChildren<QCompleter*>())
        if (completer->popup())
            completer->popup()->hide();
    if (!list.settled())
        kept_.push_back(owned.release());
    if (result != QDialog::Accepted)
        return false;
    if (chosen.isEmpty())
        return false;
    fileName_ = chosen.first();
    return true;
}

}  // namespace hoardwright::qt
