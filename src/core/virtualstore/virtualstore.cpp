/*
 * Works out from path text and file times alone, without touching the disk, where Windows' copy of
 * a save lies and which of the two files to write. Paths are normalised before they are compared,
 * and virtualStorePath builds a copy's path only for what isProtected accepts. saveToWrite looks
 * at no path, just at the state of both files.
 */
#include "virtualstore.h"

namespace hoardwright::virtualstore {

namespace {

// Folds only a to z; other letters must match exactly.
wchar_t upper(wchar_t c)
{
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool hasDrive(std::wstring_view path)
{
    return path.size() >= 2 && path[1] == L':' && upper(path[0]) >= L'A' && upper(path[0]) <= L'Z';
}

// Whether the path is the folder or lies below it, letters of either case.
// Both are normalised.
bool inside(std::wstring_view path, std::wstring_view folder)
{
    if (folder.empty() || path.size() < folder.size())
        return false;
    for (std::size_t i = 0; i < folder.size(); ++i)
        if (upper(path[i]) != upper(folder[i]))
            return false;
    // The match must end at a part's end: "C:\Program Files (x86)" is not inside "C:\Program
    // Files". A folder that ends in its own separator, such as "C:\", has already matched it.
    return path.size() == folder.size() || path[folder.size()] == L'\\' || folder.back() == L'\\';
}

}  // namespace

std::wstring normalized(std::wstring_view path)
{
    std::wstring text(path);
    for (wchar_t& c : text)
        if (c == L'/')
            c = L'\\';
    // A UNC path keeps its prefix, since what is left without it, "UNC\server\share", would read
    // as a relative path.
    if (text.starts_with(L"\\\\?\\") && !text.starts_with(L"\\\\?\\UNC\\"))
        text.erase(0, 4);

    // The root ("C:\" or "\\server\share\") stays; the parts after it are
    // resolved.
    std::wstring root;
    std::size_t at = 0;
    if (hasDrive(text)) {
        root = text.substr(0, 2) + L'\\';
        at = 2;
    } else if (text.starts_with(L"\\\\")) {
        root = L"\\\\";
        at = 2;
    } else if (text.starts_with(L"\\")) {
        // Scanning still starts at 0: the leading separator yields an empty part, which is
        // skipped.
        root = L"\\";
    }
    std::vector<std::wstring> parts;
    while (at <= text.size()) {
        std::size_t end = text.find(L'\\', at);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring part = text.substr(at, end - at);
        if (part == L"..") {
            // With no part left to drop, ".." is ignored, so "C:\..\x" gives "C:\x".
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::wstring out = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += L'\\';
        out += parts[i];
    }
    if (root.empty() && out.empty())
        return {};
    return out;
}

bool isProtected(std::wstring_view path, const Folders& folders)
{
    const std::wstring file = normalized(path);
    // Relative paths and shares end here, so virtualStorePath can count on a two-character drive
    // to cut off.
    if (!hasDrive(file))
        return false;
    for (const std::wstring& folder : folders.protectedFolders) {
        const std::wstring root = normalized(folder);
        // A protected folder is a folder below a drive's root, never the
        // root itself; the folder itself is protected too (the save
        // finder looks for Windows' copy of a whole Program Files folder).
        if (hasDrive(root) && root.size() > 3 && inside(file, root))
            return true;
    }
    return false;
}

std::optional<std::wstring> virtualStorePath(std::wstring_view path, const Folders& folders)
{
    if (folders.localAppData.empty() || !isProtected(path, folders))
        return std::nullopt;
    const std::wstring file = normalized(path);
    std::wstring store = normalized(folders.localAppData);
    if (store.empty())
        return std::nullopt;
    if (store.back() != L'\\')
        store += L'\\';
    // "C:\Program Files\g\a.sav" loses "C:" and keeps the separator that follows, which joins it
    // to "VirtualStore".
    return store + L"VirtualStore" + file.substr(2);
}

SaveToWrite saveToWrite(bool virtualized, const SaveFile& chosen, const SaveFile& copy)
{
    if (virtualized)
        return copy.exists ? SaveToWrite::chosen : SaveToWrite::chosenWithoutVirtualization;
    // Tested before the chosen file, so that with neither file there the chosen path is the
    // answer.
    if (!copy.exists)
        return SaveToWrite::chosen;
    if (!chosen.exists)
        return SaveToWrite::copy;
    return copy.written > chosen.written ? SaveToWrite::copy : SaveToWrite::chosen;
}

std::wstring refusedHint(std::wstring_view copyPath)
{
    return L"Windows keeps the saves of a game installed there in its VirtualStore folder: the game's own save "
           L"may be "
           + std::wstring(copyPath) + L".";
}

}  // namespace hoardwright::virtualstore
