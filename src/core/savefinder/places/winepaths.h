#pragma once

#include <optional>
#include <string>
#include <string_view>

// The Linux side of a Windows program run under Wine or Proton: Wine maps
// the Linux root to drive Z:, so the Linux places are searched with Linux
// paths that are turned into Z: paths at each call. Plain text rules, built
// on both systems so that both run their tests.
namespace hoardwright::savefinder {

// The Linux home from Wine's WINEHOMEDIR, an NT path ("\??\Z:\root" for
// /root). Nothing when it is not on Z: (a home Wine could only reach
// through another drive is not searched).
std::optional<std::string> linuxHomeFromWineHomeDir(std::string_view wineHomeDir);

// "/root/.wine" as Wine's Windows programs name it: "Z:\root\.wine".
// Empty for a path that is not absolute, or that holds a backslash (a
// legal Linux name Windows would read as two).
std::string zDrivePath(std::string_view linuxPath);

// The other way: "Z:\root\.wine" is "/root/.wine". Nothing for a path on
// another drive.
std::optional<std::string> linuxPathFromZ(std::string_view windowsPath);

}  // namespace hoardwright::savefinder
