/*
 * Holds groups of tasks, decides which group's task runs next and merges what the finished task
 * brings back. A pushed task goes into its group's heap, and an idle group is filed in the ready
 * set for its share and the tier of its next task. Taking a task unfiles the group and marks it
 * busy; finish or abandon frees it, which files it again if tasks remain. Nothing here locks, so
 * callers must serialize every call that changes this state.
 */
#include "core/savefinder/engine/scheduler.h"

#include "core/savefinder/saverule.h"
#include "core/system/paths.h"

#include <algorithm>
#include <utility>

namespace hoardwright::savefinder {

bool Scheduler::Seen::before(const Seen& o) const
{
    if (rank != o.rank)
        return rank < o.rank;
    if (baseLength != o.baseLength)
        return baseLength > o.baseLength;
    if (baseHash != o.baseHash)
        return baseHash < o.baseHash;
    // Equal values give false, so the same folder reached again under an equal place counts as a
    // duplicate in finish.
    return pathHash < o.pathHash;
}

Scheduler::Scheduler(std::function<bool(const std::string&)> offLimits, std::size_t placesPerLauncher, char separator)
    : offLimits_(std::move(offLimits))
    , placesPerLauncher_(placesPerLauncher)
    , separator_(separator)
{}

// For a name already known, share is ignored and the group keeps its first one.
std::size_t Scheduler::groupFor(const std::string& name, Share share)
{
    const auto [it, added] = groupIndex_.try_emplace(name, groups_.size());
    if (added) {
        // The index entry is made first; if adding the group throws, it must go too, or the name
        // would point at a group that does not exist.
        try {
            Group g;
            g.name = name;
            g.share = share;
            groups_.push_back(std::move(g));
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
    auto& lists = ready_[static_cast<std::size_t>(g.share)];
    if (g.readyTier != -1) {
        // Its next task moved it to a lower tier, keeping its charge and
        // its place in the turn.
        lists[static_cast<std::size_t>(g.readyTier)].erase({g.charged, g.readySince, group});
    } else {
        // With the turn at 500, a group charged 10 starts at 500, while one charged 800 keeps its
        // 800.
        g.charged = std::max(g.charged, turn_[static_cast<std::size_t>(g.share)]);
        g.readySince = readyOrder_++;
    }
    lists[static_cast<std::size_t>(tier)].insert({g.charged, g.readySince, group});
    g.readyTier = tier;
}

void Scheduler::push(std::size_t group, Task task)
{
    // Breaks ties in the heap: of two tasks with equal tier and depth, the one pushed first runs
    // first.
    task.order = order_++;
    auto& q = groups_[group].queue;
    q.push_back(std::move(task));
    std::push_heap(q.begin(), q.end(), TaskAfter {});
    makeReady(group);
}

void Scheduler::addSource(SourceEntry source, std::uint64_t charged)
{
    Task t;
    t.source = std::move(source.source);
    t.tier = std::clamp(source.tier, 0, 2);
    const std::size_t known = groups_.size();
    const std::size_t group = groupFor(source.group, source.share);
    // Set before the push, because the push files the group under its charge. An existing group
    // keeps its own.
    if (groups_.size() > known)
        groups_[group].charged = charged;
    push(group, std::move(t));
}

bool Scheduler::addPlace(Place place, std::size_t group)
{
    if (place.folder.empty() || (offLimits_ && offLimits_(place.folder))) {
        ++refused_;
        return false;
    }
    std::string key = std::to_string(place.rank) + '\n' + place.label + '\n' + place.base + '\n' + place.folder + '\n'
                      + (place.savesAtTop ? "1" : "0");
    for (const std::string& s : place.skipAtTop)
        key += '\n' + s;
    std::size_t& count = perLauncher_[place.key.empty() ? place.label : place.key];
    // With a limit of 2000, the place that finds a count of 1999 is the last one accepted.
    if (count >= placesPerLauncher_ || placeKeys_.count(key) != 0) {
        ++refused_;
        return false;
    }
    Task task;
    task.folder = place.folder;
    // The index the place will have once it is appended below.
    task.place = places_.size();
    task.tier = looksLikeTheGame(system::lastPart(place.folder, separator_)) ? 0 : 2;
    placeKeys_.insert(std::move(key));
    ++count;
    places_.push_back(std::move(place));
    push(group, std::move(task));
    return true;
}

std::optional<Scheduler::Taken> Scheduler::take(std::optional<Share> share)
{
    for (std::size_t tier = 0; tier < kTiers; ++tier) {
        std::set<Ready>* best = nullptr;
        for (std::size_t k = 0; k < kShares; ++k) {
            if (share && static_cast<std::size_t>(*share) != k)
                continue;
            auto& list = ready_[k][tier];
            if (!list.empty() && (!best || *list.begin() < *best->begin()))
                best = &list;
        }
        if (!best)
            continue;
        // A copy, since erasing the set's first element would leave a reference dangling.
        const Ready next = *best->begin();
        Group& g = groups_[next.group];
        // The turn stands at the least charged group waiting, whatever
        // tier goes first: a group named like the game, taken out of turn,
        // does not move the others' turn up to its own.
        std::uint64_t least = next.charged;
        for (const auto& list : ready_[static_cast<std::size_t>(g.share)])
            if (!list.empty())
                least = std::min(least, list.begin()->charged);
        auto& turn = turn_[static_cast<std::size_t>(g.share)];
        // Never moves back. If a tier 0 group charged 900 is taken while one charged 300 waits,
        // least is 300, not 900.
        turn = std::max(turn, least);
        best->erase(best->begin());
        std::pop_heap(g.queue.begin(), g.queue.end(), TaskAfter {});
        Taken taken {next.group, std::move(g.queue.back())};
        g.queue.pop_back();
        g.busy = true;
        g.readyTier = -1;
        ++inFlight_;
        return taken;
    }
    return std::nullopt;
}

// A busy group is in no ready list, so tasks queued behind its running one do not count.
bool Scheduler::hasWork(std::optional<Share> share) const
{
    for (std::size_t k = 0; k < kShares; ++k)
        if (!share || static_cast<std::size_t>(*share) == k)
            for (const auto& list : ready_[k])
                if (!list.empty())
                    return true;
    return false;
}

void Scheduler::free(std::size_t group)
{
    Group& g = groups_[group];
    // Makes a second call harmless: when finish throws after freeing the group, abandon can follow
    // without lowering inFlight_ twice.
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
    // Charged before it is freed, so that it waits its turn behind the
    // groups that listed less.
    groups_[taken.group].charged += 1 + out.entries + out.spent;
    free(taken.group);
    const std::size_t group = taken.group;
    for (Place& place : out.places)
        addPlace(std::move(place), group);
    for (SourceEntry& source : out.sources)
        addSource(std::move(source), groups_[group].charged);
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
        // The better place takes the folder over, and its children are queued again below so that
        // the folders under it can be renamed too.
        it->second = now;
    }
    for (Task& child : out.children)
        push(group, std::move(child));
    if (out.newest)
        return FoundChange {out.id, FoundFolder {*out.newest, taken.task.folder, place.base, place.label}};
    // The earlier place may have recorded a save for this folder; the empty change withdraws it.
    if (!first)
        return FoundChange {out.id, std::nullopt};
    return std::nullopt;
}

}  // namespace hoardwright::savefinder
