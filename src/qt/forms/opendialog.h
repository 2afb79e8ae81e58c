#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace hoardwright::savefinder {
class Search;
}

namespace hoardwright::qt {

// The open-file dialog as a component of a form: it keeps the filter and
// the last accepted file name between runs, and runs the desktop's own
// file dialog (or the toolkit's, where the desktop offers none).
//
// On Linux the game runs under Wine or Proton, which keep saves deep in
// hidden folders. There, a search in the background looks for the folders
// that hold saves matching the filter, from the moment the owner window is
// first painted; each run uses what it has found by then: until a file has
// been accepted the dialog opens in the folder of the newest save, and the
// toolkit's dialog lists the newest few in its side bar.
class TOpenDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Filter READ filter WRITE setFilter)
    Q_PROPERTY(QString FileName READ fileName WRITE setFileName)
public:
    // With a widget for parent, the save search starts once that window
    // has been painted for the first time, so it never delays its start-up.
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

    // Starts the background search for save folders now, if it has not
    // started yet (the first Execute() starts it too).
    void startSaveSearch();
    // Whether the search has read all it may, or stopped at its bounds.
    bool saveSearchFinished() const;

    // The file patterns of the filter as written ("darkomen.*").
    static QStringList patterns(const QString& filter);

    // The filter as the toolkit's name filters. Save games copied from
    // Windows keep whatever case they had there (DARKOMEN.SAV), where the
    // game never cared, so each pattern matches letters of either case.
    static QStringList nameFilters(const QString& filter);

    // A glob pattern that matches its letters in either case.
    static QString caseBlindPattern(const QString& pattern);

    // Centred across the screen, a third of the free height above.
    static QPoint placement(const QRect& screen, const QSize& dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString filter_;
    QString fileName_;
    std::unique_ptr<savefinder::Search> search_;
};

}  // namespace hoardwright::qt
