#include "environment_windows.h"

#include <windows.h>

namespace hoardwright::system {

std::wstring environmentVariable(const wchar_t* name)
{
    std::wstring value(MAX_PATH, L'\0');
    // Another thread may lengthen the variable between the calls: asked
    // again with the size it then needs, a bounded number of times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (n == 0)
            return {};
        if (n < value.size()) {
            value.resize(n);
            return value;
        }
        value.resize(n);
    }
    return {};
}

}  // namespace hoardwright::system
