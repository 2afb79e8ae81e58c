#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <QList>

#include <vector>

class QFileDialog;
class QWidget;

namespace hoardwright::savefinder {
struct SaveFolder;
}

namespace hoardwright::qt {

// The open-file dialog as a component of a form: it keeps the filter and
// the last accepted file name between runs, and runs the desktop's own
// file dialog (or the toolkit's, where the desktop offers none).
//
// On Linux the game runs under Wine or Proton, which keep saves deep in
// hidden folders. There the form searches for them in the background and
// hands the dialog what it has found so far before each run: until a file
// has been accepted the dialog opens in the folder of the newest save, and
// the toolkit's dialog lists the newest few in its side bar.
class TOpenDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Filter READ filter WRITE setFilter)
    Q_PROPERTY(QString FileName READ fileName WRITE setFileName)
public:
    explicit TOpenDialog(QObject* parent = nullptr);
    ~TOpenDialog() override;

    // "Description|pattern;pattern|Description|pattern..." pairs.
    QString filter() const { return filter_; }
    void setFilter(const QString& filter) { filter_ = filter; }

    // The full path of the last accepted file; empty until one is accepted.
    QString fileName() const { return fileName_; }
    void setFileName(const QString& fileName) { fileName_ = fileName; }

    // Runs the dialog modally over owner. On OK the chosen path becomes the
    // file name and true is returned; on Cancel the name stays as it was.
    bool Execute(QWidget* owner);

    // The save folders found so far, newest first (a search's snapshot):
    // the next run starts in the first one the dialog can open and offers
    // the newest few in its side bar. A folder whose name does not survive
    // the conversion to the dialog's text is left out.
    void setSaveFolders(const std::vector<savefinder::SaveFolder>& folders);

    // The filter as the toolkit's name filters. Save games copied from
    // Windows keep whatever case they had there (DARKOMEN.SAV), where the
    // game never cared, so each pattern matches letters of either case.
    static QStringList nameFilters(const QString& filter);

    // What every run of the dialog sets before it is shown: open mode, a
    // name that need not exist, the title, read-only, modal, and the filter
    // as name filters with the first one chosen.
    static void setUp(QFileDialog& dialog, const QString& filter);

    // A glob pattern that matches its letters in either case.
    static QString caseBlindPattern(const QString& pattern);

    // Where a dialog of the given size goes on a screen of the given
    // geometry and available geometry: the form rules' place for the
    // open-file dialog, its size cut to the available geometry.
    static QRect placement(const QRect& screen, const QRect& available, const QSize& dialog);

    // A folder that holds saves, and what the side bar calls it.
    struct SavePlace {
        QString folder;
        QString label;
    };

private:
    QString filter_;
    QString fileName_;
    // Where the dialog starts while no file has been accepted; empty for
    // the toolkit's own choice.
    QString startFolder_;
    QList<SavePlace> savePlaces_;
    // Dialogs whose file list was still reading a folder when they closed:
    // never destroyed (opendialog.cpp says why).
    std::vector<QFileDialog*> kept_;
};

}  // namespace hoardwright::qt
