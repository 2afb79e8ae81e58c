#pragma once

#include "core/savefinder/engine/search.h"

#include <cstdint>
#include <optional>
#include <string>

// Opening a launcher's settings file, each system's half: the only files
// the search reads.
namespace hoardwright::savefinder {

// A launcher's record file, whole, when it is a plain file of at most most
// bytes (a link to one counts): each system's lister reads with it.
// Nothing else is ever opened: not a FIFO (opening one would release its
// writer, or wait for one), not a device, not a file of the kernel's (on
// Linux /proc, /sys, /dev, or their file systems mounted elsewhere; under
// Wine the same through drive Z:), not a link to any of them.
std::optional<RecordFile> loadRecordFile(const std::string& path, std::uint64_t most);

}  // namespace hoardwright::savefinder
