/*
 * Keeps two containers in step for each change: byId_ owns the folders, and order_ sorts them
 * through pointers into it.
 */
#include "core/savefinder/engine/newestfolders.h"

#include <utility>

namespace hoardwright::savefinder {

void NewestFolders::apply(Scheduler::FoundChange change)
{
    const auto it = byId_.find(change.id);
    if (it != byId_.end()) {
        // Erased from order_ first, because comparing keys reads the path that byId_ still holds.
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

}  // namespace hoardwright::savefinder
