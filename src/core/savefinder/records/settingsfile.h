#pragma once

#include <string>

// Opening a launcher's settings file, each system's half: the only files
// the search reads.
namespace hoardwright::savefinder {

// A launcher's settings file, whole, when it is a plain file of at most
// kSettingsBytes (a link to one counts). Nothing else is ever opened: not
// a FIFO (opening one would release its writer), not a device, not a file
// of the kernel's (/proc, /sys, /dev, or their file systems mounted
// elsewhere), not a link to any of them. Empty otherwise.
std::string readSettingsFile(const std::string& path);

}  // namespace hoardwright::savefinder
