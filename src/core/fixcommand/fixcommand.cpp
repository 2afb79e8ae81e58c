/*
 * Turns the result of a patch attempt into the caption and text of the box the player sees.
 * fixOutcome chooses between the redirected, fixed and failed cases, and hands a failure to
 * failureMessage, which words it by error code. Nothing here touches the file or keeps state: the
 * caller does the patch first and brings the system's reason along.
 */
#include "fixcommand.h"

namespace hoardwright::fixcommand {

std::string failureMessage(const savegame::PatchResult& result, std::string_view pathText, std::string_view reasonText,
                           std::string_view accessHint)
{
    using savegame::PatchError;
    const std::string path(pathText);
    // Both a code and a text are needed: with sysError 0 the text is ignored, even if one was
    // passed.
    const std::string reason(result.sysError != 0 && !reasonText.empty() ? reasonText : "unknown error");
    // Starts with a space because it is appended to a finished sentence. The write, sync and close
    // failures leave it out, since by then bytes may have reached the file.
    const std::string unchanged = " Nothing was changed.";
    switch (result.error) {
    case PatchError::None:
        return {};
    case PatchError::EmptyPath:
        return "No save file has been chosen yet. Press \"Choose File\" and pick your DarkOmen save first.";
    case PatchError::GameFile:
        return path + " is one of the game's own files, not a save game." + unchanged;
    case PatchError::NotFound:
        return "The file " + path + " does not exist." + unchanged;
    case PatchError::NotRegularFile:
        return path + " is not a save file: it is a folder, a device or a pipe." + unchanged;
    case PatchError::TooShort:
        return path + " is too short to be a DarkOmen save game." + unchanged;
    case PatchError::ReadOnly:
        return path + " is read-only." + unchanged;
    case PatchError::AccessDenied:
        // The hint lands between two sentences, so it has to be a full sentence with its own full
        // stop and no space at the end.
        if (!accessHint.empty())
            return "You are not allowed to change " + path + " (" + reason + "). " + std::string(accessHint)
                   + unchanged;
        return "You are not allowed to change " + path + " (" + reason + ")." + unchanged;
    case PatchError::InUse:
        return path + " is in use by another program. Close the game and try again." + unchanged;
    case PatchError::FileChanged:
        return path + " was replaced by another file while it was being opened. Try again." + unchanged;
    case PatchError::OpenFailed:
        return path + " could not be opened (" + reason + ")." + unchanged;
    case PatchError::WriteFailed:
        return "The gold could not be written to " + path + " (" + reason + "). The disk may be full or failing.";
    case PatchError::SyncFailed:
    case PatchError::CloseFailed:
        return "The disk reported an error while saving " + path + " (" + reason
               + "). The gold may not have been saved.";
    }
    // Reached only by a value outside the cases above. The switch has no default, which lets a
    // compiler warn when a new error has no text.
    return {};
}

std::string redirectedMessage(std::string_view path)
{
    return "Windows would write the gold to a copy of " + std::string(path)
           + " that the game does not read. Start Hoardwright as administrator, as the game is, and press Fix "
             "again. Nothing was changed.";
}

FixOutcome fixOutcome(const savegame::PatchResult& result, bool redirected, std::string_view path,
                      std::string_view reason, std::string_view accessHint)
{
    // Tested before the result, which is not looked at in this case, so even a result that reads
    // as success cannot show the confirmation.
    if (redirected)
        return {false, kNotFixedCaption, redirectedMessage(path)};
    if (result)
        return {true, kFixedCaption, std::string(kFixedText)};
    return {false, kNotFixedCaption, failureMessage(result, path, reason, accessHint)};
}

}  // namespace hoardwright::fixcommand
