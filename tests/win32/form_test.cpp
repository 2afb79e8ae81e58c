// The Windows main form in-process under Wine (or Windows): its layout, the
// keyboard rules, the gold field, and the commands with their real boxes and
// dialog. Keys go through the system's input queue (SendInput) and the same
// loop as the program's.

#include "win32/Unit1.h"
#include "win32/forms/application.h"
#include "win32/forms/boxes.h"
#include "win32/forms/forms.h"
#include "win32/resource.h"
#include "core/forms/formrules.h"
#include "core/forms/searchstart.h"
#include "core/system/errortext.h"
#include "core/system/text_windows.h"
#include "core/version.h"
#include "core/fixcommand/fixcommand.h"
#include "core/system/text_windows.h"
#include "core/virtualstore/virtualstore_windows.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace hoardwright::win32 {
namespace {

using wintest::patternBytes;
using wintest::readFile;
using wintest::ScratchDir;
using wintest::setWritten;
using wintest::withGold;
using wintest::writeFile;

std::string utf8(const std::wstring& text)
{
    return std::filesystem::path(text).string();
}

// A box or dialog the form opened, as the player saw it.
struct Seen {
    std::wstring title;
    std::wstring text;
    bool cancelButton = false;
};

// Answers every box or dialog of this thread as it appears (OK unless told
// otherwise) and keeps what it saw.
class Answerer {
public:
    using Answer = std::function<void(HWND)>;

    explicit Answerer(Answer answer = pressOk)
    {
        current_ = this;
        answer_ = std::move(answer);
        timer_ = SetTimer(nullptr, 0, 50, tick);
    }
    ~Answerer()
    {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }

    static void pressOk(HWND box) { PostMessageW(box, WM_COMMAND, IDOK, 0); }
    static void cancel(HWND box) { PostMessageW(box, WM_COMMAND, IDCANCEL, 0); }

    std::vector<Seen> seen;

private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (current_)
            EnumThreadWindows(GetCurrentThreadId(), visit, 0);
    }
    static BOOL CALLBACK visit(HWND window, LPARAM)
    {
        wchar_t name[32];
        GetClassNameW(window, name, 32);
        if (!IsWindowVisible(window) || std::wstring(name) != L"#32770" || current_->answered_.count(window))
            return TRUE;
        current_->answered_.insert(window);
        const HWND cancelButton = GetDlgItem(window, IDCANCEL);
        current_->seen.push_back({windowText(window), windowText(GetDlgItem(window, 0xFFFF)),
                                  cancelButton && IsWindowVisible(cancelButton)});
        current_->answer_(window);
        return TRUE;
    }

    static inline Answerer* current_ = nullptr;
    Answer answer_;
    UINT_PTR timer_;
    std::set<HWND> answered_;
};

// The file name box of the system's open dialog: a combo box numbered
// 0x47C (cmb13) in Windows' dialogs, and in Wine's older one; an edit
// numbered 0x480 (edt1) in Wine's Vista dialog.
HWND fileNameBox(HWND dialog)
{
    const HWND combo = GetDlgItem(dialog, 0x47C);
    return combo ? combo : GetDlgItem(dialog, 0x480);
}

class FormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_ = std::make_unique<TApplication>(GetModuleHandleW(nullptr));
        Application = app_.get();
        app_->Initialize();
        // Without a search: these forms are about the window, and a search
        // of the whole machine for each would only load it.
        app_->CreateForm(Form1, savefinder::SearchMaker {}, *virtualization);
        form = Form1;
        form->show();
        pump(200);
    }
    void TearDown() override
    {
        app_.reset();
        Application = nullptr;
        Form1 = nullptr;
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {}
    }

    // Runs the program's loop for a while; false once the loop would end.
    bool pump(int ms)
    {
        const DWORD until = GetTickCount() + static_cast<DWORD>(ms);
        do {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (m.message == WM_QUIT) {
                    quitCode = static_cast<int>(m.wParam);
                    return false;
                }
                if (form && IsWindow(form->handle()) && (form->preTranslate(m) || IsDialogMessageW(form->handle(), &m)))
                    continue;
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        } while (static_cast<int>(until - GetTickCount()) > 0);
        return true;
    }

    static void send(std::vector<INPUT> inputs)
    {
        SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    }
    static INPUT keyInput(WORD vk, bool up)
    {
        INPUT in {};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = vk;
        in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        return in;
    }
    void key(WORD vk, bool shift = false)
    {
        std::vector<INPUT> in;
        if (shift)
            in.push_back(keyInput(VK_SHIFT, false));
        in.push_back(keyInput(vk, false));
        in.push_back(keyInput(vk, true));
        if (shift)
            in.push_back(keyInput(VK_SHIFT, true));
        send(in);
        pump(150);
    }
    void type(const std::wstring& text)
    {
        std::vector<INPUT> in;
        for (const wchar_t c : text) {
            for (const bool up : {false, true}) {
                INPUT i {};
                i.type = INPUT_KEYBOARD;
                i.ki.wScan = c;
                i.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
                in.push_back(i);
            }
        }
        send(in);
        pump(150);
    }

    HWND field() const { return form->CSpinEdit1->handle(); }
    std::wstring fieldText() const { return form->CSpinEdit1->text(); }
    void setField(const std::wstring& text) { SetWindowTextW(field(), text.c_str()); }
    void focus(HWND control)
    {
        SetFocus(control);
        pump(50);
    }
    std::pair<DWORD, DWORD> selection() const
    {
        DWORD from = 0, to = 0;
        SendMessageW(field(), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        return {from, to};
    }
    // The arrow pressed with the mouse, held for ms, released over it or,
    // with dragOff, dragged off it first.
    void holdArrow(HWND arrow, int ms, bool dragOff = false)
    {
        SendMessageW(arrow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 4));
        if (dragOff)
            SendMessageW(arrow, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 40));
        pump(ms);
        SendMessageW(arrow, WM_LBUTTONUP, 0, dragOff ? MAKELPARAM(60, 40) : MAKELPARAM(5, 4));
        pump(30);
    }
    RECT boundsInForm(HWND control) const
    {
        RECT r;
        GetWindowRect(control, &r);
        MapWindowPoints(HWND_DESKTOP, form->handle(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    TForm1* form = nullptr;
    int quitCode = -1;
    // What Fix asks and switches: the process token unless a test sets
    // another before SetUp.
    virtualstore::Virtualization* virtualization = &virtualstore::processVirtualization();

private:
    std::unique_ptr<TApplication> app_;
};

TEST_F(FormTest, WindowIsFixedCentredAndSizedAsStored)
{
    RECT client, frame;
    GetClientRect(form->handle(), &client);
    GetWindowRect(form->handle(), &frame);
    EXPECT_EQ(client.right, 396);
    EXPECT_EQ(client.bottom, 183);
    const RECT screen = primaryScreen();
    EXPECT_EQ(frame.left, (screen.right - (frame.right - frame.left)) / 2);
    EXPECT_EQ(frame.top, (screen.bottom - (frame.bottom - frame.top)) / 2);
    EXPECT_EQ(windowText(form->handle()), L"Hoardwright");
    const auto style = GetWindowLongPtrW(form->handle(), GWL_STYLE);
    EXPECT_FALSE(style & WS_THICKFRAME) << "no sizing border";
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(GetClassLongPtrW(form->handle(), GCLP_HICON)) << "the icon";
}

TEST_F(FormTest, ControlsSitAtTheirStoredPlaces)
{
    struct Place {
        int id;
        RECT bounds;
        const wchar_t* text;
    };
    // Labels size themselves to their text: only their left and top are
    // stored.
    const Place places[] = {
        {IDC_BUTTON1, {200, 144, 275, 169}, L"Fix"},
        {IDC_BUTTON2, {296, 144, 371, 169}, L"Exit"},
        {IDC_BUTTON3, {32, 96, 107, 121}, L"Choose File"},
        {IDC_CSPINEDIT1, {32, 144, 113, 166}, L"0"},
        {IDC_LABEL5, {32, 72, -1, -1}, L"None"},
        {IDC_LABEL1, {88, 8, -1, -1}, L"Hoardwright"},
        {IDC_LABEL2, {32, 56, -1, -1}, L"Current File:"},
        {IDC_LABEL3, {32, 128, -1, -1}, L"Gold:"},
        {IDC_LABEL4, {8, 168, -1, -1}, L"" HOARDWRIGHT_FOOTER},
    };
    for (const Place& p : places) {
        const RECT r = boundsInForm(form->control(p.id));
        SCOPED_TRACE(p.id);
        EXPECT_EQ(r.left, p.bounds.left);
        EXPECT_EQ(r.top, p.bounds.top);
        if (p.bounds.right >= 0) {
            EXPECT_EQ(r.right, p.bounds.right);
            EXPECT_EQ(r.bottom, p.bounds.bottom);
        } else {
            EXPECT_GT(r.right, r.left) << "a label shows its whole text";
        }
        if (p.text) {
            EXPECT_EQ(windowText(form->control(p.id)), p.text);
        }
    }
    // The title is large, the footer small.
    EXPECT_GT(boundsInForm(form->Label1).bottom - boundsInForm(form->Label1).top, 30);
    EXPECT_LT(boundsInForm(form->Label4).bottom - boundsInForm(form->Label4).top, 13);
}

TEST_F(FormTest, ArrowsAreFifteenPixelsWideInsideTheFieldsRightEnd)
{
    RECT client, up, down;
    GetClientRect(field(), &client);
    GetWindowRect(form->CSpinEdit1->upArrow(), &up);
    GetWindowRect(form->CSpinEdit1->downArrow(), &down);
    MapWindowPoints(HWND_DESKTOP, field(), reinterpret_cast<POINT*>(&up), 2);
    MapWindowPoints(HWND_DESKTOP, field(), reinterpret_cast<POINT*>(&down), 2);
    EXPECT_EQ(up.right - up.left, 15);
    EXPECT_EQ(up.right, client.right);
    EXPECT_EQ(up.top, 0);
    EXPECT_EQ(up.bottom, down.top);
    EXPECT_EQ(down.bottom, client.bottom);
    EXPECT_LE(std::abs((up.bottom - up.top) - (down.bottom - down.top)), 1);
}

// With a larger text (a higher resolution), the arrows grow with it as every
// other size of the form does.
TEST_F(FormTest, ArrowsScaleWithTheFieldsText)
{
    const HFONT layoutFont = reinterpret_cast<HFONT>(SendMessageW(field(), WM_GETFONT, 0, 0));
    const Font large(CreateFontW(-24, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif"));
    SendMessageW(field(), WM_SETFONT, reinterpret_cast<WPARAM>(large.get()), FALSE);
    TEXTMETRICW metrics {};
    {
        const WindowDC dc(field());
        const Selected selected(dc.get(), large.get());
        GetTextMetricsW(dc.get(), &metrics);
    }
    RECT up;
    GetWindowRect(form->CSpinEdit1->upArrow(), &up);
    const int width = up.right - up.left;
    SendMessageW(field(), WM_SETFONT, reinterpret_cast<WPARAM>(layoutFont), FALSE);
    EXPECT_GT(metrics.tmHeight, 13);
    EXPECT_EQ(width, goldfield::arrowWidth(metrics.tmHeight));
    EXPECT_GT(width, 15);
}

TEST_F(FormTest, TabCyclesFixExitChooseFileFieldAndEnteringTheFieldSelectsIt)
{
    EXPECT_EQ(GetFocus(), form->Button1) << "Fix has the focus at start";
    setField(L"1234");
    const HWND order[] = {form->Button2, form->Button3, field(), form->Button1};
    for (const HWND expected : order) {
        key(VK_TAB);
        EXPECT_EQ(GetFocus(), expected);
        if (expected == field()) {
            EXPECT_EQ(selection(), std::make_pair(DWORD {0}, DWORD {4})) << "Tab selects the whole text";
        }
    }
    for (const HWND expected : {field(), form->Button3, form->Button2, form->Button1}) {
        key(VK_TAB, true);
        EXPECT_EQ(GetFocus(), expected) << "Shift+Tab goes back";
    }
}

TEST_F(FormTest, ArrowKeysOnAButtonMoveAlongTheTabOrder)
{
    key(VK_RIGHT);
    EXPECT_EQ(GetFocus(), form->Button2);
    key(VK_DOWN);
    EXPECT_EQ(GetFocus(), form->Button3);
    key(VK_LEFT);
    EXPECT_EQ(GetFocus(), form->Button2);
    key(VK_UP);
    EXPECT_EQ(GetFocus(), form->Button1);
}

TEST_F(FormTest, EnterAndSpacePressTheFocusedButtonEscapeAndEnterInTheFieldDoNot)
{
    {
        Answerer boxes;
        key(VK_RETURN);  // Fix, with no save chosen yet
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title, L"Not fixed");
        EXPECT_NE(boxes.seen[0].text.find(L"No save file has been chosen"), std::wstring::npos);
    }
    {
        Answerer boxes;
        send({keyInput(VK_SPACE, false)});
        pump(200);
        EXPECT_TRUE(boxes.seen.empty()) << "Space presses on release";
        send({keyInput(VK_SPACE, true)});
        pump(300);
        EXPECT_EQ(boxes.seen.size(), 1u);
    }
    {
        Answerer boxes;
        key(VK_ESCAPE);
        focus(field());
        key(VK_RETURN);
        pump(200);
        EXPECT_TRUE(boxes.seen.empty());
        EXPECT_TRUE(IsWindow(form->handle()));
    }
    focus(form->Button2);
    key(VK_RETURN);  // Exit
    pump(100);
    EXPECT_EQ(quitCode, 0) << "the loop ends with exit code 0";
    EXPECT_FALSE(IsWindow(form->handle()));
}

TEST_F(FormTest, TypedKeysAreDigitsAndSignsOnlyPasteIsNot)
{
    focus(field());
    SendMessageW(field(), EM_SETSEL, 0, -1);
    type(L"1a2+-x3.\u0663 ");
    EXPECT_EQ(fieldText(), L"12+-3");

    setField(L"");
    const std::wstring pasted = L"$1F";
    OpenClipboard(form->handle());
    EmptyClipboard();
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (pasted.size() + 1) * sizeof(wchar_t));
    std::copy_n(pasted.c_str(), pasted.size() + 1, static_cast<wchar_t*>(GlobalLock(data)));
    GlobalUnlock(data);
    SetClipboardData(CF_UNICODETEXT, data);
    CloseClipboard();
    SendMessageW(field(), WM_PASTE, 0, 0);
    EXPECT_EQ(fieldText(), L"$1F");
    EXPECT_EQ(form->CSpinEdit1->Value(), 31);
}

struct LeaveCase {
    const char* name;
    const wchar_t* typed;
    const wchar_t* shown;
};

class LeaveRule : public FormTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveRule, AppliesWhenTheFocusMovesToAnotherControl)
{
    focus(field());
    setField(GetParam().typed);
    key(VK_TAB);
    EXPECT_EQ(GetFocus(), form->Button1);
    EXPECT_EQ(fieldText(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Texts, LeaveRule,
                         ::testing::Values(LeaveCase {"above_the_maximum", L"70000", L"65535"},
                                           LeaveCase {"negative", L"-5", L"0"},
                                           LeaveCase {"not_a_number", L"12a", L"0"}, LeaveCase {"empty", L"", L"0"},
                                           LeaveCase {"leading_zeros_stay", L"007", L"007"},
                                           LeaveCase {"hex_stays", L"$10", L"$10"},
                                           LeaveCase {"leading_spaces_stay", L"  12", L"  12"},
                                           LeaveCase {"huge_hex_is_negative", L"$FFFFFFFF", L"0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormTest, LeavingTheWindowIsNotLeavingTheField)
{
    focus(field());
    setField(L"70000");
    SendMessageW(field(), WM_KILLFOCUS, 0, 0);  // the window deactivated
    EXPECT_EQ(fieldText(), L"70000");
}

TEST_F(FormTest, UpAndDownKeysStepAndClickingIntoTheTextSelectsNothing)
{
    SendMessageW(field(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 8));
    SendMessageW(field(), WM_LBUTTONUP, 0, MAKELPARAM(10, 8));
    pump(50);
    EXPECT_EQ(GetFocus(), field());
    EXPECT_EQ(selection().first, selection().second) << "a click selects nothing";
    key(VK_UP);
    EXPECT_EQ(fieldText(), L"1000");
    key(VK_UP);
    key(VK_DOWN);
    EXPECT_EQ(fieldText(), L"1000");
    setField(L"64800");
    key(VK_UP);
    EXPECT_EQ(fieldText(), L"65535");
    setField(L"500");
    key(VK_DOWN);
    EXPECT_EQ(fieldText(), L"0");
}

TEST_F(FormTest, ArrowsStepOnReleaseRepeatWhenHeldAndPauseWhenDraggedOff)
{
    const HWND up = form->CSpinEdit1->upArrow();
    const HWND down = form->CSpinEdit1->downArrow();
    holdArrow(up, 0);
    EXPECT_EQ(fieldText(), L"1000");
    EXPECT_EQ(GetFocus(), field()) << "pressing an arrow moves the focus into the field";
    setField(L"0");
    holdArrow(up, 450);  // one repeat at 400 ms, one step on release
    EXPECT_EQ(fieldText(), L"2000");
    setField(L"0");
    holdArrow(up, 750);  // repeats at 400, 500, 600, 700 ms
    EXPECT_EQ(fieldText(), L"5000");
    setField(L"0");
    holdArrow(up, 700, true);
    EXPECT_EQ(fieldText(), L"0") << "dragged off, nothing steps";
    setField(L"65000");
    holdArrow(up, 0);
    EXPECT_EQ(fieldText(), L"65535");
    holdArrow(up, 0);
    EXPECT_EQ(fieldText(), L"65535");
    setField(L"999");
    holdArrow(down, 0);
    EXPECT_EQ(fieldText(), L"0");
}

class FixTest : public FormTest {
protected:
    ScratchDir dir;
    std::filesystem::path save = dir / L"DARKOMEN.SAV";
    void SetUp() override
    {
        FormTest::SetUp();
        writeFile(save, patternBytes(4096));
        form->OpenDialog1.FileName = save.wstring();
    }
};

TEST_F(FixTest, WritesTheAmountAndConfirms)
{
    focus(field());
    setField(L"1000");
    Answerer boxes;
    SendMessageW(form->Button1, BM_CLICK, 0, 0);
    pump(300);
    EXPECT_EQ(readFile(save), withGold(patternBytes(4096), 1000));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, L"Fixed");
    EXPECT_EQ(boxes.seen[0].text, L"DarkOmen savegame fixed!");
    EXPECT_FALSE(boxes.seen[0].cancelButton) << "OK only";
    EXPECT_EQ(fieldText(), L"1000");
}

// A click sent by a program or a screen reader does not move the focus, so
// the field is never left: Fix applies the rule itself.
TEST_F(FixTest, AnAmountAboveTheMaximumIsWrittenAsTheMaximumWhenTheFocusStaysInTheField)
{
    focus(field());
    SendMessageW(field(), EM_SETSEL, 0, -1);
    type(L"70000");
    Answerer boxes;
    SendMessageW(form->handle(), WM_COMMAND, MAKEWPARAM(IDC_BUTTON1, BN_CLICKED),
                 reinterpret_cast<LPARAM>(form->Button1));
    pump(300);
    EXPECT_EQ(readFile(save), withGold(patternBytes(4096), 65535));
    EXPECT_EQ(fieldText(), L"65535");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, L"Fixed");
}

TEST_F(FixTest, ARefusedSaveGetsTheReasonNeverFixed)
{
    SetFileAttributesW(save.c_str(), FILE_ATTRIBUTE_READONLY);
    Answerer boxes;
    focus(form->Button1);
    key(VK_RETURN);
    EXPECT_EQ(readFile(save), patternBytes(4096));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, L"Not fixed");
    EXPECT_EQ(boxes.seen[0].text, save.wstring() + L" is read-only. Nothing was changed.");
}

// A save under Program Files that Windows has copied into VirtualStore, as it
// does for the game when it runs virtualized. Wine virtualizes nothing, so
// the program here is in the place of one run as administrator: of the two
// files it writes the one the game wrote last, and the label says which.
class VirtualStoreTest : public FormTest, protected wintest::ProgramFilesGame {
protected:
    VirtualStoreTest()
        : ProgramFilesGame(L"Dark Omen")
    {}
    void SetUp() override
    {
        FormTest::SetUp();
        writeFile(original, patternBytes(4096));
        // The copy has other bytes than the original, as the game's later
        // saves would give it.
        played = patternBytes(4096);
        for (auto& b : played)
            b ^= 0x5A;
    }
    void makeCopy(bool newerThanTheOriginal)
    {
        std::filesystem::create_directories(copy.parent_path());
        writeFile(copy, played);
        ASSERT_TRUE(setWritten(newerThanTheOriginal ? copy : original, kNewer));
        ASSERT_TRUE(setWritten(newerThanTheOriginal ? original : copy, kOlder));
    }
    std::vector<Seen> fix()
    {
        Answerer boxes;
        SendMessageW(form->Button1, BM_CLICK, 0, 0);
        pump(300);
        return boxes.seen;
    }

    // 2020 and 2024, in Windows' 100-nanosecond ticks since 1601.
    static constexpr std::uint64_t kOlder = 132223104000000000ULL;
    static constexpr std::uint64_t kNewer = 133485408000000000ULL;
    std::vector<std::uint8_t> played;
};

// The program as Windows runs it for a standard user: 32-bit, no execution
// level, virtualized. Wine virtualizes nothing, so a stand-in answers for
// the process token, as Windows would.
class StandInToken final : public virtualstore::Virtualization {
public:
    bool allowsTurningOff = true;
    bool isOn = true;
    std::vector<std::wstring> calls;

    bool on() override { return isOn; }
    bool turnOff() override
    {
        calls.push_back(L"off");
        if (allowsTurningOff)
            isOn = false;
        return allowsTurningOff;
    }
    void turnOn() override
    {
        calls.push_back(L"on");
        isOn = true;
    }
};

class VirtualizedFixTest : public VirtualStoreTest {
protected:
    void SetUp() override
    {
        virtualization = &token;
        VirtualStoreTest::SetUp();
        form->OpenDialog1.FileName = original.wstring();
        setField(L"1000");
    }
    StandInToken token;
};

// The game runs as administrator and saves under Program Files itself: a
// write sent to VirtualStore would make a copy it never reads. The original
// is written with virtualization off, and it is on again afterwards.
TEST_F(VirtualizedFixTest, WithoutACopyTheSaveIsWrittenWithVirtualizationOff)
{
    const auto seen = fix();
    EXPECT_EQ(token.calls, (std::vector<std::wstring> {L"off", L"on"}));
    EXPECT_TRUE(token.isOn);
    EXPECT_EQ(readFile(original), withGold(patternBytes(4096), 1000));
    EXPECT_FALSE(std::filesystem::exists(copy)) << "no copy is made";
    EXPECT_EQ(windowText(form->Label5), original.wstring());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, L"Fixed");
}

// Where Windows does not let the program turn it off, nothing is written
// and the player is told how to fix that save; never "fixed!".
TEST_F(VirtualizedFixTest, WithoutACopyWhereItCannotBeTurnedOffNothingIsWrittenAndThePlayerIsTold)
{
    token.allowsTurningOff = false;
    const auto seen = fix();
    EXPECT_EQ(token.calls, (std::vector<std::wstring> {L"off"}));
    EXPECT_EQ(readFile(original), patternBytes(4096));
    EXPECT_FALSE(std::filesystem::exists(copy));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, L"Not fixed");
    EXPECT_EQ(seen[0].text, system::utf16(fixcommand::redirectedMessage(system::utf8(original.wstring()))));
}

// With a copy, the game runs virtualized too: Windows sends the write where
// it sends the game's, and the token is left as it is.
TEST_F(VirtualizedFixTest, WithACopyTheWriteIsLeftToWindows)
{
    makeCopy(true);
    const auto seen = fix();
    EXPECT_TRUE(token.calls.empty());
    EXPECT_EQ(windowText(form->Label5), original.wstring()) << "the path as chosen; Windows redirects it";
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, L"Fixed");
}

TEST_F(VirtualStoreTest, ACopyNewerThanTheSaveGetsTheGoldAndTheLabelShowsIt)
{
    makeCopy(true);
    ASSERT_FALSE(virtualstore::fileVirtualizationOn()) << "Wine virtualizes nothing";

    form->OpenDialog1.FileName = original.wstring();
    setField(L"1000");
    const auto seen = fix();
    EXPECT_EQ(readFile(copy), withGold(played, 1000)) << "the game's copy is fixed";
    EXPECT_EQ(readFile(original), patternBytes(4096)) << "the file the game no longer reads is left alone";
    EXPECT_EQ(windowText(form->Label5), copy.wstring());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, L"Fixed");
    EXPECT_EQ(seen[0].text, L"DarkOmen savegame fixed!");
    EXPECT_EQ(form->OpenDialog1.FileName, original.wstring()) << "the choice itself is the player's";

    // Chosen again through the dialog, the label shows the copy at once.
    setLabelCaption(form->Label5, L"None");
    Answerer dialogs([&](HWND dialog) {
        SetWindowTextW(fileNameBox(dialog), original.wstring().c_str());
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    SendMessageW(form->Button3, BM_CLICK, 0, 0);
    pump(100);
    EXPECT_EQ(windowText(form->Label5), copy.wstring());
}

TEST_F(VirtualStoreTest, AStaleCopyOlderThanTheSaveIsLeftAloneAndTheSaveGetsTheGold)
{
    makeCopy(false);
    form->OpenDialog1.FileName = original.wstring();
    setField(L"1000");
    const auto seen = fix();
    EXPECT_EQ(readFile(original), withGold(patternBytes(4096), 1000)) << "the save the game reads is fixed";
    EXPECT_EQ(readFile(copy), played) << "the stale copy is left alone";
    EXPECT_EQ(windowText(form->Label5), original.wstring());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, L"Fixed");
    EXPECT_EQ(seen[0].text, L"DarkOmen savegame fixed!");
}

TEST_F(VirtualStoreTest, WithoutACopyTheChosenFileIsWritten)
{
    form->OpenDialog1.FileName = original.wstring();
    setField(L"255");
    const auto seen = fix();
    EXPECT_EQ(readFile(original), withGold(patternBytes(4096), 255));
    EXPECT_FALSE(std::filesystem::exists(copy)) << "no copy is made";
    EXPECT_EQ(windowText(form->Label5), original.wstring());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, L"Fixed");
}

TEST_F(VirtualStoreTest, ARefusalUnderProgramFilesPointsToVirtualStore)
{
    const std::wstring text =
        fixFailureMessage({savegame::PatchError::AccessDenied, ERROR_ACCESS_DENIED}, original.wstring());
    EXPECT_NE(text.find(L"denied"), std::wstring::npos) << utf8(text);
    EXPECT_NE(text.find(L"VirtualStore"), std::wstring::npos) << utf8(text);
    EXPECT_NE(text.find(copy.wstring()), std::wstring::npos) << utf8(text);
    EXPECT_NE(text.find(L"Nothing was changed."), std::wstring::npos) << utf8(text);
}

// The system's open-file dialog, answered by typing a name into its file
// name box.
TEST_F(FixTest, ChooseFileShowsTheChoiceCancelKeepsItATypedMissingNameIsTaken)
{
    form->OpenDialog1.FileName.clear();
    {
        Answerer dialogs(Answerer::cancel);
        SendMessageW(form->Button3, BM_CLICK, 0, 0);
        pump(100);
        ASSERT_EQ(dialogs.seen.size(), 1u);
        EXPECT_EQ(windowText(form->Label5), L"") << "a first Cancel empties \"None\"";
    }
    const auto choose = [&](const std::wstring& typed, std::wstring* offered = nullptr) {
        Answerer dialogs([&](HWND dialog) {
            if (offered)
                *offered = windowText(fileNameBox(dialog));  // the file name box
            SetWindowTextW(fileNameBox(dialog), typed.c_str());
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
        SendMessageW(form->Button3, BM_CLICK, 0, 0);
        pump(100);
        return dialogs.seen.size();
    };
    ASSERT_EQ(choose(save.wstring()), 1u);
    EXPECT_EQ(form->OpenDialog1.FileName, save.wstring());
    EXPECT_EQ(windowText(form->Label5), save.wstring());

    std::wstring offered;
    {
        Answerer dialogs([&](HWND dialog) {
            offered = windowText(fileNameBox(dialog));
            Answerer::cancel(dialog);
        });
        SendMessageW(form->Button3, BM_CLICK, 0, 0);
        pump(100);
    }
    EXPECT_NE(offered.find(L"DARKOMEN.SAV"), std::wstring::npos) << "the dialog starts at the chosen file";
    EXPECT_EQ(windowText(form->Label5), save.wstring()) << "Cancel keeps the choice";

    const auto missing = dir / L"darkomen.009";
    ASSERT_EQ(choose(missing.wstring()), 1u);
    EXPECT_EQ(windowText(form->Label5), missing.wstring());
    Answerer boxes;
    SendMessageW(form->Button1, BM_CLICK, 0, 0);
    pump(200);
    EXPECT_FALSE(std::filesystem::exists(missing)) << "Fix creates nothing";
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, L"Not fixed");
}

// Where the system's dialog opens: centred across the form's monitor with a
// third of the free height above it, whole in the work area, wherever the
// form stands on that monitor (Wine on its own opened it at the form's
// top-left corner, off a small screen's bottom).
TEST_F(FixTest, TheDialogOpensWhereTheFormRulesPlaceItWhereverTheFormIs)
{
    MONITORINFO monitor {};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(form->handle(), MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT work = monitor.rcWork;
    RECT frame {};
    GetWindowRect(form->handle(), &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const auto rect = [](const RECT& r) {
        return forms::Rect {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
                            static_cast<int>(r.bottom - r.top)};
    };
    const struct {
        const char* name;
        POINT at;
    } places[] = {
        {"centred", {(work.left + work.right - width) / 2, (work.top + work.bottom - height) / 2}},
        {"bottom_right_corner", {work.right - width, work.bottom - height}},
        {"top_left_corner", {work.left, work.top}},
        {"partly_below_the_screen", {work.left + 40, work.bottom - height / 3}},
    };
    std::optional<forms::Rect> first;
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        SetWindowPos(form->handle(), nullptr, place.at.x, place.at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        pump(100);
        RECT shown {};
        Answerer dialogs([&](HWND dialog) {
            GetWindowRect(dialog, &shown);
            Answerer::cancel(dialog);
        });
        SendMessageW(form->Button3, BM_CLICK, 0, 0);
        pump(100);
        ASSERT_EQ(dialogs.seen.size(), 1u);
        const forms::Rect placed = rect(shown);
        EXPECT_EQ(placed,
                  forms::openDialogPlacement(rect(monitor.rcMonitor), rect(work), {placed.width, placed.height}))
            << "placed at " << placed.left << "," << placed.top << " " << placed.width << "x" << placed.height;
        EXPECT_TRUE(shown.left >= work.left && shown.top >= work.top && shown.right <= work.right
                    && shown.bottom <= work.bottom)
            << "the dialog reaches past the work area";
        if (!first)
            first = placed;
        EXPECT_EQ(placed, *first) << "the dialog moved with the form";
    }
}

// When the search starts: the form asks its maker (this system's search in
// the program) once, at Choose File when the player is quicker than the
// delay after the window is shown, else when the delay is over. The maker
// here makes nothing; the count is what the form asked for.
TEST_F(FormTest, TheSearchStartsOnceAtChooseFileOrAfterTheDelayWhicheverComesFirst)
{
    int madeQuick = 0;
    {
        TForm1 quick(
            [&] {
                ++madeQuick;
                return std::unique_ptr<savefinder::SystemSearch> {};
            },
            *virtualization);
        EXPECT_EQ(madeQuick, 0) << "nothing is searched while the window is built";
        quick.show();
        EXPECT_EQ(madeQuick, 0) << "nothing is searched while the window is shown";
        // No message has been handled since the window was shown: the delay
        // cannot be over.
        Answerer dialogs([](HWND dialog) { Answerer::cancel(dialog); });
        SendMessageW(quick.Button3, BM_CLICK, 0, 0);
        EXPECT_EQ(madeQuick, 1) << "Choose File starts the search before its dialog lists";
        pump(2 * static_cast<int>(forms::SearchStart::kDelay.count()));
        SendMessageW(quick.Button3, BM_CLICK, 0, 0);
        pump(100);
        EXPECT_EQ(dialogs.seen.size(), 2u);
    }
    EXPECT_EQ(madeQuick, 1) << "neither the delay nor Choose File starts it again";

    int madeLater = 0;
    {
        TForm1 later(
            [&] {
                ++madeLater;
                return std::unique_ptr<savefinder::SystemSearch> {};
            },
            *virtualization);
        later.show();
        for (int waited = 0; madeLater == 0 && waited < 5000; waited += 50)
            pump(50);
        EXPECT_EQ(madeLater, 1) << "the delay after the window is shown starts it";
        Answerer dialogs([](HWND dialog) { Answerer::cancel(dialog); });
        SendMessageW(later.Button3, BM_CLICK, 0, 0);
        pump(100);
        EXPECT_EQ(dialogs.seen.size(), 1u);
    }
    EXPECT_EQ(madeLater, 1) << "Choose File after the start does not start it again";
}

// The save folders beside the dialog's list. Wine's dialog takes places
// without showing them and the dialog has no call that lists them, so the
// places are read where they reach the dialog (TOpenDialog::addPlace), and
// the start folder through the dialog's own GetFolder.
TEST_F(FixTest, TheDialogOffersTheSaveFoldersAsPlacesAndStartsAtTheNewest)
{
    std::vector<std::filesystem::path> folders;
    for (int i = 0; i < 3; ++i) {
        folders.push_back(dir / (L"Saves " + std::to_wstring(i)));
        std::filesystem::create_directories(folders.back());
    }
    TOpenDialog dialog;
    dialog.Filter = L"Darkomen|darkomen.*";
    dialog.InitialDir = folders[0].wstring();
    dialog.Places = {folders[0].wstring(), (dir / L"gone").wstring(), folders[1].wstring(), folders[2].wstring()};
    const auto pathOf = [](IShellItem* item) {
        std::wstring path;
        wchar_t* text = nullptr;
        if (item && SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &text)) && text) {
            path = text;
            CoTaskMemFree(text);
        }
        return path;
    };
    std::vector<std::wstring> added;
    std::wstring startFolder;
    dialog.addPlace = [&](IFileDialog& system, IShellItem& place) {
        added.push_back(pathOf(&place));
        IShellItem* folder = nullptr;
        if (SUCCEEDED(system.GetFolder(&folder)) && folder) {
            startFolder = pathOf(folder);
            folder->Release();
        }
        return system.AddPlace(&place, FDAP_BOTTOM);
    };
    dialog.FileName = L"";
    Answerer dialogs(Answerer::cancel);
    EXPECT_FALSE(dialog.Execute(form->handle()));
    ASSERT_EQ(dialogs.seen.size(), 1u) << "the system's dialog ran";
    EXPECT_EQ(added, (std::vector<std::wstring> {folders[0].wstring(), folders[1].wstring(), folders[2].wstring()}))
        << "every folder that exists, in order";
    EXPECT_EQ(startFolder, folders[0].wstring());
    EXPECT_EQ(dialog.FileName, L"") << "Cancel keeps the choice";
}

// What a window procedure's handler throws is shown where the handler ends,
// never carried through Windows' message dispatch.
TEST_F(FormTest, AnErrorWhileAMessageIsHandledIsShownInTheErrorBox)
{
    struct Case {
        const char* name;
        std::function<LRESULT()> handler;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {"standard exception", []() -> LRESULT { throw std::runtime_error("The save went away"); },
         L"The save went away."},
        {"not a standard exception", []() -> LRESULT { throw 42; }, L"An unexpected error occurred."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answerer boxes;
        EXPECT_EQ(runHandler(c.handler, -1), -1) << "the message gets the failure result";
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title, Application->Title());
        EXPECT_EQ(boxes.seen[0].text, c.shown);
    }
    EXPECT_EQ(runHandler([]() -> LRESULT { return 7; }, -1), 7) << "a handler that succeeds gives its result";
}

TEST_F(FormTest, ThePathLabelShowsAPathAsItIsCutOffAtTheEdgeWithTheWholePathInItsTooltip)
{
    EXPECT_EQ(form->Label5Tip.text(), L"") << "\"None\" fits: no tip";
    const std::wstring path = L"C:\\Games\\Saves & Mods\\" + std::wstring(60, L'x') + L"\\DARKOMEN.SAV";
    form->showPath(path);
    EXPECT_EQ(form->Label5Tip.text(), path);
    EXPECT_EQ(windowText(form->Label5), path);
    EXPECT_TRUE(GetWindowLongPtrW(form->Label5, GWL_STYLE) & SS_NOPREFIX) << "\"&\" is shown, not an accelerator";
    RECT client;
    GetClientRect(form->handle(), &client);
    const RECT r = boundsInForm(form->Label5);
    EXPECT_GT(r.right, client.right) << "one line, cut off by the window";
    EXPECT_EQ(r.top, 72);

    form->showPath(L"C:\\Games\\DARKOMEN.SAV");
    EXPECT_EQ(form->Label5Tip.text(), L"") << "a path that fits needs no tip";
}

// A form whose layout cannot be built to the end.
class BrokenForm : public TForm {
public:
    explicit BrokenForm(const wchar_t* layout)
        : TForm(layout)
    {}

protected:
    void onClick(int) override {}
};

// A callback of the system's calling convention (stdcall on 32-bit
// Windows, which a lambda cannot be converted to).
BOOL CALLBACK collectWindow(HWND window, LPARAM found)
{
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

std::vector<HWND> threadWindows()
{
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), collectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// Whatever stops the building of a form half-way, its window, its controls
// and the fonts made so far go with the error: nothing is left on the
// screen or in the process.
TEST(FormOwnership, AFormThatFailsHalfWayLeavesNothingBehind)
{
    TApplication app(GetModuleHandleW(nullptr));
    app.Initialize();
    for (const wchar_t* layout : {L"BROKEN_CONTROL", L"BROKEN_FONT", L"NO_SUCH_LAYOUT"}) {
        const auto windowsBefore = threadWindows();
        const DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
        EXPECT_ANY_THROW(BrokenForm form(layout)) << utf8(layout);
        EXPECT_EQ(threadWindows(), windowsBefore) << utf8(layout);
        // Wine does not count GDI objects (it answers 0); Windows does.
        if (gdiBefore != 0) {
            EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdiBefore) << utf8(layout);
        }
    }
}

// The sentences and the rules are the core's tables; here, that the
// Windows face converts them whole and adds Windows' own words.
// The older dialog's list is made from the same pairs as the Vista
// dialog's file types: a description left without patterns is in neither.
TEST(Forms, TheOlderDialogsFilterListHoldsTheCoresPairs)
{
    using namespace std::string_literals;
    EXPECT_EQ(TOpenDialog::systemFilter(L"Savegames|*.sav|All files|*.*"), L"Savegames\0*.sav\0All files\0*.*\0\0"s);
    EXPECT_EQ(TOpenDialog::systemFilter(L"Darkomen|darkomen.*|Other"), L"Darkomen\0darkomen.*\0\0"s);
    EXPECT_EQ(TOpenDialog::systemFilter(L"Darkomen"), L""s) << "no pair: the dialog gets no list";
    EXPECT_EQ(TOpenDialog::systemFilter(L"Saves|"), L"Saves\0\0\0"s);
    EXPECT_EQ(TOpenDialog::systemFilter(L""), L""s);
}

TEST(Forms, TheFaceAddsWindowsWordsToTheCoresRules)
{
    const std::wstring path = L"C:\\Users\\J\u00f6rg\\Saves\\DARKOMEN.SAV";
    const std::wstring reason = system::utf16(system::errorText(ERROR_ACCESS_DENIED));
    EXPECT_NE(reason.find(L"denied"), std::wstring::npos) << utf8(reason);
    EXPECT_EQ(fixFailureMessage({savegame::PatchError::AccessDenied, ERROR_ACCESS_DENIED}, path),
              L"You are not allowed to change " + path + L" (" + reason + L"). Nothing was changed.")
        << "no VirtualStore hint outside the protected folders";
    const std::wstring full = fixFailureMessage({savegame::PatchError::WriteFailed, ERROR_DISK_FULL}, path);
    EXPECT_NE(full.find(L"disk may be full"), std::wstring::npos) << utf8(full);
    EXPECT_EQ(errorBoxText(full), full) << "ends as a sentence";
    EXPECT_EQ(fixFailureMessage({savegame::PatchError::OpenFailed, 0}, path),
              path + L" could not be opened (unknown error). Nothing was changed.");

    EXPECT_EQ(applicationTitle(L"C:\\Program Files\\Hoardwright\\HOARDWRIGHT.EXE"), L"Hoardwright");
    EXPECT_EQ(applicationTitle(L"Z:\\a.b\\A\u00c9\u00d6\u0394.exe"), L"A\u00e9\u00f6\u03b4")
        << "lowered as Windows does";
    EXPECT_EQ(errorBoxText(L"Caf\u00e9"), L"Caf\u00e9.");
    EXPECT_EQ(errorBoxText(L"Wait!"), L"Wait!");
    EXPECT_EQ(TOpenDialog::systemFilter(L"Darkomen|darkomen.*"), std::wstring(L"Darkomen\0darkomen.*\0\0", 21));
}

}  // namespace
}  // namespace hoardwright::win32
