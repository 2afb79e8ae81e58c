#pragma once

// How both programs end once their window is gone. A save search thread
// may still be inside a call (in a record reader whose library keeps
// static objects), so the process ends without destroying static objects
// under it; what was written is flushed first. A build with
// AddressSanitizer or LeakSanitizer runs its leak check here, as it would
// have on a return from main.
namespace hoardwright::system {

[[noreturn]] void exitProcess(int code);

}  // namespace hoardwright::system
