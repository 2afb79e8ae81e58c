#include "core/savefinder/records/records.h"

#include "core/system/ascii.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace hoardwright::savefinder {

namespace {

// How often the search's own stop is asked: often enough to stop within
// a millisecond, rarely enough to cost nothing.
constexpr std::size_t kStopCheckEvery = 512;

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

using system::equalsCaseBlind;

// A path with quotes and spaces around it and separators after it taken off.
std::string_view trimmedPath(std::string_view path)
{
    while (!path.empty() && (path.front() == ' ' || path.front() == '\t'))
        path.remove_prefix(1);
    if (!path.empty() && path.front() == '"') {
        path.remove_prefix(1);
        const std::size_t close = path.find('"');
        if (close != std::string_view::npos)
            path = path.substr(0, close);
    }
    while (!path.empty() && (path.back() == ' ' || path.back() == '\t'))
        path.remove_suffix(1);
    while (path.size() > 1 && isSeparator(path.back()))
        path.remove_suffix(1);
    return path;
}

// "/", "C:" and "C:\": a whole disk is never a game's folder.
bool isRoot(std::string_view path)
{
    if (path.empty() || (path.size() == 1 && isSeparator(path[0])))
        return true;
    return (path.size() == 2 || (path.size() == 3 && isSeparator(path[2]))) && path[1] == ':';
}

}  // namespace

RecordBudget::RecordBudget(std::function<bool()> stopping, std::size_t nodes, std::size_t values, int depth)
    : stopping_(std::move(stopping))
    , allowance_(nodes)
    , nodes_(nodes)
    , values_(values)
    , depth_(depth)
{}

bool RecordBudget::visit()
{
    if (spent_)
        return false;
    if (nodes_ == 0) {
        spent_ = true;
        return false;
    }
    --nodes_;
    if (++sinceCheck_ >= kStopCheckEvery) {
        sinceCheck_ = 0;
        if (stopping_ && stopping_())
            spent_ = true;
    }
    return !spent_;
}

void RecordBudget::add(Records& out, Record::Kind kind, std::string path)
{
    // Once the nodes run out what was read is kept: only the places
    // themselves are capped here.
    if (values_ == 0 || path.empty())
        return;
    --values_;
    out.push_back({kind, std::move(path)});
}

void RecordBudget::add(std::vector<std::string>& out, std::string value)
{
    if (values_ == 0 || value.empty())
        return;
    --values_;
    out.push_back(std::move(value));
}

std::string programFolder(std::string_view program)
{
    const std::string_view path = trimmedPath(program);
    const std::size_t cut = path.find_last_of("/\\");
    if (cut == std::string_view::npos)
        return {};
    const std::string_view folder = trimmedPath(path.substr(0, cut == 0 ? 1 : cut));
    if (isRoot(folder))
        return {};
    return std::string(folder);
}

Records steamShortcuts(std::string_view bytes, RecordBudget& budget)
{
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
