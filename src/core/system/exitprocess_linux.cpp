#include "core/system/exitprocess.h"

#include <cstdio>
#include <cstdlib>

// quick_exit skips the sanitizer's own check at exit: ask for it here.
#if defined(__SANITIZE_ADDRESS__)
#define HOARDWRIGHT_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define HOARDWRIGHT_LEAK_CHECK 1
#endif
#endif

#ifdef HOARDWRIGHT_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace hoardwright::system {

void exitProcess(int code)
{
    std::fflush(nullptr);
#ifdef HOARDWRIGHT_LEAK_CHECK
    // Ends the process with the sanitizer's exit code when it finds a leak.
    __lsan_do_leak_check();
#endif
    std::quick_exit(code);
}

}  // namespace hoardwright::system
