#include "opendialog.h"

#include "formsetup.h"

#include "core/savefinder/savefinder.h"
#ifdef HOARDWRIGHT_FIND_SAVES
#include "core/savefinder/places_linux.h"
#endif

#include <QAbstractItemView>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHash>
#include <QLayout>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace hoardwright::qt {

namespace {

// A folder that holds saves, and what the side bar calls it.
struct SavePlace {
    QString folder;
    QString label;
};

// The newest few save folders the search has found so far.
QList<SavePlace> savePlaces(const savefinder::Search* search)
{
    QList<SavePlace> places;
    if (!search)
        return places;
    for (const savefinder::SaveFolder& f : search->snapshot().folders) {
        if (static_cast<std::size_t>(places.size()) == savefinder::kSidebarPlaces)
            break;
        places.push_back({QFile::decodeName(f.folder.c_str()), QString::fromStdString(f.label)});
    }
    return places;
}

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

}  // namespace

TOpenDialog::TOpenDialog(QObject* parent)
    : QObject(parent)
{
#ifdef HOARDWRIGHT_FIND_SAVES
    if (auto* owner = qobject_cast<QWidget*>(parent))
        owner->installEventFilter(this);
#endif
}

// Stops the search without waiting for it: a thread held up by a stalled
// folder ends on its own, and must not hold up the program's exit.
TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The first paint comes once the window is mapped: from then on the
    // search cannot delay the window's appearance.
    if (event->type() == QEvent::Paint && watched == parent()) {
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, &TOpenDialog::startSaveSearch);
    }
    return QObject::eventFilter(watched, event);
}

void TOpenDialog::startSaveSearch()
{
#ifdef HOARDWRIGHT_FIND_SAVES
    if (search_)
        return;
    // The home and the launchers' variables are read here, at the edge, so
    // the finder itself sees only what it is handed.
    savefinder::Environment env;
    env.home = QFile::encodeName(QDir::homePath()).toStdString();
    env.winePrefix = qgetenv("WINEPREFIX").toStdString();
    env.xdgDataHome = qgetenv("XDG_DATA_HOME").toStdString();
    env.xdgConfigHome = qgetenv("XDG_CONFIG_HOME").toStdString();
    savefinder::Options options;
    for (const QString& p : patterns(filter_))
        options.patterns.push_back(QFile::encodeName(p).toStdString());
    search_ = savefinder::linuxSearch(env, std::move(options));
    search_->start();
#endif
}

bool TOpenDialog::saveSearchFinished() const
{
    return search_ && search_->snapshot().finished;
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

QStringList TOpenDialog::patterns(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 1; i < parts.size(); i += 2) {
        for (const QString& p : parts[i].split(u';', Qt::SkipEmptyParts))
            result << p.trimmed();
    }
    return result;
}

QStringList TOpenDialog::nameFilters(const QString& filter)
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

QPoint TOpenDialog::placement(const QRect& screen, const QSize& dialog)
{
    return {centredPosition(screen, dialog).x(), screen.y() + std::max(0, (screen.height() - dialog.height()) / 3)};
}

bool TOpenDialog::Execute(QWidget* owner)
{
    QFileDialog dialog(owner);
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
    const QStringList filters = nameFilters(filter_);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.first());
    }
    // What the search has found by now; it never waits for the disk.
    startSaveSearch();
    const QList<SavePlace> places = savePlaces(search_.get());
    // Once a file has been accepted the dialog starts at it; before that,
    // where the newest save is. The name box stays empty until the player
    // picks: nothing is chosen on the player's behalf.
    if (!fileName_.isEmpty())
        dialog.selectFile(fileName_);
    else if (!places.isEmpty())
        dialog.setDirectory(places.first().folder);
    const QList<QUrl> addedPlaces = addSidebarPlaces(dialog, places);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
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
        dialog.move(placement(screen->geometry(), dialog.size()));
    }
    const int result = dialog.exec();
    removeSidebarPlaces(dialog, addedPlaces);
    if (result != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    fileName_ = chosen.first();
    return true;
}

}  // namespace hoardwright::qt
