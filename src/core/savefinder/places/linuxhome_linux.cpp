/*
 * Joins the Linux sources to the POSIX lister, and offers a blocking search for callers that want
 * the finished result.
 */
#include "core/savefinder/places/linuxhome.h"

#include "core/savefinder/places/lister_linux.h"

#include <chrono>
#include <limits>

// The Linux home searched by the Linux program, through its own lister.
namespace hoardwright::savefinder {

std::unique_ptr<Search> linuxSearch(const Environment& env, Options options)
{
    return std::make_unique<Search>(posixLister(), linuxSources(env), std::move(options));
}

Snapshot findSaveFolders(const Environment& env, Options options)
{
    // Taken before the options are moved into the search: with a bound of 20 s, the wait is at
    // most 25 s.
    const auto limit = options.bounds.time + std::chrono::seconds(5);
    auto search = linuxSearch(env, std::move(options));
    search->start();
    search->waitUntilFinished(std::chrono::duration_cast<std::chrono::milliseconds>(limit));
    return search->snapshot(std::numeric_limits<std::size_t>::max());
}

}  // namespace hoardwright::savefinder
