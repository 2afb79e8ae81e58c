#pragma once

#include <string>

// The system's own words for an error code, for the reason in brackets in
// the Fix command's sentences. One file per system: errortext_linux.cpp
// (errno) and errortext_windows.cpp (GetLastError's codes).
namespace hoardwright::system {

// The system's text for an error code, in UTF-8 and in English where the
// system has it (whatever the locale or the user's language), without a
// line end or a closing full stop. Empty for 0 and for a code the system has
// no text for. Safe to call from any thread.
std::string errorText(int code);

}  // namespace hoardwright::system
