#pragma once

// A scratch folder for save files, removed with everything in it when the
// test ends (read-only files and folders included), for the tests of either
// system.

#include "savebytes.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace hoardwright::testing {

class ScratchDir {
public:
    ScratchDir()
    {
#ifdef _WIN32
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
#else
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/hoardwright-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a scratch folder");
        path_ = pattern;
#endif
    }
    ~ScratchDir()
    {
        std::error_code ec;
#ifdef _WIN32
        for (const auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
            SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
#else
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
#endif
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const
    {
        return path_;
    }
    std::filesystem::path operator/(const std::filesystem::path& name) const
    {
        return path_ / name;
    }

    std::vector<std::filesystem::path> listing() const
    {
        return testing::listing(path_);
    }

private:
    std::filesystem::path path_;
};

}  // namespace hoardwright::testing
