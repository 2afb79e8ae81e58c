#pragma once

#include "core/savefinder/engine/search.h"

#include <memory>

// How the search reaches Linux folders. Only the Linux program uses it.
namespace hoardwright::savefinder {

// Folders read with open(O_NOFOLLOW) and getdents64, files looked at with
// fstatat, launcher settings read without blocking on a pipe.
std::shared_ptr<Lister> posixLister();

}  // namespace hoardwright::savefinder
