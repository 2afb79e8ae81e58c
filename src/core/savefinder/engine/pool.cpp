#include "core/savefinder/engine/pool.h"

#include "core/savefinder/engine/bounds.h"
#include "core/savefinder/engine/forwardinglister.h"
#include "core/savefinder/engine/progress.h"
#include "core/savefinder/engine/stalls.h"
#include "core/savefinder/engine/supervisor.h"
#include "core/savefinder/engine/walk.h"

#include <new>
#include <utility>

namespace hoardwright::savefinder::pool {

namespace {

using State = Search::State;

// The lister as a task sees it: each call that comes back counts as the
// task's progress, and a call made once the search is stopped does not
// reach the caller's lister (one that looked at the stop just before it,
// or is already under way, runs to its end).
class TaskLister final : public ForwardingLister {
public:
    TaskLister(State& state, State::Worker& me)
        : ForwardingLister(state.lister)
        , state_(state)
        , me_(me)
        , chunks_(me.visits)
    {}

    bool list(const std::string& folder, FolderId& id, std::vector<Entry>& entries) override
    {
        if (state_.stopped)
            return false;
        const bool listed = inner().list(folder, id, entries);
        visited();
        return listed;
    }
    std::optional<FileFacts> facts(const std::string& folder, const std::string& name) override
    {
        if (state_.stopped)
            return std::nullopt;
        auto found = inner().facts(folder, name);
        visited();
        return found;
    }
    std::optional<std::string> resolve(const std::string& path) override
    {
        if (state_.stopped)
            return std::nullopt;
        auto resolved = inner().resolve(path);
        visited();
        return resolved;
    }
    std::optional<RecordFile> readRecord(const std::string& path, std::uint64_t most) override
    {
        if (state_.stopped)
            return std::nullopt;
        auto file = inner().readRecord(path, most);
        visited();
        return file;
    }

    void visited() { me_.visits.fetch_add(1, std::memory_order_relaxed); }

private:
    State& state_;
    State::Worker& me_;
    // A long call of the lister's (a big folder read chunk by chunk) counts
    // each chunk as the task's progress.
    progress::Binding chunks_;
};

class RunningSource : public Discovery {
public:
    RunningSource(State& state, TaskLister& lister, Scheduler::Outcome& outcome)
        : state_(state)
        , lister_(lister)
        , outcome_(outcome)
    {}
    Lister& lister() override { return lister_; }
    void addPlace(Place place) override
    {
        outcome_.places.push_back(std::move(place));
        lister_.visited();
    }
    void addSource(SourceEntry source) override
    {
        outcome_.sources.push_back(std::move(source));
        lister_.visited();
    }
    bool claim(const std::string& key) override
    {
        lister_.visited();
        threads::Locked hold(state_.monitor);
        return state_.scheduler.claim(key);
    }
    bool stopping() const override
    {
        lister_.visited();
        return state_.over();
    }
    bool spend(std::size_t entries) override
    {
        lister_.visited();
        outcome_.spent += entries;
        return spendEntries(state_, entries);
    }

private:
    State& state_;
    TaskLister& lister_;
    Scheduler::Outcome& outcome_;
};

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
    if (change.found && state.firstSaveAfter < 0) {
        // Not once the search is stopped: the caller's clock is asked no more.
        if (const auto at = state.now())
            state.firstSaveAfter = std::chrono::duration_cast<std::chrono::nanoseconds>(*at - state.startedAt).count();
    }
    threads::Locked hold(state.foundLock);
    state.found.apply(change);
}

// One turn of a worker, with the lock held on entry and on leaving, even
// by an exception. False when the worker is to leave.
bool step(State& state, State::Worker& me)
{
    if (state.over())
        return false;
    // Nothing once the search is stopped: the caller's clock is asked no more.
    const auto at = state.now();
    if (!at)
        return false;
    checkBounds(state, *at);
    if (state.over())
        return false;
    // A thread that came back from a long stall leaves when enough others
    // have taken over.
    if (stalls::active(state, *at, me.share) > state.wanted(me.share))
        return false;
    auto taken = state.scheduler.take(me.share);
    if (!taken) {
        if (stalls::nothingLeft(state, *at)) {
            // Done, but for stalled calls: their threads carry on with
            // whatever they bring back, under the supervisor.
            state.finished = true;
            return false;
        }
        // Woken by new work; the timeout notices a call that stalls.
        state.monitor.waitFor(std::chrono::milliseconds(200));
        return true;
    }
    stalls::begin(me, *at);
    Scheduler::Outcome out;
    bool failed = false;
    {
        const Place* place = taken->task.source ? nullptr : &state.scheduler.place(taken->task.place);
        Unlocked open(state.monitor);
        TaskLister lister(state, me);
        try {
            // No source of the caller's is started once the search is seen
            // stopped (a stop that comes after this look finds the task's
            // calls into the lister refused, and its outcome is dropped).
            if (state.stopped) {
            } else if (taken->task.source) {
                RunningSource discovery(state, lister, out);
                taken->task.source(discovery);
            } else {
                walkFolder(lister, state.options, taken->task, *place, out);
            }
        } catch (...) {
            // The task ends here (a record that would not parse, memory
            // that ran out); the search goes on without it.
            failed = true;
        }
    }
    me.busySince.reset();
    if (state.stopped) {
        // What a call brings back after a stop is dropped.
        state.scheduler.abandon(*taken);
        state.monitor.notifyAll();
        return false;
    }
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
    state.monitor.notifyAll();
}

}  // namespace

void spawn(const std::shared_ptr<State>& state, Share share)
{
    state->workers.emplace_back();
    State::Worker* me = &state->workers.back();
    me->share = share;
    bool ok = false;
    try {
        ok = threads::startDetached([state, me] { work(state, me); });
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        me->gone = true;
    }
}

void start(const std::shared_ptr<State>& state)
{
    for (const Share share : {Share::places, Share::shapes})
        for (int i = 0; i < state->wanted(share); ++i)
            spawn(state, share);
    // Without the supervisor a stalled place keeps its thread; the others
    // still run.
    try {
        supervisor::start(state);
    } catch (...) {
        ++state->failures;
    }
}

}  // namespace hoardwright::savefinder::pool
