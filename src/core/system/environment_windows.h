#pragma once

#include <string>

namespace hoardwright::system {

// The process's environment variable, whole however long; empty when it is
// not set.
std::wstring environmentVariable(const wchar_t* name);

}  // namespace hoardwright::system
