#include "core/savefinder/records/steamvdf.h"

#include "core/system/ascii.h"

#include <algorithm>
#include <cctype>

namespace hoardwright::savefinder {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool allDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

using system::equalsCaseBlind;

}  // namespace

Records steamLibraryPaths(std::string text, RecordBudget& budget)
{
    const std::string_view vdf = text;
    Records paths;
    int depth = 0;
    bool haveKey = false;
    std::string key;
    std::size_t pos = 0;
    while (pos < vdf.size() && budget.visit() && budget.roomFor()) {
        const char c = vdf[pos];
        if (isSpace(c)) {
            ++pos;
        } else if (c == '/' && pos + 1 < vdf.size() && vdf[pos + 1] == '/') {
            pos = vdf.find('\n', pos);
            if (pos == std::string_view::npos)
                break;
        } else if (c == '{') {
            ++depth;
            haveKey = false;
            ++pos;
        } else if (c == '}') {
            --depth;
            haveKey = false;
            ++pos;
        } else if (c == '"') {
            std::string token;
            ++pos;
            while (pos < vdf.size() && vdf[pos] != '"') {
                if (vdf[pos] == '\\' && pos + 1 < vdf.size())
                    ++pos;
                token += vdf[pos++];
            }
            if (pos >= vdf.size())
                break;  // cut short: keep what was complete
            ++pos;
            if (!haveKey) {
                key = std::move(token);
                haveKey = true;
                continue;
            }
            haveKey = false;
            // Today each library is a block with a "path"; before 2021 the
            // extra libraries were numbered values of the top block, on
            // either system's paths ("/mnt/games", "D:\\SteamLibrary").
            if (token.empty())
                continue;
            // One file names a handful of libraries; a file naming
            // thousands is not Steam's, and must not flood the search.
            if (equalsCaseBlind(key, "path") || (depth == 1 && allDigits(key)))
                budget.add(paths, Record::library, std::move(token));
        } else {
            // Unquoted tokens are not used by Steam's own files: skip one.
            while (pos < vdf.size() && !isSpace(vdf[pos]) && vdf[pos] != '{' && vdf[pos] != '}' && vdf[pos] != '"')
                ++pos;
            haveKey = false;
        }
    }
    return paths;
}

Records steamShortcuts(std::string file, RecordBudget& budget)
{
    const std::string_view bytes = file;
    // A binary VDF node is a type byte, a NUL-ended name, then its value:
    // a nested map (0x00) up to its end byte (0x08), a NUL-ended string
    // (0x01), or a number of fixed width. Each shortcut is a map two levels
    // down ("shortcuts" / "0" / ...), its fields strings.
    enum : unsigned char {
        map = 0x00,
        text = 0x01,
        int32 = 0x02,
        float32 = 0x03,
        pointer = 0x04,
        color = 0x06,
        uint64 = 0x07,
        end = 0x08,
        int64 = 0x0a
    };
    Records out;
    std::size_t at = 0;
    int depth = 0;
    std::string startDir, exe;
    const auto cString = [&](std::string_view& value) {
        const std::size_t nul = bytes.find('\0', at);
        if (nul == std::string_view::npos)
            return false;
        value = bytes.substr(at, nul - at);
        at = nul + 1;
        return true;
    };
    const auto flush = [&] {
        if (const std::string_view dir = trimmedPath(startDir); !dir.empty() && !isRoot(dir))
            budget.add(out, Record::game, std::string(dir));
        budget.add(out, Record::program, std::string(trimmedPath(exe)));
        startDir.clear();
        exe.clear();
    };
    while (at < bytes.size() && budget.visit()) {
        const auto type = static_cast<unsigned char>(bytes[at++]);
        if (type == end) {
            if (depth == 2)
                flush();
            if (--depth < 0)
                break;
            continue;
        }
        std::string_view name;
        if (!cString(name))
            break;
        std::size_t width = 0;
        switch (type) {
        case map:
            if (++depth == 2) {
                startDir.clear();
                exe.clear();
            }
            continue;
        case text: {
            std::string_view value;
            if (!cString(value))
                return out;  // cut short: the last shortcut is not whole
            if (depth == 2 && equalsCaseBlind(name, "StartDir"))
                startDir = value;
            else if (depth == 2 && equalsCaseBlind(name, "exe"))
                exe = value;
            continue;
        }
        case int32:
        case float32:
        case pointer:
        case color:
            width = 4;
            break;
        case uint64:
        case int64:
            width = 8;
            break;
        default:
            return out;  // not a shortcuts file as Steam writes it
        }
        if (bytes.size() - at < width)
            break;
        at += width;
    }
    return out;
}

}  // namespace hoardwright::savefinder
