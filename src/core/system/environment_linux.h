#pragma once

#include <string>

namespace hoardwright::system {

// The process's environment variable; empty when it is not set.
std::string environmentVariable(const char* name);

// The player's home: $HOME, or the password database's entry for this user
// when it is unset or empty; empty when neither names one.
std::string homeFolder();

}  // namespace hoardwright::system
