#pragma once

#include "core/savefinder/engine/scheduler.h"
#include "core/savefinder/engine/search.h"

// The folder policy: what one folder of a place gives the search, with no
// thread and no lock, so that tests can step it with the scheduler.
namespace hoardwright::savefinder {

// Lists the task's folder and fills out: the folder's identity and entry
// count, the subfolders to walk next (links never; a prefix's drive_c and
// dosdevices never; the place's skipAtTop at its top; nothing
// below options.bounds.depth), each with its tier (named like the game
// first), and the newest save lying in it (none in a folder whose path is
// not UTF-8, which the dialogs cannot open).
void walkFolder(Lister& lister, const Options& options, const Scheduler::Task& task, const Place& place,
                Scheduler::Outcome& out);

}  // namespace hoardwright::savefinder
