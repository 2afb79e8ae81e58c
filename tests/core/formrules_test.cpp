/*
 * Checks the rules behind the program's windows, which work on plain numbers and texts and so can
 * be tested without opening a window. Two tables cover texts: the full stop an error box adds, and
 * the title made from the program's path. The others cover geometry: scaling a length by measured
 * against designed font size, centring a window, placing the open dialog first by the screen and
 * then by the work area, and telling whether a label runs past the right edge. A last test sweeps
 * many work areas and recomputes the dialog's place on its own, to catch what the hand-picked rows
 * miss.
 */
#include "core/forms/formrules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace hoardwright::forms {

// A rectangle as a failed comparison shows it.
void PrintTo(const Rect& r, std::ostream* out)
{
    *out << r.width << "x" << r.height << " at " << r.left << "," << r.top;
}

namespace {

struct ErrorTextCase {
    const char* name;
    const char* message;
    const char* shown;
};

class ErrorBoxText : public ::testing::TestWithParam<ErrorTextCase> {};

TEST_P(ErrorBoxText, EndsWithAFullStopUnlessTheLastCharacterIsAtOrBelowIt)
{
    EXPECT_EQ(errorBoxText(GetParam().message), GetParam().shown);
}

// The full stop is 0x2E, and the last byte is compared with it as a number. The hyphen (0x2D),
// comma, quote and closing bracket lie below it and add nothing, while the slash (0x2F), colon and
// question mark lie above and get a full stop, hence "Really?.". The rows ending beyond ASCII end
// in a byte of 0x80 or more, which must count as above: compared as a signed char it would be
// negative, and the full stop would be missing.
INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxText,
    ::testing::Values(ErrorTextCase {"plain", "Disk full", "Disk full."}, ErrorTextCase {"empty", "", ""},
                      ErrorTextCase {"full_stop", "Done.", "Done."}, ErrorTextCase {"exclamation", "Wait!", "Wait!"},
                      ErrorTextCase {"hyphen", "Broken -", "Broken -"}, ErrorTextCase {"comma", "a,", "a,"},
                      ErrorTextCase {"space", "Oops ", "Oops "}, ErrorTextCase {"quote", "\"x\"", "\"x\""},
                      ErrorTextCase {"hyphen_is_the_last_below", "a-", "a-"},
                      ErrorTextCase {"non_ascii_letter", "Caf\xc3\xa9", "Caf\xc3\xa9."},
                      ErrorTextCase {"question_mark_is_above", "Really?", "Really?."},
                      ErrorTextCase {"slash_is_above", "a/", "a/."}, ErrorTextCase {"digit", "Error 5", "Error 5."},
                      ErrorTextCase {"colon", "Reason:", "Reason:."},
                      ErrorTextCase {"closing_bracket_is_below", "(denied)", "(denied)"},
                      ErrorTextCase {"non_ascii_last", "Spielst\xc3\xa4nde \xc3\xa4", "Spielst\xc3\xa4nde \xc3\xa4."},
                      ErrorTextCase {"non_ascii_punctuation", "Fertig\xe2\x80\xa6", "Fertig\xe2\x80\xa6."}),
    [](const auto& info) { return std::string(info.param.name); });

struct TitleCase {
    const char* name;
    const char* path;
    const char* title;
};

class ApplicationTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ApplicationTitle, IsTheFileNameCutAtItsFirstDotAndLowered)
{
    EXPECT_EQ(applicationTitle(GetParam().path), GetParam().title);
}

// Folders are cut at "/" everywhere, and at "\\" on Windows only: on Linux
// a backslash is an ordinary character of a file name.
constexpr TitleCase kSystemTitles[] = {
#ifdef _WIN32
    {"windows_folders", "C:\\Program Files\\Hoardwright\\HOARDWRIGHT.EXE", "Hoardwright"},
    {"windows_dot_in_folder", "Z:\\a.b\\My.Tool.exe", "My"},
#else
    {"backslash_is_a_character_on_linux", "/x/Hoard\\WRIGHT", "Hoard\\wright"},
#endif
};

// The folder is cut off before the first dot is looked for: "/home/a.b/Hoard" keeps "Hoard", while
// "/tmp/My.Tool.exe" is cut to "My". The first character keeps its case and the rest is lowered,
// so "HoardWRIGHT" gives "Hoardwright". That first character may be several bytes long; taking one
// byte of the last row's would split it and leave broken UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Paths, ApplicationTitle,
    ::testing::Values(TitleCase {"installed", "/usr/bin/hoardwright", "hoardwright"},
                      TitleCase {"capitals", "/opt/HOARDWRIGHT", "Hoardwright"},
                      TitleCase {"first_letter_kept_rest_lowered", "/opt/HoardWRIGHT", "Hoardwright"},
                      TitleCase {"cut_at_first_dot", "/tmp/My.Tool.exe", "My"},
                      TitleCase {"dot_in_folder_only", "/home/a.b/Hoard", "Hoard"},
                      TitleCase {"no_folder", "HOARDWRIGHT.EXE", "Hoardwright"}, TitleCase {"one_letter", "/x/Q", "Q"},
                      TitleCase {"starts_with_dot", "/x/.hidden", ""}, TitleCase {"empty", "", ""},
                      TitleCase {"first_character_beyond_ascii_kept_whole", "/x/\xc3\x84PFEL", "\xc3\x84pfel"}),
    [](const auto& info) { return std::string(info.param.name); });

// The rows that differ by system sit in an array of their own because #ifdef inside a macro's
// arguments has no defined behaviour. The separate prefix keeps the two sets of test names apart.
INSTANTIATE_TEST_SUITE_P(SystemPaths, ApplicationTitle, ::testing::ValuesIn(kSystemTitles),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST may share its name with the parameterized suite, since those cases run under
// prefixed names such as Paths/ApplicationTitle.
TEST(ApplicationTitle, LowersTheRestWithTheSystemsCaseMapping)
{
    // This mapping ignores what it is given and returns a fixed word, so "Alowered" shows that the
    // first letter bypasses the mapping and that its result is used as it comes. What is passed to
    // it is not checked.
    const auto shout = [](std::string_view) { return std::string("lowered"); };
    EXPECT_EQ(applicationTitle("/x/ABC.exe", shout), "Alowered");
}

// The length is multiplied by measured and divided by designed; equal metrics leave it as it is.
struct ScaleCase {
    const char* name;
    int value, measured, designed, scaled;
};

class Scaled : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(Scaled, RoundsToTheNearestPixel)
{
    const auto& c = GetParam();
    EXPECT_EQ(scaled(c.value, c.measured, c.designed), c.scaled);
}

// 396 * 16 / 13 is 487.4 and gives 487. Exact halves go away from zero on both sides: 13 * 15 / 26
// is 7.5 and gives 8, and -13 gives -8, so adding a half before a truncating division would be
// wrong for negative font heights. In the last row the product is 4,000,000,000, more than a
// 32-bit int holds, although the result fits, so the multiplication needs a wider type.
INSTANTIATE_TEST_SUITE_P(
    Values, Scaled,
    ::testing::Values(ScaleCase {"design_metrics", 396, 13, 13, 396}, ScaleCase {"larger_text", 396, 16, 13, 487},
                      ScaleCase {"half_rounds_up", 13, 15, 26, 8}, ScaleCase {"below_half_rounds_down", 1, 6, 13, 0},
                      ScaleCase {"negative_half_rounds_away", -13, 15, 26, -8},
                      ScaleCase {"font_height", -32, 16, 13, -39}, ScaleCase {"arrow_at_125_percent", 15, 16, 13, 18},
                      ScaleCase {"large_does_not_overflow", 2000000, 2000, 13, 307692308}),
    [](const auto& info) { return std::string(info.param.name); });

struct CentreCase {
    const char* name;
    Rect screen;
    Size window;
    Point at;
};

class CentredPosition : public ::testing::TestWithParam<CentreCase> {};

TEST_P(CentredPosition, SplitsTheFreeRoomTruncatedNeverBeforeTheScreen)
{
    const auto& c = GetParam();
    EXPECT_EQ(centredPosition(c.screen, c.window), c.at);
}

// The offset is half the free room, added to the screen's own corner: on the screen at -1280, -200
// the window lands at -1280 + 880 / 2 = -840 and -200 + 824 / 2 = 212. An odd room loses its half,
// as in (1025 - 396) / 2 = 314. A window larger than the screen would get a negative offset; that
// is raised to zero for each direction alone, so the one that is too wide is still centred from
// top to bottom, at 400.
INSTANTIATE_TEST_SUITE_P(
    Screens, CentredPosition,
    ::testing::Values(CentreCase {"full_hd", {0, 0, 1920, 1080}, {404, 212}, {758, 434}},
                      CentreCase {"xga", {0, 0, 1024, 768}, {396, 183}, {314, 292}},
                      CentreCase {"odd_sizes_truncate", {0, 0, 1025, 769}, {396, 184}, {314, 292}},
                      CentreCase {"second_screen_to_the_right", {1920, 0, 1024, 768}, {396, 183}, {2234, 292}},
                      CentreCase {"bigger_than_the_screen_stays_at_its_corner", {0, 0, 300, 100}, {396, 183}, {0, 0}},
                      CentreCase {"odd_room_truncated", {0, 0, 1025, 769}, {400, 200}, {312, 284}},
                      CentreCase {"second_screen", {1920, 0, 1280, 1024}, {400, 200}, {2360, 412}},
                      CentreCase {"screen_left_of_primary", {-1280, -200, 1280, 1024}, {400, 200}, {-840, 212}},
                      CentreCase {"wider_than_the_screen", {0, 0, 300, 1000}, {400, 200}, {0, 400}},
                      CentreCase {"larger_than_the_screen", {100, 50, 300, 100}, {400, 200}, {100, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

// Sizes are whole frames: Wine's open-file dialog is 772x513, as measured
// under Wine.
struct DialogCase {
    const char* name;
    Rect screen;
    // The part of the screen left free by panels and docks, in the same coordinates as the screen.
    // A work area of zero size stands for one that is not known.
    Rect workArea;
    Size dialog;
    // Holds a size as well as a place, because a dialog larger than the work area is cut down to
    // it.
    Rect placed;
};

class OpenDialogPlacement : public ::testing::TestWithParam<DialogCase> {};

TEST_P(OpenDialogPlacement, CentredAcrossAThirdDownTheScreenThenWholeInTheWorkArea)
{
    const auto& c = GetParam();
    EXPECT_EQ(openDialogPlacement(c.screen, c.workArea, c.dialog), c.placed);
}

// On 1280x800 the screen alone gives (1280 - 772) / 2 = 254 and (800 - 513) / 3 = 95. The work
// area then moves the dialog no further than it must: a dock 300 wide at the left pushes it to
// 300, and one at the right that leaves 980 pulls it back to 980 - 772 = 208. What is too large is
// cut, 900 to 720 in height. Without a work area the size stays whole, even at 900 on a screen of
// 800, and just the left and top edges are held to the screen's.
INSTANTIATE_TEST_SUITE_P(
    Screens, OpenDialogPlacement,
    ::testing::Values(
        DialogCase {"steam_deck", {0, 0, 1280, 800}, {0, 0, 1280, 800}, {772, 513}, {254, 95, 772, 513}},
        DialogCase {"smallest_screen", {0, 0, 1280, 720}, {0, 0, 1280, 720}, {772, 513}, {254, 69, 772, 513}},
        DialogCase {"full_hd", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {772, 513}, {574, 189, 772, 513}},
        DialogCase {"odd_free_room_truncated", {0, 0, 1025, 769}, {0, 0, 1025, 769}, {600, 420}, {212, 116, 600, 420}},
        DialogCase {"task_bar_below_leaves_the_third_of_the_screen",
                    {0, 0, 1280, 800},
                    {0, 0, 1280, 700},
                    {772, 513},
                    {254, 95, 772, 513}},
        DialogCase {"dock_at_the_left_leaves_the_centre_of_the_screen",
                    {0, 0, 1280, 800},
                    {100, 0, 1180, 800},
                    {772, 513},
                    {254, 95, 772, 513}},
        DialogCase {"wide_dock_at_the_left_moves_it_right",
                    {0, 0, 1280, 800},
                    {300, 0, 980, 800},
                    {772, 513},
                    {300, 95, 772, 513}},
        DialogCase {"wide_dock_at_the_right_moves_it_left",
                    {0, 0, 1280, 800},
                    {0, 0, 980, 800},
                    {772, 513},
                    {208, 95, 772, 513}},
        DialogCase {"panel_at_the_top_keeps_the_title_bar_below_it",
                    {0, 0, 1280, 800},
                    {0, 48, 1280, 752},
                    {772, 700},
                    {254, 48, 772, 700}},
        DialogCase {"task_bar_at_the_bottom_keeps_the_buttons_above_it",
                    {0, 0, 1280, 800},
                    {0, 0, 1280, 760},
                    {772, 750},
                    {254, 10, 772, 750}},
        DialogCase {"taller_than_the_work_area_is_cut_to_it",
                    {0, 0, 1280, 720},
                    {0, 0, 1280, 720},
                    {772, 900},
                    {254, 0, 772, 720}},
        DialogCase {"larger_than_the_work_area_both_ways",
                    {0, 0, 1280, 720},
                    {0, 30, 1280, 690},
                    {1400, 900},
                    {0, 30, 1280, 690}},
        DialogCase {"monitor_left_of_the_primary",
                    {-1280, 0, 1280, 800},
                    {-1280, 0, 1280, 800},
                    {772, 513},
                    {-1026, 95, 772, 513}},
        DialogCase {"second_monitor_to_the_right",
                    {1920, 0, 1280, 800},
                    {1920, 0, 1280, 800},
                    {772, 513},
                    {2174, 95, 772, 513}},
        DialogCase {"monitor_above_the_primary",
                    {0, -1080, 1920, 1080},
                    {0, -1080, 1920, 1040},
                    {772, 513},
                    {574, -891, 772, 513}},
        DialogCase {"no_work_area_the_screen_alone", {0, 0, 1280, 800}, {0, 0, 0, 0}, {772, 513}, {254, 95, 772, 513}},
        DialogCase {"no_work_area_taller_than_the_screen_stays_at_its_top",
                    {0, 100, 1280, 800},
                    {0, 0, 0, 0},
                    {772, 900},
                    {254, 100, 772, 900}},
        DialogCase {"no_work_area_wider_than_the_screen_stays_at_its_left",
                    {50, 0, 300, 1000},
                    {0, 0, 0, 0},
                    {400, 200},
                    {50, 266, 400, 200}}),
    [](const auto& info) { return std::string(info.param.name); });

// The path label as laid out at 96 pixels per inch: "None" at 32,72 in a
// client area 396 wide.
struct CutOffCase {
    const char* name;
    Rect label;
    int clientWidth;
    // True when left + width - 1, the label's last column, reaches clientWidth. Columns count from
    // 0, so the last visible one is clientWidth - 1.
    bool cutOff;
};

class CutOffByRightEdge : public ::testing::TestWithParam<CutOffCase> {};

TEST_P(CutOffByRightEdge, WhenItsLastColumnIsAtOrPastTheClientWidth)
{
    const auto& c = GetParam();
    EXPECT_EQ(cutOffByRightEdge(c.label, c.clientWidth), c.cutOff);
}

// At 32 a width of 364 ends in column 395 and fits into 396, while 365 ends in column 396 and is
// cut off. An empty label at 396 has its last column at 395 and so is not cut off. In the last row
// left + width passes the largest 32-bit int; a sum that wrapped to a negative number would
// wrongly say that the label fits.
INSTANTIATE_TEST_SUITE_P(
    Labels, CutOffByRightEdge,
    ::testing::Values(CutOffCase {"none_fits", {32, 72, 26, 13}, 396, false},
                      CutOffCase {"ends_at_the_edge", {32, 72, 364, 13}, 396, false},
                      CutOffCase {"one_column_past_the_edge", {32, 72, 365, 13}, 396, true},
                      CutOffCase {"long_path", {32, 72, 1210, 13}, 396, true},
                      CutOffCase {"starts_past_the_edge", {400, 72, 10, 13}, 396, true},
                      CutOffCase {"empty_at_the_edge", {396, 72, 0, 13}, 396, false},
                      CutOffCase {"starts_left_of_the_window", {-50, 72, 446, 13}, 396, false},
                      CutOffCase {"no_client_area", {32, 72, 26, 13}, 0, true},
                      CutOffCase {"larger_text_ends_at_the_edge", {39, 89, 448, 16}, 487, false},
                      CutOffCase {"far_right_does_not_overflow", {2147483000, 0, 1000, 13}, 2147483647, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever panels and docks take from the smallest and the usual screens,
// the whole dialog lands inside the work area, and where it fits there it
// stands where the screen alone puts it.
TEST(OpenDialogPlacement, LiesInsideTheWorkAreaWhateverItLeaves)
{
    const Rect screens[] = {{0, 0, 1280, 720}, {0, 0, 1280, 800}, {0, 0, 1920, 1080}, {-1280, -200, 1280, 800}};
    const Size dialogs[] = {{772, 513}, {400, 300}, {1280, 720}, {600, 790}};
    // The strips taken from the four edges vary independently. Their uneven steps bring lopsided
    // work areas as well as even ones. At the most 399 + 366 go from the width and 258 + 282 from
    // the height, so the smallest area is 515x180: too small for the dialogs here, yet not empty,
    // which would switch the clamping off.
    for (const Rect& screen : screens)
        for (const Size& dialog : dialogs)
            for (int inLeft = 0; inLeft <= 400; inLeft += 57)
                for (int inRight = 0; inRight <= 400; inRight += 61)
                    for (int inTop = 0; inTop <= 300; inTop += 43)
                        for (int inBottom = 0; inBottom <= 300; inBottom += 47) {
                            const Rect work = {screen.left + inLeft, screen.top + inTop,
                                               screen.width - inLeft - inRight, screen.height - inTop - inBottom};
                            const Rect placed = openDialogPlacement(screen, work, dialog);
                            // Right and bottom edges are exclusive, so a dialog that exactly fills
                            // the work area still counts as inside.
                            const bool inside = placed.left >= work.left && placed.top >= work.top
                                                && placed.left + placed.width <= work.left + work.width
                                                && placed.top + placed.height <= work.top + work.height;
                            // ASSERT, not EXPECT: the first bad placement ends the test, instead
                            // of the same mistake being reported for thousands of combinations.
                            ASSERT_TRUE(inside)
                                << "dialog " << dialog.width << "x" << dialog.height << ", work area " << work.width
                                << "x" << work.height << " from " << work.left << "," << work.top << ": placed at "
                                << placed.left << "," << placed.top << " " << placed.width << "x" << placed.height;
                            // The place by the screen alone, worked out here a second time so that
                            // the function is not measured against itself. If its divisors change,
                            // these two lines must follow.
                            const int x = screen.left + (screen.width - dialog.width) / 2;
                            const int y = screen.top + (screen.height - dialog.height) / 3;
                            // A dialog taller than the screen gets a y above the screen's top, as
                            // (720 - 790) / 3 = -23, and so does not count as fitting. For such
                            // cases just the check above applies.
                            const bool fits = x >= work.left && y >= work.top
                                              && x + dialog.width <= work.left + work.width
                                              && y + dialog.height <= work.top + work.height;
                            if (fits) {
                                // The extra parentheses keep the commas inside the braces from
                                // being read as separate macro arguments.
                                ASSERT_EQ(placed, (Rect {x, y, dialog.width, dialog.height}))
                                    << "work area " << work.width << "x" << work.height << " from " << work.left << ","
                                    << work.top;
                            }
                        }
}

}  // namespace
}  // namespace hoardwright::forms
