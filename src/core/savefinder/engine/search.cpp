#include "core/savefinder/engine/search.h"

#include "core/savefinder/labels.h"
#include "core/savefinder/engine/pool.h"
#include "core/savefinder/engine/state.h"

#include <algorithm>
#include <map>
#include <new>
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

Search::Search(std::shared_ptr<Lister> lister, std::vector<SourceEntry> sources, Options options)
    : state_(std::make_shared<State>(std::move(lister), std::move(sources), std::move(options)))
{}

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
    // Stopped before it started: no thread, and no look at the clock.
    const auto at = state->now();
    if (!at)
        return;
    state->started = true;
    state->startedAt = *at;
    // Out of memory this early, the search finds nothing; the window goes on.
    try {
        for (SourceEntry& source : state->initialSources)
            state->scheduler.addSource(std::move(source));
        state->initialSources.clear();
        pool::start(state);
    } catch (const std::bad_alloc&) {
        ++state->failures;
    }
}

bool Lister::offLimits(const std::string&) const
{
    return false;
}

void Search::stop()
{
    // Without the lock: a search thread may hold it, preempted. Idle
    // threads are woken at once; a task under way sees the flag at its next
    // call into the lister (refused from now on) or look at
    // Discovery::stopping(), and a call already inside the caller's lister
    // or source runs to its end. Returns once no look at the caller's clock
    // is under way.
    state_->stop();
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

Snapshot Search::snapshot(std::size_t most) const
{
    State& state = *state_;
    Snapshot out;
    out.entriesRead = state.entries;
    out.boundReached = state.boundReached;
    out.finished = state.finished || state.boundReached || state.stopped;
    out.failures = state.failures;
    if (const std::int64_t first = state.firstSaveAfter; first >= 0)
        out.firstSaveAfter = std::chrono::nanoseconds(first);
    // The same game in two Proton prefixes gives the same label: number
    // the older ones.
    std::map<std::string, int> uses;
    const char separator = state.lister->separator();
    threads::Locked hold(state.foundLock);
    out.foldersFound = state.found.size();
    out.folders.reserve(std::min(most, state.found.size()));
    state.found.newest(most, [&](const Scheduler::FoundFolder& f) {
        std::string label = folderLabel(f.label, f.base, f.folder, separator);
        if (const int n = ++uses[label]; n > 1)
            label += " (" + std::to_string(n) + ")";
        out.folders.push_back({f.folder, std::move(label), f.newest});
    });
    return out;
}

}  // namespace hoardwright::savefinder
