// A tiny program that ends as Hoardwright does, through system::exitProcess,
// built with AddressSanitizer: with "leak" it first loses an allocation.
// exit_leak_test runs it to show that the sanitizer's leak check still runs
// at such an exit (std::quick_exit alone skips it).

#include "core/system/exitprocess.h"

#include <cstdlib>
#include <cstring>

namespace {

// Not inlined, so that no register or live stack slot of main's still
// holds the lost pointer when the leak check looks.
[[gnu::noinline]] void loseAnAllocation()
{
    char* volatile lost = static_cast<char*>(std::malloc(4096));
    std::memset(lost, 1, 4096);
    lost = nullptr;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "leak") == 0)
        loseAnAllocation();
    hoardwright::system::exitProcess(3);
}
