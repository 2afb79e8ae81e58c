#include "core/savefinder/engine/scheduler.h"

#include "core/savefinder/saverule.h"

#include <algorithm>
#include <utility>

namespace hoardwright::savefinder {

namespace {

// "Steam (Proton)" and "Heroic (Omen)" count as Steam and Heroic.
std::string launcherOf(const std::string& label)
{
    return label.substr(0, label.find(" ("));
}

std::string lastPart(const std::string& folder)
{
    const std::size_t slash = folder.find_last_of("/\\");
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

}  // namespace

bool Scheduler::Seen::before(const Seen& o) const
{
    if (rank != o.rank)
        return rank < o.rank;
    if (baseLength != o.baseLength)
        return baseLength > o.baseLength;
    if (baseHash != o.baseHash)
        return baseHash < o.baseHash;
    return pathHash < o.pathHash;
}

Scheduler::Scheduler(std::function<bool(const std::string&)> offLimits, std::size_t placesPerLauncher)
    : offLimits_(std::move(offLimits))
    , placesPerLauncher_(placesPerLauncher)
{}

std::size_t Scheduler::groupFor(const std::string& name)
{
    const auto [it, added] = groupIndex_.try_emplace(name, groups_.size());
    if (added) {
        try {
            groups_.push_back({name, {}, false, -1});
        } catch (...) {
            groupIndex_.erase(it);
            throw;
        }
    }
    return it->second;
}

void Scheduler::makeReady(std::size_t group)
{
    Group& g = groups_[group];
    if (g.busy || g.queue.empty())
        return;
    const int tier = std::clamp(g.queue.front().tier, 0, 2);
    if (g.readyTier != -1 && g.readyTier <= tier)
        return;
    ready_[static_cast<std::size_t>(tier)].push_back(group);
    g.readyTier = tier;
}

void Scheduler::push(std::size_t group, Task task)
{
    task.order = order_++;
    auto& q = groups_[group].queue;
    q.push_back(std::move(task));
    std::push_heap(q.begin(), q.end(), TaskAfter {});
    makeReady(group);
}

void Scheduler::addSource(SourceEntry source)
{
    Task t;
    t.source = std::move(source.source);
    t.tier = std::clamp(source.tier, 0, 2);
    push(groupFor(source.group), std::move(t));
}

bool Scheduler::addPlace(Place place, std::size_t group)
{
    if (place.folder.empty() || (offLimits_ && offLimits_(place.folder))) {
        ++refused_;
        return false;
    }
    std::string key = std::to_string(place.rank) + '\n' + place.launcher + '\n' + place.base + '\n' + place.folder
                      + '\n' + (place.savesAtTop ? "1" : "0");
    for (const std::string& s : place.skipAtTop)
        key += '\n' + s;
    std::size_t& count = perLauncher_[launcherOf(place.launcher)];
    if (count >= placesPerLauncher_ || placeKeys_.count(key) != 0) {
        ++refused_;
        return false;
    }
    Task task;
    task.folder = place.folder;
    task.place = places_.size();
    task.tier = looksLikeTheGame(lastPart(place.folder)) ? 0 : 2;
    placeKeys_.insert(std::move(key));
    ++count;
    places_.push_back(std::move(place));
    push(group, std::move(task));
    return true;
}

std::optional<Scheduler::Taken> Scheduler::take()
{
    for (std::size_t tier = 0; tier < ready_.size(); ++tier) {
        auto& list = ready_[tier];
        while (!list.empty()) {
            const std::size_t index = list.front();
            list.pop_front();
            Group& g = groups_[index];
            // An entry left behind when its group moved to a lower tier or
            // was taken from another list.
            if (g.readyTier != static_cast<int>(tier) || g.busy || g.queue.empty())
                continue;
            std::pop_heap(g.queue.begin(), g.queue.end(), TaskAfter {});
            Taken taken {index, std::move(g.queue.back())};
            g.queue.pop_back();
            g.busy = true;
            g.readyTier = -1;
            ++inFlight_;
            return taken;
        }
    }
    return std::nullopt;
}

bool Scheduler::hasWork()
{
    for (std::size_t tier = 0; tier < ready_.size(); ++tier) {
        auto& list = ready_[tier];
        while (!list.empty()) {
            const Group& g = groups_[list.front()];
            if (g.readyTier == static_cast<int>(tier) && !g.busy && !g.queue.empty())
                return true;
            list.pop_front();
        }
    }
    return false;
}

void Scheduler::free(std::size_t group)
{
    Group& g = groups_[group];
    if (!g.busy)
        return;
    g.busy = false;
    --inFlight_;
    // Behind the groups already waiting: groups take turns.
    g.readyTier = -1;
    makeReady(group);
}

void Scheduler::abandon(const Taken& taken)
{
    free(taken.group);
}

std::optional<Scheduler::FoundChange> Scheduler::finish(const Taken& taken, Outcome& out)
{
    free(taken.group);
    const std::size_t group = taken.group;
    for (Place& place : out.places)
        addPlace(std::move(place), group);
    for (SourceEntry& source : out.sources)
        addSource(std::move(source));
    if (!out.listed || taken.task.source)
        return std::nullopt;
    // One folder once, whatever led there; when two places reach it, the
    // one that comes first in Seen's order names it.
    const Place& place = places_[taken.task.place];
    const std::hash<std::string> hash;
    const Seen now {place.rank, place.base.size(), hash(place.base), hash(taken.task.folder)};
    const auto [it, first] = seen_.try_emplace(out.id, now);
    if (!first) {
        if (!now.before(it->second))
            return std::nullopt;
        it->second = now;
    }
    for (Task& child : out.children)
        push(group, std::move(child));
    if (out.newest)
        return FoundChange {out.id, FoundFolder {*out.newest, taken.task.folder, place.base, place.launcher}};
    if (!first)
        return FoundChange {out.id, std::nullopt};
    return std::nullopt;
}

}  // namespace hoardwright::savefinder
