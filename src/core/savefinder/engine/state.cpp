#include "core/savefinder/engine/state.h"

#include <utility>

namespace hoardwright::savefinder {

Search::State::State(std::shared_ptr<Lister> l, std::vector<SourceEntry> sources, Options o)
    : lister(std::move(l))
    , options(std::move(o))
    , initialSources(std::move(sources))
    , scheduler([lister = lister](const std::string& folder) { return lister->offLimits(folder); }, kPlacesPerLauncher,
                lister->separator())
{}

std::optional<SteadyClock::time_point> Search::State::now()
{
    // Counted before the flag is read, and stop() sets the flag before it
    // reads the count (both sequentially consistent): either this look
    // sees the stop, or stop() sees the look and waits for its end.
    ++clockLooks;
    struct Done {
        std::atomic<int>& looks;
        ~Done() { --looks; }
    } done {clockLooks};
    if (stopped)
        return std::nullopt;
    return options.now ? options.now() : SteadyClock::now();
}

void Search::State::stop()
{
    stopped = true;
    // A look is a read of a clock: short.
    while (clockLooks > 0)
        threads::yieldNow();
}

}  // namespace hoardwright::savefinder
