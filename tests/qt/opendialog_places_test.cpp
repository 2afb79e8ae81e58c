#include "core/savefinder/places/linuxhome.h"
#include "core/savefinder/saverule.h"
#include "qt/Unit1.h"
#include "qt/forms/opendialog.h"
#include "support/modal.h"
#include "support/scratchdir.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

using namespace hoardwright;
using namespace hoardwright::qt;
using hoardwright::testing::ScratchDir;

namespace {

constexpr int kSidebarUrlRole = Qt::UserRole + 1;

// A throwaway home with a save in ~/.wine (older) and one in a Proton
// prefix (newer); HOME points at it while the test runs.
class SavesHome {
public:
    SavesHome()
    {
        qputenv("HOME", QFile::encodeName(home()));
        qunsetenv("WINEPREFIX");
        qunsetenv("XDG_DATA_HOME");
    }
    ~SavesHome() { qputenv("HOME", oldHome_); }

    QString home() const { return QString::fromStdString(std::filesystem::canonical(dir_.path()).string()); }

    // A save at the path below the home, modified the given seconds after a fixed day.
    QString save(const QString& path, int time) const
    {
        const QString file = home() + u'/' + path;
        std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(file).toStdString()).parent_path());
        std::ofstream(QFile::encodeName(file).toStdString(), std::ios::binary) << std::string(700, 'x');
        const struct timespec times[2] = {{1'700'000'000 + time, 0}, {1'700'000'000 + time, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0);
        return file;
    }

private:
    ScratchDir dir_;
    QByteArray oldHome_ = qgetenv("HOME");
};

const QString kWineSave = QStringLiteral(".wine/drive_c/GOG Games/Dark Omen/SAVEGAME/DARKOMEN.SAV");
const QString kProtonSave =
    QStringLiteral(".local/share/Steam/steamapps/compatdata/2000/pfx/drive_c/Program Files/Dark Omen/DarkOmen.001");

// A home with a save in ~/.wine (the older) and one in a Proton prefix.
class TwoSavesHome : public SavesHome {
public:
    const QString older = save(kWineSave, 1);
    const QString newer = save(kProtonSave, 5);
};

const QString kFilter = QStringLiteral("Darkomen|darkomen.*");

// What the dialog looked like when it came up.
struct DialogSeen {
    bool shown = false;
    QString directory;
    QString nameBox;
    QList<QUrl> sidebar;
    QStringList sidebarText;
    QStringList sidebarTextAfterRename;
    QStringList sidebarToolTips;
    // Each place whose name with its icon does not fit the side bar.
    QStringList clipped;
};

QStringList sidebarTexts(QAbstractItemView* sidebar)
{
    QStringList texts;
    for (int row = 0; row < sidebar->model()->rowCount(); ++row)
        texts << sidebar->model()->index(row, 0).data().toString();
    return texts;
}

DialogSeen runDialog(TOpenDialog& dialog)
{
    DialogSeen seen;
    hoardwright::testing::onNextModal([&seen](QWidget* w) {
        auto* fileDialog = qobject_cast<QFileDialog*>(w);
        if (!fileDialog)
            return;
        seen.shown = true;
        seen.directory = fileDialog->directory().absolutePath();
        seen.nameBox = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        seen.sidebar = fileDialog->sidebarUrls();
        auto* sidebar = fileDialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
        seen.sidebarText = sidebarTexts(sidebar);
        for (int row = 0; row < sidebar->model()->rowCount(); ++row)
            seen.sidebarToolTips << sidebar->model()->index(row, 0).data(Qt::ToolTipRole).toString();
        QTRY_VERIFY(sidebar->isVisible() && sidebar->viewport()->width() > 0);
        for (int row = 0; row < sidebar->model()->rowCount(); ++row) {
            const int needed = sidebar->sizeHintForIndex(sidebar->model()->index(row, 0)).width();
            if (needed > sidebar->viewport()->width())
                seen.clipped << QStringLiteral("%1 (%2 > %3)")
                                    .arg(seen.sidebarText[row])
                                    .arg(needed)
                                    .arg(sidebar->viewport()->width());
        }
        // Qt names a place after its folder again whenever its file system
        // model reports a change; the label must come back each time.
        QAbstractItemModel* model = sidebar->model();
        for (int row = 0; row < model->rowCount(); ++row)
            model->setData(model->index(row, 0), model->index(row, 0).data(kSidebarUrlRole), kSidebarUrlRole);
        seen.sidebarTextAfterRename = sidebarTexts(sidebar);
        fileDialog->reject();
    });
    dialog.Execute(nullptr);
    return seen;
}

// Gives the dialog the form's filter, searches the home to the end and
// hands the dialog what was found, as the form does for a player who
// presses Choose File once the window has been up a moment.
void searched(TOpenDialog& dialog)
{
    dialog.setFilter(kFilter);
    savefinder::Environment env;
    env.home = QFile::encodeName(QDir::homePath()).toStdString();
    savefinder::Options options;
    options.patterns = savefinder::savePatterns();
    const auto search = savefinder::linuxSearch(env, options);
    search->start();
    QVERIFY(search->waitUntilFinished(std::chrono::seconds(30)));
    dialog.setSaveFolders(search->snapshot().folders);
}

QString folderOf(const QString& file)
{
    return QFileInfo(file).absolutePath();
}

}  // namespace

class OpenDialogPlacesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startsWhereTheNewestSaveIs();
    void startsAtTheChosenFile();
    void withoutSavesOpensAsBefore();
    void savePlacesAreNotKeptInQtSettings();
    void playersOwnBookmarkIsKept();
    void atMostEightPlacesNewestFirst();
    void formSearchesOnceItIsPainted();
    void chooseFileStartsTheSearchOnceIfTheDelayIsNotOver();
    // Last: its dialog leaves Qt's side bar settings with its own home.
    void skipsAFolderItCannotName();

private:
    std::optional<ScratchDir> config_;
};

void OpenDialogPlacesTest::initTestCase()
{
    // Qt's dialog keeps its own settings; keep them out of the real home.
    config_.emplace();
    qputenv("XDG_CONFIG_HOME", QByteArray(config_->path().c_str()));
}

// A save folder whose name is not valid UTF-8 cannot be named by the
// dialog (it would decode to a folder that does not exist, and the dialog
// would open in the working folder): the next one is taken instead.
void OpenDialogPlacesTest::skipsAFolderItCannotName()
{
    SavesHome home;
    const QString valid = folderOf(home.save(kWineSave, 1));
    const std::string invalid = QFile::encodeName(home.home()).toStdString() + "/Dark Omen \xff\xfe";
    std::filesystem::create_directories(invalid);
    TOpenDialog dialog;
    dialog.setFilter(kFilter);
    const auto when = std::chrono::system_clock::now();
    dialog.setSaveFolders({{invalid, "Wine: Dark Omen", when},
                           {QFile::encodeName(valid).toStdString(), "Wine: GOG Games/Dark Omen/SAVEGAME", when}});
    const DialogSeen seen = runDialog(dialog);

    QVERIFY(seen.shown);
    QCOMPARE(seen.directory, valid);
    QCOMPARE(seen.sidebar.last(), QUrl::fromLocalFile(valid));
    QCOMPARE(seen.sidebarText.last(), QStringLiteral("Wine: GOG Games/Dark Omen/SAVEGAME"));
}

void OpenDialogPlacesTest::startsWhereTheNewestSaveIs()
{
    const TwoSavesHome home;
    TOpenDialog dialog;
    searched(dialog);
    const DialogSeen seen = runDialog(dialog);

    QVERIFY(seen.shown);
    QCOMPARE(seen.directory, folderOf(home.newer));
    QCOMPARE(seen.nameBox, QString());
    // The usual places first, then the save folders, most recent first.
    QVERIFY(seen.sidebar.size() >= 2);
    const QList<QUrl> saves = seen.sidebar.mid(seen.sidebar.size() - 2);
    QCOMPARE(saves,
             (QList<QUrl> {QUrl::fromLocalFile(folderOf(home.newer)), QUrl::fromLocalFile(folderOf(home.older))}));
    QVERIFY(seen.sidebar.contains(QUrl::fromLocalFile(home.home())));
    const QStringList labels {QStringLiteral("Steam (Proton): Program Files/Dark Omen"),
                              QStringLiteral("Wine: GOG Games/Dark Omen/SAVEGAME")};
    QCOMPARE(seen.sidebarText.mid(seen.sidebarText.size() - 2), labels);
    QCOMPARE(seen.sidebarTextAfterRename.mid(seen.sidebarTextAfterRename.size() - 2), labels);
    QVERIFY2(seen.clipped.isEmpty(), qPrintable(seen.clipped.join(u',')));
    // Nothing was chosen on the player's behalf.
    QCOMPARE(dialog.fileName(), QString());
}

void OpenDialogPlacesTest::startsAtTheChosenFile()
{
    const TwoSavesHome home;
    TOpenDialog dialog;
    dialog.setFileName(home.older);
    searched(dialog);
    const DialogSeen seen = runDialog(dialog);

    QVERIFY(seen.shown);
    QCOMPARE(seen.directory, folderOf(home.older));
    QCOMPARE(seen.nameBox, QStringLiteral("DARKOMEN.SAV"));
    QVERIFY(seen.sidebar.contains(QUrl::fromLocalFile(folderOf(home.newer))));
    QVERIFY(seen.sidebar.contains(QUrl::fromLocalFile(folderOf(home.older))));
    QCOMPARE(dialog.fileName(), home.older);
}

void OpenDialogPlacesTest::withoutSavesOpensAsBefore()
{
    SavesHome home;
    // A prefix without a save, and a save the filter does not offer.
    home.save(QStringLiteral(".wine/drive_c/GOG Games/Other/SAVEGAME/OTHER.SAV"), 1);
    QList<QUrl> usualPlaces;
    QString usualDirectory;
    {
        QFileDialog plain;
        usualPlaces = plain.sidebarUrls();
        usualDirectory = plain.directory().absolutePath();
    }
    TOpenDialog dialog;
    searched(dialog);
    const DialogSeen seen = runDialog(dialog);

    QVERIFY(seen.shown);
    QCOMPARE(seen.sidebar, usualPlaces);
    QCOMPARE(seen.directory, usualDirectory);
    QCOMPARE(seen.nameBox, QString());
}

void OpenDialogPlacesTest::savePlacesAreNotKeptInQtSettings()
{
    SavesHome home;
    const QString newer = home.save(kProtonSave, 5);
    TOpenDialog dialog;
    searched(dialog);
    const DialogSeen first = runDialog(dialog);
    const DialogSeen second = runDialog(dialog);

    QVERIFY(first.shown && second.shown);
    QCOMPARE(second.sidebar, first.sidebar);
    QSettings qtSettings(QSettings::UserScope, QStringLiteral("QtProject"));
    const QStringList kept = qtSettings.value(QStringLiteral("FileDialog/shortcuts")).toStringList();
    QVERIFY2(!kept.isEmpty(), "Qt no longer keeps its side bar where this test looks");
    QVERIFY2(!kept.contains(QUrl::fromLocalFile(folderOf(newer)).toString()), qPrintable(kept.join(u' ')));
}

void OpenDialogPlacesTest::playersOwnBookmarkIsKept()
{
    SavesHome home;
    home.save(kProtonSave, 5);
    const QString bookmark = home.home() + QStringLiteral("/Bookmarked");
    QDir().mkpath(bookmark);
    TOpenDialog dialog;
    dialog.setFilter(kFilter);
    hoardwright::testing::onNextModal([&bookmark](QWidget* w) {
        auto* fileDialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(fileDialog);
        // As if the player dragged a folder into the side bar.
        fileDialog->setSidebarUrls(fileDialog->sidebarUrls() << QUrl::fromLocalFile(bookmark));
        fileDialog->reject();
    });
    dialog.Execute(nullptr);

    QFileDialog later;
    QVERIFY(later.sidebarUrls().contains(QUrl::fromLocalFile(bookmark)));
    QVERIFY(!later.sidebarUrls().contains(QUrl::fromLocalFile(folderOf(home.home() + u'/' + kProtonSave))));
}

// Eleven save folders would need scrolling: the side bar offers the
// eight newest, and the dialog starts in the newest.
void OpenDialogPlacesTest::atMostEightPlacesNewestFirst()
{
    SavesHome home;
    QStringList folders;
    for (int n = 1; n <= 11; ++n)
        folders.prepend(folderOf(home.save(
            QStringLiteral(".local/share/bottles/bottles/B%1/drive_c/GOG Games/Dark Omen/SAVEGAME/DARKOMEN.SAV").arg(n),
            n)));
    TOpenDialog dialog;
    searched(dialog);
    const DialogSeen seen = runDialog(dialog);

    QVERIFY(seen.shown);
    QCOMPARE(seen.directory, folders.first());
    QList<QUrl> expected;
    for (const QString& folder : folders.mid(0, 8))
        expected << QUrl::fromLocalFile(folder);
    QCOMPARE(seen.sidebar.mid(seen.sidebar.size() - 8), expected);
    QVERIFY(!seen.sidebar.contains(QUrl::fromLocalFile(folders[8])));
    QCOMPARE(seen.sidebarText.last(), QStringLiteral("Bottles (B4): GOG Games/Dark Omen/SAVEGAME"));
    // The label names the launcher and the game; the tooltip gives the path.
    QCOMPARE(seen.sidebarToolTips.last(), folders[7]);
    QVERIFY2(seen.clipped.isEmpty(), qPrintable(seen.clipped.join(u',')));
}

// The form owns the search: nothing is searched while the window is being
// built and shown; the search starts after its first paint.
void OpenDialogPlacesTest::formSearchesOnceItIsPainted()
{
    SavesHome home;
    home.save(kWineSave, 1);
    TForm1 form;
    QTest::qWait(100);
    QVERIFY(!form.saveSearch());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY_WITH_TIMEOUT(form.saveSearch() && form.saveSearch()->snapshot().finished, 30000);
    QCOMPARE(form.saveSearch()->snapshot().folders.size(), std::size_t {1});
}

// A player quicker than the delay after the first paint: Choose File
// starts the search before its dialog lists, and the delay does not start
// it again.
void OpenDialogPlacesTest::chooseFileStartsTheSearchOnceIfTheDelayIsNotOver()
{
    SavesHome home;
    home.save(kWineSave, 1);
    int made = 0;
    TForm1 form(nullptr, [&made] {
        ++made;
        return savefinder::systemSearch();
    });
    hoardwright::testing::onNextModal([](QWidget*) {});
    form.Button3Click();
    QCOMPARE(made, 1);
    QVERIFY(form.saveSearch());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(2 * static_cast<int>(forms::SearchStart::kDelay.count()));
    hoardwright::testing::onNextModal([](QWidget*) {});
    form.Button3Click();
    QCOMPARE(made, 1);
    QTRY_VERIFY_WITH_TIMEOUT(form.saveSearch()->snapshot().finished, 30000);
    QCOMPARE(form.saveSearch()->snapshot().folders.size(), std::size_t {1});
}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    OpenDialogPlacesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "opendialog_places_test.moc"
