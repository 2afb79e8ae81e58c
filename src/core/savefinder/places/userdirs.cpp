/*
 * Turns the text of a user-dirs file into records, line by line: a line is cut out, its key
 * checked, its value unquoted and rewritten, and the result added to the budget's records. A line
 * that fails a step is skipped and the next one read. The loop ends with the text, with
 * kUserFolders folders taken, or when the budget refuses another visit.
 */
#include "core/savefinder/places/userdirs.h"

#include <algorithm>

namespace hoardwright::savefinder {

namespace {

bool validKey(std::string_view key)
{
    return !key.empty() && key.size() <= 32 && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// The quoted value, unescaped; empty when it is not one.
std::string unquoted(std::string_view value)
{
    // Too short for two quotes, or no opening one. Empty also stands for a refused value, which
    // the caller skips.
    if (value.size() < 2 || value.front() != '"')
        return {};
    std::string out;
    for (std::size_t i = 1; i < value.size(); ++i) {
        const char c = value[i];
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return {};
        if (c == '\\') {
            if (++i == value.size())
                return {};
            out += value[i];
        } else if (c == '"') {
            // Nothing but blanks after the closing quote.
            const std::string_view rest = value.substr(i + 1);
            if (rest.find_first_not_of(" \t\r") != std::string_view::npos)
                return {};
            return out;
        } else {
            out += c;
        }
    }
    // No closing quote was met, as when the byte limit cuts a line in two.
    return {};
}

std::string trimmedFolder(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

Records userDirs(std::string file, RecordBudget& budget)
{
    Records folders;
    std::vector<std::string_view> keys;
    // The keys kept below are views into file, which this function owns until it returns.
    std::string_view text = std::string_view(file).substr(0, kUserDirsBytes);
    while (!text.empty() && keys.size() < kUserFolders && budget.visit()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view {} : text.substr(end + 1);
        if (line.size() > kUserDirsLineBytes)
            continue;
        // On a blank line the search gives npos; the min turns that into the whole line.
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        if (line.rfind("XDG_", 0) != 0)
            continue;  // a comment, a blank line, anything else
        const std::size_t equals = line.find('=');
        // "XDG_" and "_DIR" take 8 characters, so a smaller equals would wrap the subtraction
        // below. For XDG_DOWNLOAD_DIR equals is 16, and the key is the 8 characters from 4.
        if (equals == std::string_view::npos || equals < 8 || line.substr(equals - 4, 4) != "_DIR")
            continue;
        const std::string_view key = line.substr(4, equals - 8);
        if (!validKey(key))
            continue;
        const std::string value = unquoted(line.substr(equals + 1));
        std::string folder;
        // The slash is part of the test, so "$HOMEX" is refused; "$HOME/Games" becomes "~/Games".
        if (value == "$HOME" || value.rfind("$HOME/", 0) == 0)
            folder = "~" + value.substr(5);
        else if (!value.empty() && value.front() == '/')
            folder = value;
        else
            continue;
        folder = trimmedFolder(std::move(folder));
        // The home itself is how xdg-user-dirs turns a folder off.
        if (folder.empty() || folder == "~" || folder == "~/")
            continue;
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            continue;
        // Noted only once its folder is accepted: a refused line leaves its key free for a later
        // one.
        keys.push_back(key);
        budget.add(folders, isGameKeepingFolder(key) ? Record::games : Record::folder, std::move(folder));
    }
    return folders;
}

bool isGameKeepingFolder(std::string_view key)
{
    return key == "DESKTOP" || key == "DOWNLOAD" || key == "DOCUMENTS";
}

}  // namespace hoardwright::savefinder
