# What both Windows toolchain files share; each sets HOARDWRIGHT_MINGW_PREFIX
# and CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)

# The win32 thread model: the save search's threads are Windows' own
# (CreateThread), so the program links no POSIX-threads runtime
# (winpthread), whose imports (SuspendThread, GetThreadContext,
# OpenProcess ...) look like an injector's to a virus scanner. GoogleTest builds on it too (tests/win32/gtest_notification.h).
set(CMAKE_C_COMPILER ${HOARDWRIGHT_MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${HOARDWRIGHT_MINGW_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER ${HOARDWRIGHT_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${HOARDWRIGHT_MINGW_PREFIX}-objdump CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${HOARDWRIGHT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: the compiler's own runtime (libstdc++, libgcc) is
# linked in, so nothing but Windows' system DLLs is needed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
