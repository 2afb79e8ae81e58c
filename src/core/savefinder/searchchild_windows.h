#pragma once

#include <optional>

// The Windows program's entry point asks this first: under Wine the save
// search lists folders in processes of the program's own
// (places/lister_child_windows.h), started with one argument. Nothing of
// the search's engine here: the face's entry point includes it.
namespace hoardwright::savefinder {

// When the command line asks for a child lister, serves the parent on the
// standard input and output until the parent goes, and gives the exit
// code; nothing otherwise.
std::optional<int> serveIfChild(const wchar_t* commandLine);

}  // namespace hoardwright::savefinder
