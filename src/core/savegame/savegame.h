#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace hoardwright::savegame {

// Where a DarkOmen save keeps the player's gold: an unsigned 16-bit
// little-endian number. These two numbers are the only knowledge of the
// save format in the whole program.
inline constexpr std::int64_t kGoldOffset = 652;
inline constexpr std::size_t kGoldWidth = 2;

// Why a patch did not happen. Every kind but None means the patch reports
// failure; the kinds before WriteFailed are found before any byte is written,
// so the file is exactly as it was.
enum class PatchError {
    None,
    EmptyPath,       // no file chosen
    GameFile,        // one of the game's own files (its program ...), not a save
    NotFound,        // nothing at the path (or a dangling link)
    NotRegularFile,  // a folder, pipe, device or socket
    TooShort,        // shorter than the gold field's offset: not a save
    ReadOnly,        // no write permission bit, or a read-only file system
    AccessDenied,    // the system refused write access (owner, immutable flag)
    InUse,           // another program has the file open
    FileChanged,     // the file at the path was replaced while we opened it
    OpenFailed,      // any other refusal to open
    WriteFailed,     // the two bytes could not be written (disk full, I/O error)
    SyncFailed,      // the bytes did not reach the disk
    CloseFailed,     // closing reported an error
};

struct PatchResult {
    PatchError error = PatchError::None;
    // The system's own code for the failing call, 0 when none: errno on
    // Linux, GetLastError() on Windows.
    int sysError = 0;

    bool ok() const { return error == PatchError::None; }
    explicit operator bool() const { return ok(); }
};

// The two bytes stored for an amount: its low 16 bits, low byte first.
constexpr std::array<std::uint8_t, kGoldWidth> encodeGold(std::int32_t amount)
{
    const auto bits = static_cast<std::uint32_t>(amount);
    return {static_cast<std::uint8_t>(bits & 0xFFu), static_cast<std::uint8_t>((bits >> 8) & 0xFFu)};
}

// Writes the amount into the save's gold field in place. Never creates,
// truncates or grows a file beyond the field, never reads it, and reports
// success only when both bytes were written and reached the disk. One of
// the game's own files (savename.h) is refused by its name before anything
// is looked at: at byte 652 of DARKOMEN.EXE lies its section table. The path
// is in the system's file name encoding on Linux and UTF-8 on Windows.
PatchResult patchGold(const std::string& path, std::int32_t amount);

#ifdef _WIN32
// The same with the UTF-16 path Windows' own calls take, so that a save in a
// folder whose name is outside the ANSI code page can be fixed.
PatchResult patchGold(const std::wstring& path, std::int32_t amount);
#endif

// A short English name of the error kind, for logs and test output.
const char* errorName(PatchError error);

}  // namespace hoardwright::savegame
