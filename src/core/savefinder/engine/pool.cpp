#include "core/savefinder/engine/pool.h"

#include "core/savefinder/labels.h"
#include "core/savefinder/saverule.h"

#include <algorithm>
#include <new>
#include <utility>

namespace hoardwright::savefinder {

void NewestFolders::apply(Scheduler::FoundChange change)
{
    const auto it = byId_.find(change.id);
    if (it != byId_.end()) {
        order_.erase(Key {it->second.newest, &it->second.folder, change.id});
        byId_.erase(it);
    }
    if (!change.found)
        return;
    const auto added = byId_.emplace(change.id, std::move(*change.found)).first;
    try {
        order_.insert(Key {added->second.newest, &added->second.folder, change.id});
    } catch (...) {
        byId_.erase(added);
        throw;
    }
}

Search::State::State(std::shared_ptr<Lister> l, std::vector<SourceEntry> sources, Options o)
    : lister(std::move(l))
    , options(std::move(o))
    , initialSources(std::move(sources))
    , scheduler([lister = lister](const std::string& folder) { return lister->offLimits(folder); })
{}

namespace {

using State = Search::State;

class RunningSource : public Discovery {
public:
    RunningSource(State& state, Scheduler::Outcome& outcome)
        : state_(state)
        , outcome_(outcome)
    {}
    Lister& lister() override { return *state_.lister; }
    void addPlace(Place place) override { outcome_.places.push_back(std::move(place)); }
    void addSource(SourceEntry source) override { outcome_.sources.push_back(std::move(source)); }
    bool claim(const std::string& key) override
    {
        threads::Locked hold(state_.monitor);
        return state_.scheduler.claim(key);
    }
    bool stopping() const override { return state_.over(); }

private:
    State& state_;
    Scheduler::Outcome& outcome_;
};

void walk(State& state, const Scheduler::Task& task, const Place& place, Scheduler::Outcome& out)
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
            Scheduler::Task child;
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
    // A folder the dialogs cannot name (its path is not UTF-8) is no save
    // folder: opening it would land somewhere else.
    if (out.newest && !isUtf8(task.folder))
        out.newest.reset();
}

bool stalled(const State& state, const State::Worker& w, SteadyClock::time_point at)
{
    return w.busySince && at - *w.busySince >= state.options.stalledAfter;
}

int active(const State& state, SteadyClock::time_point at)
{
    int n = 0;
    for (const State::Worker& w : state.workers)
        if (!w.gone && !stalled(state, w, at))
            ++n;
    return n;
}

// Nothing queued that can run, and no call in flight but stalled ones.
bool nothingLeft(State& state, SteadyClock::time_point at)
{
    if (state.scheduler.hasWork())
        return false;
    for (const State::Worker& w : state.workers)
        if (!w.gone && w.busySince && !stalled(state, w, at))
            return false;
    return true;
}

void checkBounds(State& state, SteadyClock::time_point at)
{
    if (!state.boundReached
        && (state.entries >= state.options.bounds.entries || at - state.startedAt >= state.options.bounds.time))
        state.boundReached = true;
}

// The lock given up for a task's call and taken again however it ends.
class Unlocked {
public:
    explicit Unlocked(threads::Monitor& m)
        : m_(m)
    {
        m_.unlock();
    }
    ~Unlocked() { m_.lock(); }
    Unlocked(const Unlocked&) = delete;
    Unlocked& operator=(const Unlocked&) = delete;

private:
    threads::Monitor& m_;
};

void record(State& state, const Scheduler::FoundChange& change)
{
    if (change.found && state.firstSaveAfter < 0)
        state.firstSaveAfter =
            std::chrono::duration_cast<std::chrono::nanoseconds>(state.now() - state.startedAt).count();
    threads::Locked hold(state.foundLock);
    state.found.apply(change);
}

// One turn of a worker, with the lock held on entry and on leaving, even
// by an exception. False when the worker is to leave.
bool step(State& state, State::Worker& me)
{
    // After a stop the caller's clock is not asked again.
    if (state.over())
        return false;
    const auto at = state.now();
    checkBounds(state, at);
    if (state.over())
        return false;
    // A thread that came back from a long stall leaves when enough others
    // have taken over.
    if (active(state, at) > state.options.threads)
        return false;
    auto taken = state.scheduler.take();
    if (!taken) {
        if (nothingLeft(state, at)) {
            // Done, but for stalled calls: their threads carry on with
            // whatever they bring back, under the supervisor.
            state.finished = true;
            return false;
        }
        // Woken by new work; the timeout notices a call that stalls.
        state.monitor.waitFor(std::chrono::milliseconds(200));
        return true;
    }
    me.busySince = at;
    Scheduler::Outcome out;
    bool failed = false;
    {
        const Place* place = taken->task.source ? nullptr : &state.scheduler.place(taken->task.place);
        Unlocked open(state.monitor);
        try {
            if (taken->task.source) {
                RunningSource discovery(state, out);
                taken->task.source(discovery);
            } else {
                walk(state, taken->task, *place, out);
            }
        } catch (...) {
            // The task ends here (a record that would not parse, memory
            // that ran out); the search goes on without it.
            failed = true;
        }
    }
    me.busySince.reset();
    if (failed) {
        ++state.failures;
        state.scheduler.abandon(*taken);
        state.monitor.notifyAll();
        return true;
    }
    state.entries += out.entries;
    try {
        if (const auto change = state.scheduler.finish(*taken, out))
            record(state, *change);
    } catch (...) {
        ++state.failures;
        state.scheduler.abandon(*taken);
    }
    state.monitor.notifyAll();
    return true;
}

// A worker thread: takes a task, runs it without the lock, merges it.
void work(const std::shared_ptr<State>& shared, State::Worker* me)
{
    State& state = *shared;
    if (state.options.background)
        threads::enterBackground();
    threads::Locked hold(state.monitor);
    for (;;) {
        try {
            if (!step(state, *me))
                break;
        } catch (...) {
            // Out of memory under the lock: this thread leaves, and the
            // supervisor starts another while there is work.
            ++state.failures;
            break;
        }
    }
    me->gone = true;
    --state.running;
    state.monitor.notifyAll();
}

// With the lock held.
void spawn(const std::shared_ptr<State>& state)
{
    state->workers.emplace_back();
    State::Worker* me = &state->workers.back();
    ++state->running;
    bool ok = false;
    try {
        ok = threads::startDetached([state, me] { work(state, me); });
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        me->gone = true;
        --state->running;
    }
}

// Keeps enough workers: one stuck in a call is replaced, up to a limit.
// It stays while anything can still add work: a queued task, or a call in
// flight (a stalled one may come back with folders after the search was
// declared done).
void supervise(const std::shared_ptr<State>& shared)
{
    State& state = *shared;
    threads::Locked hold(state.monitor);
    while (!state.over()) {
        try {
            const auto at = state.now();
            checkBounds(state, at);
            const bool work = state.scheduler.hasWork();
            if (state.finished && !work && state.scheduler.inFlight() == 0)
                break;
            if ((work || !state.finished) && active(state, at) < state.options.threads
                && state.running < state.options.maxThreads)
                spawn(shared);
        } catch (...) {
            ++state.failures;
        }
        state.monitor.waitFor(std::chrono::milliseconds(100));
    }
    state.monitor.notifyAll();
}

}  // namespace

namespace pool {

void start(const std::shared_ptr<State>& state)
{
    for (int i = 0; i < state->options.threads; ++i)
        spawn(state);
    // Without the supervisor a stalled place keeps its thread; the others
    // still run.
    try {
        threads::startDetached([state] { supervise(state); });
    } catch (...) {
        ++state->failures;
    }
}

}  // namespace pool

}  // namespace hoardwright::savefinder
