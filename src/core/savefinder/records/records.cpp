/*
 * Tidies the paths that launcher records name and meters what reading one record may cost. A
 * reader calls visit() as it works and add() for what it finds; both draw down counters that
 * nothing refills. programFolder() trims the program, cuts it at the last separator and trims
 * again, so that isRoot() judges a tidy folder.
 */
#include "core/savefinder/records/records.h"

#include <utility>

namespace hoardwright::savefinder {

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

}  // namespace

std::string_view trimmedPath(std::string_view path)
{
    while (!path.empty() && (path.front() == ' ' || path.front() == '\t'))
        path.remove_prefix(1);
    // What follows the closing quote is dropped: "/g/a.exe" -w gives /g/a.exe. Without a closing
    // quote the rest is kept.
    if (!path.empty() && path.front() == '"') {
        path.remove_prefix(1);
        const std::size_t close = path.find('"');
        if (close != std::string_view::npos)
            path = path.substr(0, close);
    }
    while (!path.empty() && (path.back() == ' ' || path.back() == '\t'))
        path.remove_suffix(1);
    // One character must stay, so "/" remains a root; "C:\" becomes "C:", which isRoot() accepts
    // too.
    while (path.size() > 1 && isSeparator(path.back()))
        path.remove_suffix(1);
    return path;
}

bool isRoot(std::string_view path)
{
    if (path.empty() || (path.size() == 1 && isSeparator(path[0])))
        return true;
    return (path.size() == 2 || (path.size() == 3 && isSeparator(path[2]))) && path[1] == ':';
}

RecordBudget::RecordBudget(std::function<bool()> stopping, RecordCaps caps)
    : stopping_(std::move(stopping))
    , bytes_(caps.bytes)
    , allowance_(caps.nodes)
    , nodes_(caps.nodes)
    , values_(caps.values)
    , depth_(caps.depth)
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
    // The 512th visit asks, and itself returns false if the search is over; spent_ then stays set.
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
    // Shares its count with the other add(): places and plain strings use up one allowance.
    --values_;
    out.push_back(std::move(value));
}

std::string programFolder(std::string_view program)
{
    const std::string_view path = trimmedPath(program);
    const std::size_t cut = path.find_last_of("/\\");
    if (cut == std::string_view::npos)
        return {};
    // With the only separator in front, "/a.exe" gives "/", which isRoot() refuses.
    const std::string_view folder = trimmedPath(path.substr(0, cut == 0 ? 1 : cut));
    if (isRoot(folder))
        return {};
    return std::string(folder);
}

}  // namespace hoardwright::savefinder
