# The Windows program as shipped: 32-bit x86, cross-built on Debian with its
# MinGW-w64 packages (g++-mingw-w64-i686-win32, binutils-mingw-w64-i686).
# 32-bit because Windows treats a 32-bit program without an execution level
# as it treats the game: it sees and writes the game's VirtualStore copies.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(HOARDWRIGHT_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
