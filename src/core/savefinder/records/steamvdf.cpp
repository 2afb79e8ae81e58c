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

std::vector<std::string> steamLibraryPaths(std::string_view vdf, RecordBudget& budget)
{
    std::vector<std::string> paths;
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
                budget.add(paths, std::move(token));
        } else {
            // Unquoted tokens are not used by Steam's own files: skip one.
            while (pos < vdf.size() && !isSpace(vdf[pos]) && vdf[pos] != '{' && vdf[pos] != '}' && vdf[pos] != '"')
                ++pos;
            haveKey = false;
        }
    }
    return paths;
}

}  // namespace hoardwright::savefinder
