/*
 * Flushes all open C output streams, then ends the process.
 */
#include "core/system/exitprocess.h"

#include <windows.h>

#include <cstdio>

namespace hoardwright::system {

void exitProcess(int code)
{
    std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(code));
}

}  // namespace hoardwright::system
