/*
 * Maps each PatchError to a short fixed English phrase; the strings are literals, so a caller may
 * keep the pointer and must not free it.
 */
#include "savegame.h"

namespace hoardwright::savegame {

const char* errorName(PatchError error)
{
    // There is no default case, which lets compilers that check enum switches warn when a new
    // enumerator lacks a name here.
    switch (error) {
    case PatchError::None:
        return "none";
    case PatchError::EmptyPath:
        return "empty path";
    case PatchError::GameFile:
        return "game file";
    case PatchError::NotFound:
        return "not found";
    case PatchError::NotRegularFile:
        return "not a regular file";
    case PatchError::TooShort:
        return "too short";
    case PatchError::ReadOnly:
        return "read-only";
    case PatchError::AccessDenied:
        return "access denied";
    case PatchError::InUse:
        return "in use";
    case PatchError::FileChanged:
        return "file changed";
    case PatchError::OpenFailed:
        return "open failed";
    case PatchError::WriteFailed:
        return "write failed";
    case PatchError::SyncFailed:
        return "sync failed";
    case PatchError::CloseFailed:
        return "close failed";
    }
    // Reached only by a value that matches none of the cases, so the result is never null.
    return "unknown";
}

}  // namespace hoardwright::savegame
