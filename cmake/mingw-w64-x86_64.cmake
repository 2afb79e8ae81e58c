# Cross-building the Windows program on Debian with its MinGW-w64 packages
# (g++-mingw-w64-x86-64, binutils-mingw-w64-x86-64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HOARDWRIGHT_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX-threads flavour: its libstdc++ has std::mutex, which GoogleTest
# needs; the program itself starts no thread.
set(CMAKE_C_COMPILER ${HOARDWRIGHT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HOARDWRIGHT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${HOARDWRIGHT_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${HOARDWRIGHT_MINGW_PREFIX}-objdump CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${HOARDWRIGHT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: the compiler's own runtime (libstdc++, libgcc,
# winpthread) is linked in, so nothing but Windows' system DLLs is needed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
