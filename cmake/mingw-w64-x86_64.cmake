# A 64-bit build of the Windows program (g++-mingw-w64-x86-64-win32,
# binutils-mingw-w64-x86-64). The program ships 32-bit
# (mingw-w64-i686.cmake); this build runs the same tests where 32-bit Wine
# cannot run.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(HOARDWRIGHT_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
