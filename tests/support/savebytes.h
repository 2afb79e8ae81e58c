#pragma once

// Save-like files for the tests of either system: made, read back and
// compared byte by byte.

#include "core/savegame/savegame.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace hoardwright::testing {

// Every byte differs from its neighbours, so a byte written in the wrong
// place shows.
inline std::vector<std::uint8_t> patternBytes(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
    return bytes;
}

// The bytes a save must hold after its gold was set to the amount: the
// same bytes with the gold field's two replaced.
inline std::vector<std::uint8_t> withGold(std::vector<std::uint8_t> bytes, std::int32_t amount)
{
    const auto gold = savegame::encodeGold(amount);
    for (std::size_t i = 0; i < gold.size(); ++i)
        bytes[static_cast<std::size_t>(savegame::kGoldOffset) + i] = gold[i];
    return bytes;
}

// The gold a save's bytes hold.
inline int goldIn(const std::vector<std::uint8_t>& bytes)
{
    const auto at = static_cast<std::size_t>(savegame::kGoldOffset);
    return bytes[at] | (bytes[at + 1] << 8);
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

// Every file below a folder, to show that nothing was created.
inline std::vector<std::filesystem::path> listing(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        out.push_back(e.path());
    return out;
}

}  // namespace hoardwright::testing
