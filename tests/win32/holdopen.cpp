// Holds a file open the way the game or a backup tool would, until its
// standard input ends: the test for "in use" needs a second Windows process,
// because Wine enforces sharing modes only between its own processes.
//   holdopen read|peek|write PATH
// read:  reading, sharing it with readers only (writers are kept out);
// peek:  reading, sharing it with everyone (only an opener that shares
//        nothing is kept out);
// write: writing, sharing it with everyone.
// Prints "holding" once the file is open.

#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: holdopen read|peek|write PATH\n");
        return 2;
    }
    const std::wstring mode = argv[1];
    const DWORD everyone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE file = CreateFileW(argv[2], mode == L"write" ? GENERIC_WRITE : GENERIC_READ,
                                    mode == L"read" ? FILE_SHARE_READ : everyone, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "holdopen: cannot open the file (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("holding\n");
    std::fflush(stdout);
    char buffer[64];
    DWORD got = 0;
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0) {}
    CloseHandle(file);
    return 0;
}
