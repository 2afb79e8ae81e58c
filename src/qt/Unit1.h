#pragma once

#include "core/forms/searchstart.h"
#include "core/savefinder/systemsearch.h"
#include "core/savegame/savegame.h"

#include <QIcon>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class TForm1;
}

namespace hoardwright::qt {

class TOpenDialog;

// The main window: made from its stored layout (Unit1.ui), with the three
// commands behind its buttons. The handlers only read the controls, call
// the save patch and report what happened.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The form searches with what makeSearch gives (this system's search in
    // the program); with an empty maker it searches nothing.
    explicit TForm1(QWidget* parent = nullptr, savefinder::SearchMaker makeSearch = savefinder::systemSearch);
    ~TForm1() override;

    TOpenDialog* OpenDialog1;

public slots:
    void Button2Click();  // Exit
    void Button1Click();  // Fix
    void Button3Click();  // Choose File

    // The search for the game's saves, started when the form rules say
    // (forms::SearchStart: a while after the window's first paint, or at
    // Choose File if sooner); Choose File starts where the newest save
    // found so far is. Null before, and for a form made without a search.
    savefinder::SystemSearch* saveSearch() const { return saveSearch_.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Does what the search's start rule answered.
    void apply(forms::SearchStart::Action action);
    void startSaveSearch();

    std::unique_ptr<Ui::TForm1> ui;
    savefinder::SearchMaker makeSearch_;
    std::unique_ptr<savefinder::SystemSearch> saveSearch_;
    forms::SearchStart searchStart_;
};

// The one main window of the program, set when the application makes it.
extern TForm1* Form1;

// The program's icon in every size it ships.
QIcon applicationIcon();

// What the player is told when "Fix" could not write the gold.
QString fixFailureMessage(const savegame::PatchResult& result, const QString& path);

}  // namespace hoardwright::qt
