/*
 * Pulls folder paths out of three kinds of launcher text: Steam's VDF, Lutris's YAML and JSON.
 * None of the three readers is a full parser: each scans the text once for the keys it needs and
 * skips the rest, so damaged or unexpected input yields fewer paths rather than an error. They
 * work on text already in memory, share only the small helpers above them, and return the values
 * in file order without checking that the folders exist or removing repeats.
 */
#include "configfiles.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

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

bool equalsCaseBlind(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts matter since std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void appendUtf8(std::string& out, std::uint32_t code)
{
    // Each branch spreads the code over one to four bytes, six bits in every byte after the first.
    // U+00E9 takes the second branch: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits 0x29 give
    // 0xA9.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Reads exactly four hex digits of either case without moving the caller's position. On false,
// value may hold a partial result and must not be used.
bool hex4(std::string_view s, std::size_t at, std::uint32_t& value)
{
    if (at + 4 > s.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = s[i];
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return false;
    }
    return true;
}

// A JSON string starting just after its opening quote; pos ends after the
// closing quote. False when the text ends first.
bool readJsonString(std::string_view s, std::size_t& pos, std::string& out)
{
    out.clear();
    while (pos < s.size()) {
        const char c = s[pos++];
        if (c == '"')
            return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= s.size())
            return false;
        const char e = s[pos++];
        switch (e) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            std::uint32_t code = 0;
            if (!hex4(s, pos, code))
                return false;
            pos += 4;
            std::uint32_t low = 0;
            if (code >= 0xD800 && code < 0xDC00 && pos + 1 < s.size() && s[pos] == '\\' && s[pos + 1] == 'u'
                && hex4(s, pos + 2, low) && low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                pos += 6;
            }
            appendUtf8(out, code);
            break;
        }
        default: out += e; break;  // \" \\ \/
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> steamLibraryPaths(std::string_view vdf)
{
    std::vector<std::string> paths;
    int depth = 0;
    // Quoted strings alternate between key and value, and haveKey tells which one comes next. A
    // brace resets it, so a block's name, such as "0" before '{', is not taken as the key of the
    // first string inside.
    bool haveKey = false;
    std::string key;
    std::size_t pos = 0;
    while (pos < vdf.size()) {
        const char c = vdf[pos];
        if (isSpace(c)) {
            ++pos;
        } else if (c == '/' && pos + 1 < vdf.size() && vdf[pos + 1] == '/') {
            // pos stops on the newline itself, which the whitespace branch then consumes.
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
                // A backslash is dropped and the character after it kept, so an escaped quote does
                // not end the token and a doubled backslash becomes one.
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
            // Cleared before the empty check: an empty value still uses up its key, and without
            // this the next key would be read as a value.
            haveKey = false;
            // Today each library is a block with a "path"; before 2021 the
            // extra libraries were numbered values of the top block.
            if (token.empty())
                continue;
            // At depth 1, "1" "/mnt/games" is a library in the older layout. The depth test keeps
            // out numbered entries of inner blocks, and the leading slash keeps out plain numbers.
            if (equalsCaseBlind(key, "path") || (depth == 1 && allDigits(key) && token.front() == '/'))
                paths.push_back(std::move(token));
        } else {
            // Unquoted tokens are not used by Steam's own files: skip one.
            while (pos < vdf.size() && !isSpace(vdf[pos]) && vdf[pos] != '{' && vdf[pos] != '}' && vdf[pos] != '"')
                ++pos;
            haveKey = false;
        }
    }
    return paths;
}

std::vector<std::string> lutrisPrefixes(std::string_view yml)
{
    std::vector<std::string> prefixes;
    std::size_t start = 0;
    while (start < yml.size()) {
        std::size_t end = yml.find('\n', start);
        // The last line may lack a newline; start then passes the end of the text and the loop
        // stops.
        if (end == std::string_view::npos)
            end = yml.size();
        std::string_view line = yml.substr(start, end - start);
        start = end + 1;

        while (!line.empty() && isSpace(line.front()))
            line.remove_prefix(1);
        constexpr std::string_view kKey = "prefix:";
        // Indentation is already gone, so the key counts at any nesting level. The colon belongs
        // to the comparison, which keeps longer keys that merely begin with "prefix" from
        // matching.
        if (line.substr(0, kKey.size()) != kKey)
            continue;
        line.remove_prefix(kKey.size());
        while (!line.empty() && isSpace(line.front()))
            line.remove_prefix(1);
        while (!line.empty() && isSpace(line.back()))
            line.remove_suffix(1);
        // The length test keeps a lone quote character from serving as both opening and closing
        // quote.
        if (line.size() >= 2 && (line.front() == '\'' || line.front() == '"') && line.back() == line.front()) {
            const char quote = line.front();
            line = line.substr(1, line.size() - 2);
            std::string value;
            // Skipping the first character of each pair leaves the second: '/games/it''s' gives
            // /games/it's.
            for (std::size_t i = 0; i < line.size(); ++i) {
                // YAML doubles a single quote inside '...'; "..." escapes with a backslash.
                if (quote == '\'' && line[i] == '\'' && i + 1 < line.size() && line[i + 1] == '\'')
                    ++i;
                else if (quote == '"' && line[i] == '\\' && i + 1 < line.size())
                    ++i;
                value += line[i];
            }
            if (!value.empty())
                prefixes.push_back(std::move(value));
            continue;
        }
        // The '#' needs a space before it to start a comment: "/games/a#b" stays whole, while
        // "/games/a # old" becomes "/games/a" after the trim below.
        if (const std::size_t comment = line.find(" #"); comment != std::string_view::npos)
            line = line.substr(0, comment);
        while (!line.empty() && isSpace(line.back()))
            line.remove_suffix(1);
        if (!line.empty())
            prefixes.emplace_back(line);
    }
    return prefixes;
}

std::vector<std::string> jsonStrings(std::string_view json, std::string_view key)
{
    std::vector<std::string> values;
    // With its quotes included, the key cannot match the tail of a longer one: "prefix" is not
    // found in "winePrefix". Nesting is ignored, so the key is found at any depth.
    const std::string quoted = '"' + std::string(key) + '"';
    std::size_t pos = 0;
    while ((pos = json.find(quoted, pos)) != std::string_view::npos) {
        pos += quoted.size();
        std::size_t at = pos;
        while (at < json.size() && isSpace(json[at]))
            ++at;
        if (at >= json.size() || json[at] != ':')
            continue;  // the key's name as some other string's value
        ++at;
        while (at < json.size() && isSpace(json[at]))
            ++at;
        // A number, null, object or array is passed over, and the search goes on just after the
        // key, so the same key inside that object is still found.
        if (at >= json.size() || json[at] != '"')
            continue;
        ++at;
        std::string value;
        if (!readJsonString(json, at, value))
            break;
        // Continuing after the closing quote keeps the value's own text from being searched for
        // the key.
        pos = at;
        if (!value.empty())
            values.push_back(std::move(value));
    }
    return values;
}

}  // namespace hoardwright::savefinder
