#pragma once

#include "core/savegame/savegame.h"
#include "core/savegame/savename.h"

#include <string>
#include <string_view>

// The texts of the main window's commands, in UTF-8. The faces show them
// as they stand (the Windows face converts them to UTF-16) and never spell
// them again.
namespace hoardwright::fixcommand {

// The confirmation Fix shows when both bytes reached the disk.
inline constexpr std::string_view kFixedText = "DarkOmen savegame fixed!";
inline constexpr std::string_view kFixedCaption = "Fixed";
// The caption of the box that says why a save was not fixed.
inline constexpr std::string_view kNotFixedCaption = "Not fixed";
// The open-file dialog's one filter: description, then pattern.
inline constexpr std::string_view kSaveFilter = "Darkomen|darkomen.*";
// The files it offers, which the save finder looks for too.
inline constexpr std::string_view kSavePattern = kSaveFilter.substr(kSaveFilter.find('|') + 1);
// The dialogs offer what the patch and the search take.
static_assert(kSavePattern == savegame::kSaveNamePattern);

// What the player is told when Fix could not write the gold: what went
// wrong, with the save's path, and whether anything changed. The face
// supplies only its system's text for result.sysError (strerror's on
// Linux, FormatMessage's on Windows); without a code, or without a text
// for it, the reason reads "unknown error". A refused access may carry a
// hint of the face's own (where the game's real save may be), said before
// "Nothing was changed.".
std::string failureMessage(const savegame::PatchResult& result, std::string_view path, std::string_view reason,
                           std::string_view accessHint = {});

// What the Windows program says, having written nothing, when Windows would
// send its write of a save under a protected folder to a new VirtualStore
// copy that the game (run as administrator) never reads, and does not let
// this program turn that off.
std::string redirectedMessage(std::string_view path);

// What a press of Fix tells the player, on both systems: the confirmation
// box when the gold is on the disk, else the "Not fixed" box with the
// sentence that says why (the redirected write's own, on Windows).
struct FixOutcome {
    bool fixed = false;
    std::string_view caption;
    std::string text;
};
FixOutcome fixOutcome(const savegame::PatchResult& result, bool redirected, std::string_view path,
                      std::string_view reason, std::string_view accessHint = {});

}  // namespace hoardwright::fixcommand
