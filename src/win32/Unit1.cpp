#include "Unit1.h"

#include "win32/forms/boxes.h"
#include "core/fixcommand/fixcommand.h"
#include "core/virtualstore/virtualstore_windows.h"
#include "core/system/errortext.h"
#include "resource.h"
#include "win32/forms/text.h"

namespace hoardwright::win32 {

namespace {

// The form's one timer: the delay before the save search starts.
constexpr UINT_PTR kSearchTimer = 1;

}  // namespace

TForm1* Form1 = nullptr;

TForm1::TForm1(savefinder::SearchMaker makeSearch, virtualstore::Virtualization& virtualization)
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
    , makeSearch_(std::move(makeSearch))
    , virtualization_(virtualization)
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
    // label shows the file written. A write Windows would send to a copy the
    // game never reads is not made.
    const auto fix = virtualstore::fixSave(OpenDialog1.FileName, amount, virtualization_);
    const std::wstring& path = fix.path;
    if (!path.empty())
        showPath(path);
    const auto outcome = fixcommand::fixOutcome(fix.result, fix.redirected, utf8(path),
                                                system::errorText(fix.result.sysError), accessHint(fix.result, path));
    if (outcome.fixed)
        showMessageBox(handle(), utf16(outcome.text), utf16(outcome.caption));
    else
        showErrorBox(handle(), utf16(outcome.caption), utf16(outcome.text));
}

void TForm1::shown()
{
    apply(searchStart_.windowShown());
}

void TForm1::onTimer(UINT_PTR id)
{
    if (id != kSearchTimer)
        return;
    // A window's timer repeats; the delay goes off once.
    KillTimer(handle(), kSearchTimer);
    apply(searchStart_.delayElapsed());
}

void TForm1::apply(forms::SearchStart::Action action)
{
    switch (action) {
    case forms::SearchStart::Action::ArmDelay:
        SetTimer(handle(), kSearchTimer, static_cast<UINT>(forms::SearchStart::kDelay.count()), nullptr);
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

void TForm1::Button3Click()
{
    // The newest save folders found so far are offered beside the list,
    // and until a save is chosen the dialog opens at the newest; the search
    // is never waited for.
    apply(searchStart_.chooseFile());
    if (saveSearch_)
        OpenDialog1.setSaveFolders(saveSearch_->snapshot().folders);
    OpenDialog1.Execute(handle());
    // The file Fix will write: a save under Program Files may be Windows'
    // copy of it in VirtualStore.
    showPath(virtualstore::saveWrite(OpenDialog1.FileName, virtualization_.on()).path);
}

void TForm1::showPath(const std::wstring& path)
{
    setLabelCaption(Label5, path);
    Label5Tip.update();
}

std::string accessHint(const savegame::PatchResult& result, const std::wstring& path)
{
    // Under Program Files a refusal most often means a save the game no
    // longer reads: Windows gave the game its own copy.
    if (result.error == savegame::PatchError::AccessDenied)
        if (const auto copy = virtualstore::virtualStoreCopyOf(path))
            return utf8(virtualstore::refusedHint(*copy));
    return {};
}

std::wstring fixFailureMessage(const savegame::PatchResult& result, const std::wstring& path)
{
    return utf16(
        fixcommand::fixOutcome(result, false, utf8(path), system::errorText(result.sysError), accessHint(result, path))
            .text);
}

}  // namespace hoardwright::win32
