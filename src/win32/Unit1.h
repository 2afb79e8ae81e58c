#pragma once

#include "win32/goldfield/TCSpinEdit.h"
#include "win32/forms/forms.h"
#include "win32/forms/labeltip.h"
#include "win32/forms/opendialog.h"
#include "core/forms/searchstart.h"
#include "core/savefinder/systemsearch.h"
#include "core/savegame/savegame.h"
#include "core/virtualstore/virtualstore_windows.h"

#include <windows.h>

#include <memory>
#include <string>

namespace hoardwright::win32 {

// The main window: made from its stored layout (the TFORM1 resource in
// Unit1.rc), with the three commands behind its buttons. The handlers only
// read the controls, call the save patch and report what happened.
class TForm1 : public TForm {
public:
    // The form searches with what makeSearch gives (this system's search in
    // the program); with an empty maker it searches nothing. Fix asks and
    // switches file virtualization through `virtualization` (the process
    // token in the program).
    explicit TForm1(savefinder::SearchMaker makeSearch = savefinder::systemSearch,
                    virtualstore::Virtualization& virtualization = virtualstore::processVirtualization());

    HWND Button1;  // Fix
    HWND Button2;  // Exit
    HWND Button3;  // Choose File
    HWND Label5;   // the current save file
    TOpenDialog OpenDialog1;
    HWND Label1;
    HWND Label2;
    TCSpinEdit* CSpinEdit1;
    HWND Label3;
    HWND Label4;
    // The whole path over Label5 when the window's edge cuts it off.
    LabelTip Label5Tip;

    void Button2Click();  // Exit
    void Button1Click();  // Fix
    void Button3Click();  // Choose File

    // Shows a path in Label5, with its tooltip when cut off.
    void showPath(const std::wstring& path);

    // The search for the game's saves, started when the form rules say
    // (forms::SearchStart: a while after the window is first shown, or at
    // Choose File if sooner); Choose File starts where the newest save
    // found so far is. Null before, and for a form made without a search.
    savefinder::SystemSearch* saveSearch() const { return saveSearch_.get(); }

protected:
    void onClick(int id) override;
    void laidOut() override { Label5Tip.update(); }
    void shown() override;
    void onTimer(UINT_PTR id) override;

private:
    // Does what the search's start rule answered.
    void apply(forms::SearchStart::Action action);
    void startSaveSearch();

    savefinder::SearchMaker makeSearch_;
    virtualstore::Virtualization& virtualization_;
    std::unique_ptr<savefinder::SystemSearch> saveSearch_;
    forms::SearchStart searchStart_;
};

// The one main window of the program, set when the application makes it.
extern TForm1* Form1;

// What the player is told when "Fix" could not write the gold (the core's
// sentence), with Windows' reason in English.
std::wstring fixFailureMessage(const savegame::PatchResult& result, const std::wstring& path);
// Where the game's own save may be, said when Windows refuses the one chosen
// under Program Files; empty otherwise.
std::string accessHint(const savegame::PatchResult& result, const std::wstring& path);

}  // namespace hoardwright::win32
