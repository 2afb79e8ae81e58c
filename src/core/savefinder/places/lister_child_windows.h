#pragma once

#include "core/savefinder/engine/search.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

// The Windows program's search under Wine touches no disk in the program's
// own process: its lister asks processes of the program's own (the same
// .exe, started with kChildSwitch) to list, look and read for it, over a
// pipe each. Wine lists a folder under one lock of the process and looks at
// every entry while it holds it: a search thread caught in a network mount
// that never answers would hold the lock for good, and the Open dialog,
// which lists folders too, would wait on it with the window. A child caught
// so holds its own process only: its call is given up after kChildAnswer,
// the child ended, and the search goes on with the next. No windows.h here:
// both programs' code may include this header.
namespace hoardwright::savefinder {

// What a child serves: the Windows folders as they are, or the Linux home's
// paths through drive Z: (winehome_windows.h).
enum class ChildListing { windows, zDrive };

// How long a call waits for its child's answer before the child is ended
// and the call fails as an unreadable folder does (a listing is then tried
// again a first letter at a time). A cold disk lists most folders within
// it, and one that it does not is read again by parts; a stalled share
// answers none of them.
inline constexpr std::chrono::milliseconds kChildAnswer {3'000};
// Children at work at once, and started in all by one lister: each stalled
// call leaves one behind for a while (a process caught in the kernel ends
// only when its mount answers), so their number is bounded, and past it a
// call fails at once.
inline constexpr std::size_t kChildrenAtOnce = 16;
inline constexpr std::size_t kChildrenInAll = 64;

// The argument that makes the program a child lister:
// "hoardwright.exe --search-child=z" or "=windows".
inline constexpr const wchar_t* kChildSwitch = L"--search-child=";

// A lister whose every call that reaches the disk runs in a child; joining
// paths, the separator and what is off limits are answered here, as the
// listing's own lister answers them.
std::shared_ptr<Lister> childLister(ChildListing listing, std::chrono::milliseconds answerWithin = kChildAnswer);

}  // namespace hoardwright::savefinder
