// Joining a name to a folder, on each system's paths: one separator
// between them, whatever the folder ends in.

#include "core/system/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace hoardwright::system {
namespace {

struct JoinCase {
    const char* name;
    const char* folder;
    const char* child;
    const char* expected;
};

class JoinLinuxPath : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinLinuxPath, PutsOneSlashBetween)
{
    EXPECT_EQ(joinLinuxPath(GetParam().folder, GetParam().child), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Folders, JoinLinuxPath,
                         ::testing::Values(JoinCase {"plain", "/home/p", "Games", "/home/p/Games"},
                                           JoinCase {"trailing_slash", "/home/p/", "Games", "/home/p/Games"},
                                           JoinCase {"trailing_slashes", "/home/p//", "Games", "/home/p/Games"},
                                           JoinCase {"root", "/", "home", "/home"},
                                           JoinCase {"empty_folder", "", "home", "/home"},
                                           JoinCase {"relative_child_kept", "/g", "drive_c/x.exe", "/g/drive_c/x.exe"}),
                         [](const auto& info) { return std::string(info.param.name); });

class JoinWindowsPath : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinWindowsPath, PutsOneSeparatorBetween)
{
    EXPECT_EQ(joinPath(std::string(GetParam().folder), std::string(GetParam().child)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Folders, JoinWindowsPath,
                         ::testing::Values(JoinCase {"plain", "C:\\Games", "Omen", "C:\\Games\\Omen"},
                                           JoinCase {"drive_root", "C:\\", "Omen", "C:\\Omen"},
                                           JoinCase {"forward_slash_end", "Z:/home/", "p", "Z:/home/p"},
                                           JoinCase {"empty_folder", "", "Omen", "Omen"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hoardwright::system
