/*
 * Builds the one-line label of a save folder. folderLabel cuts the place's base off the folder's
 * path, shortPath shortens what is left, the launcher's name goes in front, and shownText then
 * escapes control characters in the whole line. The functions share no state and work on bytes; a
 * path is only read here, never opened or changed.
 */
#include "core/savefinder/labels.h"

#include <vector>

namespace hoardwright::savefinder {

std::string shortPath(std::string_view relative, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Runs once more at start == size, where substr still gives an empty part, then ends. Empty
    // and "." parts are dropped: "a//./b/" gives "a" and "b"; ".." stays.
    while (start <= relative.size()) {
        std::size_t end =
            relative.find_first_of(separator == '/' ? std::string_view("/") : std::string_view("\\/"), start);
        if (end == std::string_view::npos)
            end = relative.size();
        const std::string_view part = relative.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    std::string out;
    const auto add = [&](std::string_view part) {
        if (!out.empty())
            out += '/';
        out += part;
    };
    // Four parts are already shortened: "a/b/c/d" becomes "a/.../c/d".
    if (parts.size() <= 3) {
        for (std::string_view part : parts)
            add(part);
    } else {
        add(parts.front());
        add("...");
        add(parts[parts.size() - 2]);
        add(parts.back());
    }
    return out;
}

std::string shownText(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    const auto escape = [&](unsigned char code) {
        out += "\\x";
        out += kHex[code >> 4];
        out += kHex[code & 0xF];
    };
    // The bytes 0xC2 0x85 become "\x85", the ++i consuming the second one; 0xC2 0xA0 is printable
    // and is copied byte by byte.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            escape(byte);
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80
                   && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080 to U+009F in UTF-8: 0xC2 and the code itself.
            escape(static_cast<unsigned char>(text[++i]));
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string folderLabel(const std::string& launcher, const std::string& base, const std::string& folder, char separator)
{
    // Below the base; a save folder that is the base itself goes by its
    // own name. A base that is a root ("/", "C:\") ends in its separator.
    std::string relative;
    if (folder.size() > base.size() && folder.compare(0, base.size(), base) == 0) {
        std::size_t from = base.size();
        while (from < folder.size() && (folder[from] == '/' || folder[from] == separator))
            ++from;
        relative = folder.substr(from);
    } else if (const std::size_t cut = folder.find_last_of("/\\"); cut != std::string::npos) {
        relative = folder.substr(cut + 1);
    } else {
        relative = folder;
    }
    // Escaped last: shortPath would split the backslash of "\x0A" as a separator when the
    // separator is not "/".
    return shownText(launcher + ": " + shortPath(relative, separator));
}

}  // namespace hoardwright::savefinder
