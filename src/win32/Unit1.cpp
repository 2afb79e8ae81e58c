#include "Unit1.h"

#include "boxes.h"
#include "core/fixcommand/fixcommand.h"
#include "core/savefinder/places_windows.h"
#include "core/savefinder/places_wine.h"
#include "core/savefinder/saverule.h"
#include "core/savefinder/winepaths.h"
#include "core/system/errortext.h"
#include "resource.h"
#include "savelocation.h"
#include "text.h"

namespace hoardwright::win32 {

namespace {

// The form's one timer: the start of the save search.
constexpr UINT_PTR kSearchTimer = 1;

}  // namespace

TForm1* Form1 = nullptr;

TForm1::TForm1()
    : TForm(L"TFORM1")
    , Button1(control(IDC_BUTTON1))
    , Button2(control(IDC_BUTTON2))
    , Button3(control(IDC_BUTTON3))
    , Label5(control(IDC_LABEL5))
    , Label1(control(IDC_LABEL1))
    , Label2(control(IDC_LABEL2))
    , CSpinEdit1(TCSpinEdit::fromWindow(control(IDC_CSPINEDIT1)))
    , Label3(control(IDC_LABEL3))
    , Label4(control(IDC_LABEL4))
    , Label5Tip(handle(), Label5)
{
    OpenDialog1.Filter = utf16(fixcommand::kSaveFilter);
}

void TForm1::onClick(int id)
{
    switch (id) {
    case IDC_BUTTON1:
        Button1Click();
        break;
    case IDC_BUTTON2:
        Button2Click();
        break;
    case IDC_BUTTON3:
        Button3Click();
        break;
    default:
        break;
    }
}

void TForm1::Button2Click()
{
    close();
}

void TForm1::Button1Click()
{
    // A press that does not move the focus (Enter in another control's
    // place, a screen reader, a click sent by a program) must still get the
    // field's leave rule: "70000" is written as 65535, never as 4464.
    CSpinEdit1->applyLeaveRule();
    const int amount = CSpinEdit1->Value();
    // The copy the game reads, which is not always the file chosen; the
    // label shows the file written.
    const std::wstring path = saveToWrite(OpenDialog1.FileName);
    if (!path.empty())
        showPath(path);
    const auto result = savegame::patchGold(path, amount);
    if (result)
        showMessageBox(handle(), utf16(fixcommand::kFixedText), utf16(fixcommand::kFixedCaption));
    else
        showErrorBox(handle(), utf16(fixcommand::kNotFixedCaption), fixFailureMessage(result, path));
}

void TForm1::shown()
{
    SetTimer(handle(), kSearchTimer, savefinder::kSearchStartDelayMs, nullptr);
}

void TForm1::onTimer(UINT_PTR id)
{
    if (id != kSearchTimer)
        return;
    KillTimer(handle(), kSearchTimer);
    if (saveSearch_)
        return;
    savefinder::Options options;
    options.patterns = savefinder::savePatterns();
    saveSearch_ = std::make_unique<savefinder::Search>(
        savefinder::windowsLister(), savefinder::windowsSources(savefinder::windowsFolders()), options);
    saveSearch_->start();
    // Under Wine or Proton, the Linux home through drive Z: as well.
    linuxSearch_ = savefinder::wineLinuxSearch(options);
    if (linuxSearch_)
        linuxSearch_->start();
}

void TForm1::Button3Click()
{
    // The newest save folders found so far are offered beside the list,
    // and until a save is chosen the dialog opens at the newest; the search
    // is never waited for.
    if (saveSearch_) {
        auto folders = saveSearch_->snapshot().folders;
        if (linuxSearch_)
            folders = savefinder::withLinuxFolders(std::move(folders), linuxSearch_->snapshot().folders);
        OpenDialog1.setSaveFolders(folders);
    }
    OpenDialog1.Execute(handle());
    // The file Fix will write: a save under Program Files may be Windows'
    // copy of it in VirtualStore.
    showPath(saveToWrite(OpenDialog1.FileName));
}

void TForm1::showPath(const std::wstring& path)
{
    setLabelCaption(Label5, path);
    Label5Tip.update();
}

std::wstring fixFailureMessage(const savegame::PatchResult& result, const std::wstring& path)
{
    // Under Program Files a refusal most often means a save the game no
    // longer reads: Windows gave the game its own copy.
    std::string hint;
    if (result.error == savegame::PatchError::AccessDenied)
        if (const auto copy = virtualStoreCopyOf(path))
            hint = utf8(virtualstore::refusedHint(*copy));
    return utf16(fixcommand::failureMessage(result, utf8(path), system::errorText(result.sysError), hint));
}

}  // namespace hoardwright::win32
