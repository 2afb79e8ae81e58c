#include "core/savefinder/engine/walk.h"

#include "core/savefinder/saverule.h"
#include "core/system/utf8.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace hoardwright::savefinder {

void walkFolder(Lister& lister, const Options& options, const Scheduler::Task& task, const Place& place,
                Scheduler::Outcome& out)
{
    std::vector<Entry> entries;
    if (!lister.list(task.folder, out.id, entries))
        return;
    out.listed = true;
    out.entries = entries.size();
    const bool top = task.depth == 0;
    for (const Entry& e : entries) {
        if (e.kind == EntryKind::folder) {
            if (task.depth >= options.bounds.depth)
                continue;
            // A prefix's own folders, wherever it lies, are never walked
            // into: a prefix is searched only where a source makes it a
            // place, without its drive_c/windows.
            if (isPrefixSystemFolder(e.name))
                continue;
            if (top && std::any_of(place.skipAtTop.begin(), place.skipAtTop.end(), [&](const std::string& s) {
                    return squeezed(s) == squeezed(e.name);
                }))
                continue;
            Scheduler::Task child;
            child.folder = lister.join(task.folder, e.name);
            child.place = task.place;
            child.depth = task.depth + 1;
            child.tier = looksLikeTheGame(e.name) ? 0 : task.tier == 0 ? 1 : 2;
            out.children.push_back(std::move(child));
        } else if (e.kind == EntryKind::file && (!top || place.savesAtTop) && isSaveName(e.name, options.patterns)) {
            const auto facts = lister.facts(task.folder, e.name);
            if (facts && isSave(e.name, *facts, options.patterns) && (!out.newest || facts->modified > *out.newest))
                out.newest = facts->modified;
        }
    }
    // A folder the dialogs cannot name (its path is not UTF-8) is no save
    // folder: opening it would land somewhere else.
    if (out.newest && !system::isUtf8(task.folder))
        out.newest.reset();
}

}  // namespace hoardwright::savefinder
