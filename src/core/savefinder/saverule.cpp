/*
 * Decides by name, kind and size whether a file counts as a save, and by name alone which folders
 * deserve an early look or none. The checks build on each other: isSave asks for a regular file of
 * sufficient size, then isSaveName, which needs a pattern match through matchesAny and rejects the
 * kinds savegame::isShippedKind knows. Nothing here keeps state or touches the disk; the caller
 * supplies the facts about a file.
 */
#include "core/savefinder/saverule.h"

#include "core/savegame/savename.h"
#include "core/system/ascii.h"

#include <algorithm>
#include <cctype>

namespace hoardwright::savefinder {

namespace {

using system::asciiLower;

// Glob matching with * ? and [...] sets, letters of either case. Saves
// copied from Windows keep whatever case they had there.
bool globMatch(std::string_view pattern, std::string_view name)
{
    // starP is the pattern position just after the last '*', starN the first name character that
    // star has not swallowed. On a mismatch the star takes one more character and matching resumes
    // from there, so no recursion is needed.
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starN = n;
            continue;
        }
        if (p < pattern.size()) {
            bool ok = false;
            std::size_t next = p + 1;
            if (pattern[p] == '?') {
                ok = true;
            } else if (pattern[p] == '[') {
                // Searching from p + 2 lets a ']' directly after '[' be a member of the set.
                // Without a closing bracket the '[' stands for itself.
                std::size_t close = pattern.find(']', p + 2);
                if (close != std::string_view::npos) {
                    const bool negate = pattern[p + 1] == '!' || pattern[p + 1] == '^';
                    bool in = false;
                    for (std::size_t i = p + 1 + (negate ? 1 : 0); i < close; ++i) {
                        // A dash makes a range only with a character after it inside the set:
                        // "[a-c]" takes B, while in "[a-]" the dash is an ordinary member.
                        if (i + 2 < close && pattern[i + 1] == '-') {
                            const char c = asciiLower(name[n]);
                            in = in || (c >= asciiLower(pattern[i]) && c <= asciiLower(pattern[i + 2]));
                            i += 2;
                        } else {
                            in = in || asciiLower(pattern[i]) == asciiLower(name[n]);
                        }
                    }
                    ok = in != negate;
                    next = close + 1;
                } else {
                    ok = name[n] == '[';
                }
            } else {
                ok = asciiLower(pattern[p]) == asciiLower(name[n]);
            }
            if (ok) {
                p = next;
                ++n;
                continue;
            }
        }
        if (starP == std::string_view::npos)
            return false;
        p = starP;
        n = ++starN;
    }
    // Stars left over match nothing at all, so "save*" accepts "save".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace

std::string squeezed(std::string_view name)
{
    std::string out;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += asciiLower(c);
    return out;
}

std::vector<std::string> savePatterns()
{
    return {std::string(savegame::kSaveNamePattern)};
}

bool matchesAny(std::string_view name, const std::vector<std::string>& patterns)
{
    // An empty name is refused first, since "*" would otherwise match it.
    return !name.empty() && std::any_of(patterns.begin(), patterns.end(), [name](const std::string& p) {
        return globMatch(p, name);
    });
}

bool isSaveName(std::string_view name, const std::vector<std::string>& patterns)
{
    return matchesAny(name, patterns) && !savegame::isShippedKind(name);
}

bool isSave(std::string_view name, const FileFacts& facts, const std::vector<std::string>& patterns)
{
    // The gold field lies at offset 652: anything shorter is no save.
    return facts.regular && facts.size >= kMinimumSaveBytes && isSaveName(name, patterns);
}

bool isPrefixSystemFolder(std::string_view name)
{
    return name == "drive_c" || name == "dosdevices";
}

bool looksLikeTheGame(std::string_view name)
{
    const std::string s = squeezed(name);
    // "Warhammer - Dark Omen" squeezes to "warhammerdarkomen" and is found by its part; the save
    // folder names must match whole, so "Old Savegames" does not count.
    return s.find("darkomen") != std::string::npos || s == "savegame" || s == "savegames";
}

}  // namespace hoardwright::savefinder
