#pragma once

// Scratch folders and save-like files for the Windows tests, which run
// under Wine or Windows.

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace hoardwright::wintest {

// A fresh folder under the system's temporary folder, removed with
// everything in it when the test ends (read-only attributes included).
class ScratchDir {
public:
    ScratchDir()
    {
        wchar_t base[MAX_PATH + 1];
        if (!GetTempPathW(MAX_PATH + 1, base))
            throw std::runtime_error("no temporary folder");
        for (unsigned n = GetTickCount() ^ GetCurrentProcessId();; ++n) {
            path_ = std::filesystem::path(base) / (L"hoardwright-" + std::to_wstring(n));
            if (CreateDirectoryW(path_.c_str(), nullptr))
                return;
            if (GetLastError() != ERROR_ALREADY_EXISTS)
                throw std::runtime_error("cannot make a scratch folder");
        }
    }
    ~ScratchDir()
    {
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
            SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::wstring& name) const { return path_ / name; }

    // Every name below the folder, to show that nothing was created.
    std::vector<std::filesystem::path> listing() const
    {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(path_))
            out.push_back(e.path());
        return out;
    }

private:
    std::filesystem::path path_;
};

// Every byte differs from its neighbours, so a byte written in the wrong
// place shows.
inline std::vector<std::uint8_t> patternBytes(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
    return bytes;
}

inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> patched(std::vector<std::uint8_t> bytes, std::uint8_t low, std::uint8_t high)
{
    bytes[652] = low;
    bytes[653] = high;
    return bytes;
}

}  // namespace hoardwright::wintest
