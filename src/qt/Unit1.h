#pragma once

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
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    TOpenDialog* OpenDialog1;

public slots:
    void Button2Click();  // Exit
    void Button1Click();  // Fix
    void Button3Click();  // Choose File

private:
    std::unique_ptr<Ui::TForm1> ui;
};

// The one main window of the program, set when the application makes it.
extern TForm1* Form1;

// The program's icon in every size it ships.
QIcon applicationIcon();

// What the player is told when "Fix" could not write the gold.
QString fixFailureMessage(const savegame::PatchResult& result, const QString& path);

}  // namespace hoardwright::qt
