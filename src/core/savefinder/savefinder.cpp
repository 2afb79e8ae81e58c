#include "savefinder.h"

#include "labels.h"
#include "saverule.h"
#include "threads.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <utility>

namespace hoardwright::savefinder {

std::string Lister::join(const std::string& folder, std::string_view name) const
{
    std::string out = folder;
    if (out.empty() || out.back() != separator())
        out += separator();
    out += name;
    return out;
}

// Everything the search threads share. It lives as long as the longest of
// its holders: the Search object and each thread, so that a thread stuck
// in a call may outlive the Search (and the window) harmlessly.
struct Search::State {
    struct Task {
        // A folder walk (source empty) or a source to run.
        Source source;
        std::string folder;
        std::size_t place = 0;
        int depth = 0;
        int tier = 2;  // 0 named like the game, 1 inside such a folder, 2 the rest
        std::uint64_t order = 0;
    };
    struct TaskAfter {
        bool operator()(const Task& a, const Task& b) const
        {
            if (a.tier != b.tier)
                return a.tier > b.tier;
            if (a.depth != b.depth)
                return a.depth > b.depth;
            return a.order > b.order;
        }
    };
    struct Group {
        std::string name;
        std::vector<Task> queue;  // a heap under TaskAfter
        bool busy = false;
    };
    struct Worker {
        std::optional<SteadyClock::time_point> busySince;
        bool gone = false;
    };
    struct FoundFolder {
        FileTime newest {};
        std::string folder;
        std::string base;
        std::string launcher;
    };
    // Every folder read: a large home has tens of thousands, so no path.
    // Which place names it: the lower rank, then the nearer base (the more
    // particular place), then a fixed order of bases and paths.
    struct Seen {
        int rank;
        std::size_t baseLength;
        std::size_t baseHash;
        std::size_t pathHash;

        bool before(const Seen& o) const
        {
            if (rank != o.rank)
                return rank < o.rank;
            if (baseLength != o.baseLength)
                return baseLength > o.baseLength;
            if (baseHash != o.baseHash)
                return baseHash < o.baseHash;
            return pathHash < o.pathHash;
        }
    };

    std::shared_ptr<Lister> lister;
    Options options;
    std::vector<SourceEntry> initialSources;

    // Held by the search threads, which run at low priority and may be
    // preempted while they hold it: the caller's thread never takes it
    // (but to start), so a click never waits for a background thread.
    mutable threads::Monitor monitor;
    bool started = false;
    std::atomic<bool> startedFlag {false};
    std::atomic<bool> stopped {false};
    std::atomic<bool> boundReached {false};
    std::atomic<bool> finished {false};
    SteadyClock::time_point startedAt {};
    std::atomic<std::int64_t> firstSaveAfter {-1};  // nanoseconds since the start
    std::atomic<std::size_t> entries {0};
    std::uint64_t order = 0;
    std::vector<Group> groups;
    std::map<std::string, std::size_t> groupIndex;
    std::size_t turn = 0;
    // A deque: a thread walks a place by reference while others add places.
    std::deque<Place> places;
    std::set<std::string> claimed;
    std::map<FolderId, Seen> seen;
    // What has been found, under a lock of its own that the search threads
    // take only for the moment of an update, and rarely: once per save folder.
    mutable threads::Monitor foundLock;
    std::map<FolderId, FoundFolder> found;
    std::deque<Worker> workers;  // stable addresses
    int running = 0;             // threads alive, stuck ones included

    SteadyClock::time_point now() const { return options.now ? options.now() : SteadyClock::now(); }

    // Called with the lock held.
    bool over() const { return stopped || boundReached; }

    std::size_t groupFor(const std::string& name)
    {
        const auto [it, added] = groupIndex.try_emplace(name, groups.size());
        if (added)
            groups.push_back({name, {}, false});
        return it->second;
    }

    void push(std::size_t group, Task task)
    {
        task.order = order++;
        auto& q = groups[group].queue;
        q.push_back(std::move(task));
        std::push_heap(q.begin(), q.end(), TaskAfter {});
    }

    void addPlace(Place place, std::size_t group)
    {
        const std::size_t index = places.size();
        Task task;
        task.folder = place.folder;
        task.place = index;
        const std::size_t slash = place.folder.find_last_of("/\\");
        task.tier =
            looksLikeTheGame(slash == std::string::npos ? place.folder : place.folder.substr(slash + 1)) ? 0 : 2;
        places.push_back(std::move(place));
        push(group, std::move(task));
    }

    // The next task to run: groups take turns, and a group whose next
    // folder is named like the game goes before one whose is not.
    std::optional<std::pair<std::size_t, Task>> take()
    {
        std::optional<std::size_t> best;
        int bestTier = 3;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const std::size_t g = (turn + i) % groups.size();
            const Group& group = groups[g];
            if (group.busy || group.queue.empty())
                continue;
            if (group.queue.front().tier < bestTier) {
                bestTier = group.queue.front().tier;
                best = g;
            }
        }
        if (!best)
            return std::nullopt;
        Group& group = groups[*best];
        std::pop_heap(group.queue.begin(), group.queue.end(), TaskAfter {});
        Task task = std::move(group.queue.back());
        group.queue.pop_back();
        group.busy = true;
        turn = *best + 1;
        return std::make_pair(*best, std::move(task));
    }

    bool stalled(const Worker& w, SteadyClock::time_point at) const
    {
        return w.busySince && at - *w.busySince >= options.stalledAfter;
    }

    // Nothing queued that can run, and no call in flight but stalled ones.
    bool nothingLeft(SteadyClock::time_point at) const
    {
        for (const Group& g : groups)
            if (!g.busy && !g.queue.empty())
                return false;
        for (const Worker& w : workers)
            if (!w.gone && w.busySince && !stalled(w, at))
                return false;
        return true;
    }

    void checkBounds(SteadyClock::time_point at)
    {
        if (!boundReached && (entries >= options.bounds.entries || at - startedAt >= options.bounds.time))
            boundReached = true;
    }
};

namespace {

using State = Search::State;

// What one task learned, gathered without the lock and merged under it.
struct Outcome {
    std::size_t entries = 0;
    bool listed = false;
    FolderId id;
    std::vector<State::Task> children;
    std::optional<FileTime> newest;
    std::vector<Place> places;
    std::vector<SourceEntry> sources;
};

class RunningSource : public Discovery {
public:
    RunningSource(State& state, Outcome& outcome)
        : state_(state)
        , outcome_(outcome)
    {}
    Lister& lister() override { return *state_.lister; }
    void addPlace(Place place) override { outcome_.places.push_back(std::move(place)); }
    void addSource(SourceEntry source) override { outcome_.sources.push_back(std::move(source)); }
    bool claim(const std::string& key) override
    {
        threads::Locked hold(state_.monitor);
        return state_.claimed.insert(key).second;
    }
    bool stopping() const override { return state_.over(); }

private:
    State& state_;
    Outcome& outcome_;
};

void walk(State& state, const State::Task& task, const Place& place, Outcome& out)
{
    std::vector<Entry> entries;
    if (!state.lister->list(task.folder, out.id, entries))
        return;
    out.listed = true;
    out.entries = entries.size();
    const bool top = task.depth == 0;
    for (const Entry& e : entries) {
        if (e.kind == EntryKind::folder) {
            if (task.depth >= state.options.bounds.depth)
                continue;
            // A prefix inside a game folder is searched as a prefix, never
            // through its drive_c/windows.
            if (squeezed(e.name) == "drivec")
                continue;
            if (top && std::any_of(place.skipAtTop.begin(), place.skipAtTop.end(), [&](const std::string& s) {
                    return squeezed(s) == squeezed(e.name);
                }))
                continue;
            State::Task child;
            child.folder = state.lister->join(task.folder, e.name);
            child.place = task.place;
            child.depth = task.depth + 1;
            child.tier = looksLikeTheGame(e.name) ? 0 : task.tier == 0 ? 1 : 2;
            out.children.push_back(std::move(child));
        } else if (e.kind == EntryKind::file && (!top || place.savesAtTop)
                   && isSaveName(e.name, state.options.patterns)) {
            const auto facts = state.lister->facts(task.folder, e.name);
            if (facts && isSave(e.name, *facts, state.options.patterns)
                && (!out.newest || facts->modified > *out.newest))
                out.newest = facts->modified;
        }
    }
}

void merge(State& state, std::size_t group, const State::Task& task, Outcome& out)
{
    state.entries += out.entries;
    if (!out.places.empty() || !out.sources.empty() || !out.children.empty())
        state.finished = false;
    for (Place& place : out.places)
        state.addPlace(std::move(place), group);
    for (SourceEntry& source : out.sources) {
        State::Task t;
        t.source = std::move(source.source);
        t.tier = 0;
        state.push(state.groupFor(source.group), std::move(t));
    }
    if (!out.listed)
        return;
    // One folder once, whatever led there; when two places reach it, the
    // one that comes first in Seen's order names it, so every search of the
    // same home ends alike, whichever thread got there first.
    const Place& place = state.places[task.place];
    const std::hash<std::string> hash;
    const State::Seen now {place.rank, place.base.size(), hash(place.base), hash(task.folder)};
    const auto [it, first] = state.seen.try_emplace(out.id, now);
    if (!first) {
        if (!now.before(it->second))
            return;
        it->second = now;
    }
    for (State::Task& child : out.children)
        state.push(group, std::move(child));
    if (out.newest) {
        if (state.firstSaveAfter < 0)
            state.firstSaveAfter =
                std::chrono::duration_cast<std::chrono::nanoseconds>(state.now() - state.startedAt).count();
        State::FoundFolder folder {*out.newest, task.folder, place.base, place.launcher};
        threads::Locked hold(state.foundLock);
        state.found[out.id] = std::move(folder);
    } else if (!first) {
        threads::Locked hold(state.foundLock);
        state.found.erase(out.id);
    }
}

void spawn(const std::shared_ptr<State>& state);

// A search thread: takes a task, runs it without the lock, merges it.
void work(const std::shared_ptr<State>& shared, State::Worker* me)
{
    State& state = *shared;
    if (state.options.background)
        threads::enterBackground();
    threads::Locked hold(state.monitor);
    for (;;) {
        const auto at = state.now();
        state.checkBounds(at);
        if (state.over())
            break;
        // A thread that came back from a long stall leaves when enough
        // others have taken over.
        int active = 0;
        for (const State::Worker& w : state.workers)
            if (!w.gone && !state.stalled(w, at))
                ++active;
        if (active > state.options.threads)
            break;
        auto next = state.take();
        if (!next) {
            if (state.nothingLeft(at)) {
                // Done, but for stalled calls: their threads carry on
                // with whatever they bring back.
                state.finished = true;
                break;
            }
            // Woken by new work; the timeout notices a call that stalls.
            state.monitor.waitFor(std::chrono::milliseconds(200));
            continue;
        }
        me->busySince = at;
        auto& [group, task] = *next;
        Outcome out;
        const Place* place = task.source ? nullptr : &state.places[task.place];
        state.monitor.unlock();
        if (task.source) {
            RunningSource discovery(state, out);
            task.source(discovery);
        } else {
            walk(state, task, *place, out);
        }
        state.monitor.lock();
        me->busySince.reset();
        state.groups[group].busy = false;
        merge(state, group, task, out);
        state.monitor.notifyAll();
    }
    me->gone = true;
    --state.running;
    state.monitor.notifyAll();
}

// Keeps enough threads at work: one stuck in a call is replaced, up to a
// limit. Runs as its own light thread while the search lasts.
void supervise(const std::shared_ptr<State>& shared)
{
    State& state = *shared;
    threads::Locked hold(state.monitor);
    while (!state.over()) {
        const auto at = state.now();
        state.checkBounds(at);
        int active = 0;
        for (const State::Worker& w : state.workers)
            if (!w.gone && !state.stalled(w, at))
                ++active;
        if (state.finished)
            break;
        if (active < state.options.threads && state.running < state.options.maxThreads)
            spawn(shared);
        state.monitor.waitFor(std::chrono::milliseconds(100));
    }
    state.monitor.notifyAll();
}

// With the lock held.
void spawn(const std::shared_ptr<State>& state)
{
    state->workers.emplace_back();
    State::Worker* me = &state->workers.back();
    ++state->running;
    if (!threads::startDetached([state, me] { work(state, me); })) {
        me->gone = true;
        --state->running;
    }
}

}  // namespace

Search::Search(std::shared_ptr<Lister> lister, std::vector<SourceEntry> sources, Options options)
    : state_(std::make_shared<State>())
{
    state_->lister = std::move(lister);
    state_->options = std::move(options);
    state_->initialSources = std::move(sources);
}

Search::~Search()
{
    stop();
}

void Search::start()
{
    const std::shared_ptr<State> state = state_;
    threads::Locked hold(state->monitor);
    if (state->started)
        return;
    state->started = true;
    state->startedFlag = true;
    state->startedAt = state->now();
    for (SourceEntry& source : state->initialSources) {
        State::Task t;
        t.source = std::move(source.source);
        t.tier = 0;
        state->push(state->groupFor(source.group), std::move(t));
    }
    state->initialSources.clear();
    for (int i = 0; i < state->options.threads; ++i)
        spawn(state);
    if (!threads::startDetached([state] { supervise(state); })) {
        // Without the supervisor a stalled place keeps its thread; the
        // others still run.
    }
}

bool Search::started() const
{
    return state_->startedFlag;
}

void Search::stop()
{
    // Without the lock: a search thread may hold it, preempted. The threads
    // look at the flag at least every 200 ms.
    state_->stopped = true;
    state_->monitor.notifyAll();
}

bool Search::waitUntilFinished(std::chrono::milliseconds timeout) const
{
    State& state = *state_;
    const auto until = SteadyClock::now() + timeout;
    threads::Locked hold(state.monitor);
    while (!state.finished && !state.over()) {
        const auto left = until - SteadyClock::now();
        if (left <= SteadyClock::duration::zero())
            return false;
        state.monitor.waitFor(
            std::min(std::chrono::duration_cast<std::chrono::milliseconds>(left) + std::chrono::milliseconds(1),
                     std::chrono::milliseconds(50)));
    }
    return true;
}

Snapshot Search::snapshot() const
{
    State& state = *state_;
    Snapshot out;
    out.entriesRead = state.entries;
    out.boundReached = state.boundReached;
    out.finished = state.finished || state.boundReached || state.stopped;
    if (const std::int64_t first = state.firstSaveAfter; first >= 0)
        out.firstSaveAfter = std::chrono::nanoseconds(first);
    {
        threads::Locked hold(state.foundLock);
        for (const auto& [id, f] : state.found) {
            out.folders.push_back(
                {f.folder, folderLabel(f.launcher, f.base, f.folder, state.lister->separator()), f.newest});
        }
    }
    std::sort(out.folders.begin(), out.folders.end(), [](const SaveFolder& a, const SaveFolder& b) {
        return a.newest != b.newest ? a.newest > b.newest : a.folder < b.folder;
    });
    // The same game in two Proton prefixes gives the same label: number
    // the older ones.
    std::map<std::string, int> uses;
    for (SaveFolder& f : out.folders) {
        const int n = ++uses[f.label];
        if (n > 1)
            f.label += " (" + std::to_string(n) + ")";
    }
    return out;
}

}  // namespace hoardwright::savefinder
