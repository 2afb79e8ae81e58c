/*
 * Pins down, word for word, what the player is told after a press of Fix. A table runs
 * failureMessage over the kinds of PatchError, with a system code, its words and a path, and
 * passes the sentence through errorBoxText as well, so that the wording and the error box's own
 * rule cannot drift apart. The tests after it take redirectedMessage for a write that would land
 * elsewhere, and fixOutcome, which chooses between the success text, a failure sentence and the
 * redirected one. Results and reasons are plain values handed in by the tests, so no failing disk
 * is needed.
 */
#include "core/fixcommand/fixcommand.h"
#include "core/forms/formrules.h"

#include <gtest/gtest.h>

#include <string>

namespace hoardwright::fixcommand {
namespace {

using savegame::PatchError;

// One row of the table: the two parts of a patch result, then what is said about them. The reason
// is handed in beside the code instead of being looked up, so codes and words of Linux and Windows
// can stand in one table and give the same sentences on both.
struct MessageCase {
    const char* name;
    PatchError error;
    int sysError;
    const char* reason;  // what the system says for sysError
    const char* path;
    const char* expected;
};

// GoogleTest finds this through the parameter's namespace when it prints a case. Without it a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailureMessage : public ::testing::TestWithParam<MessageCase> {};

// The whole sentence, word for word, so that both programs say exactly the
// same; and every one reads as a finished sentence in the error box, which
// would otherwise add a full stop of its own.
TEST_P(FailureMessage, NamesTheFileAndTheReasonInOneSentence)
{
    const auto& c = GetParam();
    const std::string text = failureMessage({c.error, c.sysError}, c.path, c.reason);
    EXPECT_EQ(text, c.expected);
    // errorBoxText leaves a text alone when its last character is at or below the full stop in the
    // character table, so a sentence ending in a letter or a question mark would come back longer
    // and fail here.
    EXPECT_EQ(forms::errorBoxText(text), text) << "ends as a sentence";
    // The sentence for EmptyPath speaks of no file. The other kinds must quote the path byte for
    // byte, letters beyond ASCII included.
    if (c.error != PatchError::EmptyPath) {
        EXPECT_NE(text.find(c.path), std::string::npos);
    }
}

// The two saves hold a letter of two UTF-8 bytes. A hex escape swallows as many hex digits as
// follow it, so it ends here because "r" is not one; before a letter from a to f the literal would
// have to be split. The expected sentences spell these paths out again, so a change here must be
// made there too.
constexpr char kLinuxSave[] = "/home/j\xc3\xb6rg/.wine/drive_c/GOG Games/Dark Omen/SAVEGAME/darkomen.sav";
constexpr char kWindowsSave[] = "C:\\Users\\J\xc3\xb6rg\\Saves\\DARKOMEN.SAV";

// Only AccessDenied, OpenFailed, WriteFailed, SyncFailed and CloseFailed quote the reason in
// brackets; NotFound and InUse are given one and leave it out. With code 0 even a given reason is
// dropped: "Success" becomes "unknown error". The write, sync and close rows do not say "Nothing
// was changed", since bytes may have reached the file by then.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FailureMessage,
    ::testing::Values(
        MessageCase {"empty_path", PatchError::EmptyPath, 0, "", "",
                     "No save file has been chosen yet. Press \"Choose File\" and pick your DarkOmen save first."},
        MessageCase {"game_file", PatchError::GameFile, 0, "", "C:\\GOG Games\\Dark Omen\\DARKOMEN.EXE",
                     "C:\\GOG Games\\Dark Omen\\DARKOMEN.EXE is one of the game's own files, not a save game."
                     " Nothing was changed."},
        MessageCase {
            "not_found", PatchError::NotFound, 2, "No such file or directory", kLinuxSave,
            "The file /home/j\xc3\xb6rg/.wine/drive_c/GOG Games/Dark Omen/SAVEGAME/darkomen.sav does not exist."
            " Nothing was changed."},
        MessageCase {"not_a_file", PatchError::NotRegularFile, 0, "", "/dev/null",
                     "/dev/null is not a save file: it is a folder, a device or a pipe. Nothing was changed."},
        MessageCase {"too_short", PatchError::TooShort, 0, "", kWindowsSave,
                     "C:\\Users\\J\xc3\xb6rg\\Saves\\DARKOMEN.SAV is too short to be a DarkOmen save game."
                     " Nothing was changed."},
        MessageCase {"read_only", PatchError::ReadOnly, 0, "", "/saves/darkomen.sav",
                     "/saves/darkomen.sav is read-only. Nothing was changed."},
        MessageCase {"access_denied", PatchError::AccessDenied, 5, "Access is denied", kWindowsSave,
                     "You are not allowed to change C:\\Users\\J\xc3\xb6rg\\Saves\\DARKOMEN.SAV (Access is denied)."
                     " Nothing was changed."},
        MessageCase {
            "not_permitted", PatchError::AccessDenied, 1, "Operation not permitted", "/saves/darkomen.sav",
            "You are not allowed to change /saves/darkomen.sav (Operation not permitted). Nothing was changed."},
        MessageCase {"in_use", PatchError::InUse, 32, "The process cannot access the file", "/saves/darkomen.sav",
                     "/saves/darkomen.sav is in use by another program. Close the game and try again."
                     " Nothing was changed."},
        MessageCase {"replaced", PatchError::FileChanged, 0, "", "/saves/darkomen.sav",
                     "/saves/darkomen.sav was replaced by another file while it was being opened. Try again."
                     " Nothing was changed."},
        MessageCase {"open_failed", PatchError::OpenFailed, 21, "The device is not ready", "D:\\DARKOMEN.SAV",
                     "D:\\DARKOMEN.SAV could not be opened (The device is not ready). Nothing was changed."},
        MessageCase {"write_failed", PatchError::WriteFailed, 28, "No space left on device", "/saves/darkomen.sav",
                     "The gold could not be written to /saves/darkomen.sav (No space left on device)."
                     " The disk may be full or failing."},
        MessageCase {"sync_failed", PatchError::SyncFailed, 5, "Input/output error", "/saves/darkomen.sav",
                     "The disk reported an error while saving /saves/darkomen.sav (Input/output error)."
                     " The gold may not have been saved."},
        MessageCase {
            "close_failed", PatchError::CloseFailed, 112, "There is not enough space on the disk",
            "\\\\server\\games\\DARKOMEN.SAV",
            "The disk reported an error while saving \\\\server\\games\\DARKOMEN.SAV (There is not enough space"
            " on the disk). The gold may not have been saved."},
        // A reason is only given for a code, and a code the system has no
        // words for still reads as a sentence.
        MessageCase {"no_code_no_reason", PatchError::OpenFailed, 0, "Success", "/saves/darkomen.sav",
                     "/saves/darkomen.sav could not be opened (unknown error). Nothing was changed."},
        MessageCase {"code_without_words", PatchError::WriteFailed, 9999, "", "/saves/darkomen.sav",
                     "The gold could not be written to /saves/darkomen.sav (unknown error)."
                     " The disk may be full or failing."},
        // A path is shown as it is, whatever it holds.
        MessageCase {
            "path_with_percent_and_brackets", PatchError::AccessDenied, 13, "Permission denied",
            "/saves/%1 (copy) %2.sav",
            "You are not allowed to change /saves/%1 (copy) %2.sav (Permission denied). Nothing was changed."}),
    [](const auto& info) { return std::string(info.param.name); });

// A write Windows would send where the game never reads is refused in the
// player's words: which save, what to do, and that nothing changed.
TEST(FailureMessage, ARedirectedWriteSaysHowToFixThatSave)
{
    const std::string text = redirectedMessage("C:\\Program Files (x86)\\Dark Omen\\SAVEGAME\\DARKOMEN.SAV");
    EXPECT_EQ(text,
              "Windows would write the gold to a copy of C:\\Program Files (x86)\\Dark Omen\\SAVEGAME\\DARKOMEN.SAV "
              "that the game does not read. Start Hoardwright as administrator, as the game is, and press Fix "
              "again. Nothing was changed.");
}

// The box a press of Fix shows, as both programs show it.
TEST(FixOutcome, ConfirmsOnlyAGoldOnTheDisk)
{
    // The text is a std::string, not a view like the caption, because the last row's text is built
    // at run time by redirectedMessage and must outlive that call.
    struct Row {
        const char* name;
        savegame::PatchResult result;
        bool redirected;
        bool fixed;
        std::string_view caption;
        std::string text;
    };
    const Row rows[] = {
        {"Fixed", {PatchError::None, 0}, false, true, "Fixed", "DarkOmen savegame fixed!"},
        {"NotFixed",
         {PatchError::NotFound, 2},
         false,
         false,
         "Not fixed",
         "The file /saves/darkomen.sav does not exist. Nothing was changed."},
        // Nothing was written, whatever the result says.
        {"RedirectedWinsOverSuccess",
         {PatchError::None, 0},
         true,
         false,
         "Not fixed",
         redirectedMessage("/saves/darkomen.sav")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The same reason goes in for all three rows and shows up in none of the texts: success,
        // NotFound and a redirected write have no place for it.
        const FixOutcome outcome = fixOutcome(row.result, row.redirected, "/saves/darkomen.sav", "No such file");
        EXPECT_EQ(outcome.fixed, row.fixed);
        EXPECT_EQ(outcome.caption, row.caption);
        EXPECT_EQ(outcome.text, row.text);
    }
}

TEST(FailureMessage, SuccessHasNoMessage)
{
    EXPECT_EQ(failureMessage({PatchError::None, 0}, "/saves/darkomen.sav", ""), "");
}

TEST(FixTexts, AreThePlayersWords)
{
    // These words are also written out in the rows of FixOutcome, so a new wording has to be
    // entered in both tests.
    EXPECT_EQ(kFixedText, "DarkOmen savegame fixed!");
    EXPECT_EQ(kFixedCaption, "Fixed");
    EXPECT_EQ(kNotFixedCaption, "Not fixed");
    EXPECT_EQ(kSaveFilter, "Darkomen|darkomen.*");
}

}  // namespace
}  // namespace hoardwright::fixcommand
