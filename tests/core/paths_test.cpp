// Paths on each system's terms, in both builds: joining a name to a
// folder (one separator between them, whatever the folder ends in), a
// path's parts, and the Linux folders no search enters.

#include "core/system/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace hoardwright::system {
namespace {

// One join and its exact result, shared by the Linux and the Windows suite; the suite decides
// which function gets it. The children in the rows are all relative, with no separator in front.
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

// Slashes at the folder's end count as one, so "/home/p", "/home/p/" and "/home/p//" all give
// "/home/p/Games". An empty folder is joined as if it were the root: both give "/home" for "home",
// an absolute path. Slashes inside the child stay as they are.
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

// Either slash at the folder's end serves as the separator, so "Z:/home/" and "p" give "Z:/home/p"
// with no backslash added. An empty folder gives the child alone, "Omen", where the Linux join
// puts a slash in front.
INSTANTIATE_TEST_SUITE_P(Folders, JoinWindowsPath,
                         ::testing::Values(JoinCase {"plain", "C:\\Games", "Omen", "C:\\Games\\Omen"},
                                           JoinCase {"drive_root", "C:\\", "Omen", "C:\\Omen"},
                                           JoinCase {"forward_slash_end", "Z:/home/", "p", "Z:/home/p"},
                                           JoinCase {"empty_folder", "", "Omen", "Omen"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SystemPathCase {
    const char* name;
    const char* path;
    bool system;
};

class LinuxSystemPath : public ::testing::TestWithParam<SystemPathCase> {};

TEST_P(LinuxSystemPath, IsTheRootOrTheKernelsFolders)
{
    EXPECT_EQ(isLinuxSystemPath(GetParam().path), GetParam().system);
}

// The match is on the path's whole first part, not its leading characters: "/proc/1/root" lies
// below "/proc", but "/procedures" only begins alike and "/home/proc" has the name further down,
// so both are false. A trailing slash or a doubled root changes nothing. An empty path counts as a
// system path too, so a caller holding no path gets true.
INSTANTIATE_TEST_SUITE_P(Table, LinuxSystemPath,
                         ::testing::Values(SystemPathCase {"Root", "/", true}, SystemPathCase {"RootTwice", "//", true},
                                           SystemPathCase {"Empty", "", true}, SystemPathCase {"Proc", "/proc", true},
                                           SystemPathCase {"ProcBelow", "/proc/1/root", true},
                                           SystemPathCase {"SysTrailing", "/sys/", true},
                                           SystemPathCase {"SysFile", "/sys/devices/system/cpu/online", true},
                                           SystemPathCase {"Dev", "/dev", true},
                                           SystemPathCase {"DevBelow", "/dev/shm/x.json", true},
                                           SystemPathCase {"Procedures", "/procedures", false},
                                           SystemPathCase {"Devices", "/devices/x", false},
                                           SystemPathCase {"ProcNotAtTheTop", "/home/proc", false},
                                           SystemPathCase {"Home", "/home/deck", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// One path with both its parts, checked together so that the two functions agree on where it is
// cut.
struct PartsCase {
    const char* name;
    const char* path;
    // Chooses the rules as well as the character. With '/' a backslash is part of a name; with '\'
    // a forward slash separates too, and drives and shares are roots.
    char separator;
    // A root is its own parent; a lone relative name has an empty one.
    const char* parent;
    // Empty for a root, which has no name below it to give.
    const char* last;
};

class PathParts : public ::testing::TestWithParam<PartsCase> {};

TEST_P(PathParts, SplitsAtTheLastSeparator)
{
    const PartsCase& c = GetParam();
    EXPECT_EQ(parentOf(c.path, c.separator), c.parent);
    EXPECT_EQ(lastPart(c.path, c.separator), c.last);
    // The wide paths of the Windows program split alike.
    const std::wstring wide(c.path, c.path + std::char_traits<char>::length(c.path));
    // Copies character by character with no decoding, which is enough because the rows hold only
    // ASCII.
    const auto narrow = [](const std::wstring& w) { return std::string(w.begin(), w.end()); };
    // The row keeps its separator as a char, so it is widened to the path's own character type.
    EXPECT_EQ(narrow(parentOf(wide, static_cast<wchar_t>(c.separator))), c.parent);
    EXPECT_EQ(narrow(lastPart(wide, static_cast<wchar_t>(c.separator))), c.last);
}

// Trailing and repeated slashes do not count as parts: "/home/p/Games//" still ends in "Games"
// below "/home/p". The parent of "/" is "/" and that of an empty path is empty, so a walk upwards
// must stop once the parent equals the path; waiting for an empty parent would never end on an
// absolute one.
INSTANTIATE_TEST_SUITE_P(Linux, PathParts,
                         ::testing::Values(PartsCase {"plain", "/home/p/Games", '/', "/home/p", "Games"},
                                           PartsCase {"trailing_slashes", "/home/p/Games//", '/', "/home/p", "Games"},
                                           PartsCase {"repeated_slashes", "/home/p//Games", '/', "/home/p", "Games"},
                                           PartsCase {"below_the_root", "/home", '/', "/", "home"},
                                           PartsCase {"root", "/", '/', "/", ""},
                                           PartsCase {"root_twice", "//", '/', "/", ""},
                                           // A Linux name may hold a backslash: it is no separator.
                                           PartsCase {"backslash_in_a_name", "/g/Dark\\Omen", '/', "/g", "Dark\\Omen"},
                                           PartsCase {"lone_name", "Games", '/', "", "Games"},
                                           PartsCase {"relative", "Games/Omen", '/', "Games", "Omen"},
                                           PartsCase {"empty", "", '/', "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A root keeps its separator when it is the parent: "C:\Games" gives "C:\", and "Omen" on a share
// gives "\\nas\games\" with the slash at its end. Server and share name together form that root,
// so "\\nas\games" has no last part and is its own parent, returned with no separator added.
// "D:Games" is relative to the drive, so its parent is "D:" and not the drive's root.
INSTANTIATE_TEST_SUITE_P(
    Windows, PathParts,
    ::testing::Values(PartsCase {"plain", "C:\\Games\\Dark Omen", '\\', "C:\\Games", "Dark Omen"},
                      PartsCase {"trailing_separator", "C:\\Games\\Dark Omen\\", '\\', "C:\\Games", "Dark Omen"},
                      PartsCase {"forward_slashes", "C:/Games/Dark Omen", '\\', "C:/Games", "Dark Omen"},
                      PartsCase {"mixed", "C:\\Games/Dark Omen", '\\', "C:\\Games", "Dark Omen"},
                      PartsCase {"below_a_drive", "C:\\Games", '\\', "C:\\", "Games"},
                      PartsCase {"drive_root", "C:\\", '\\', "C:\\", ""},
                      PartsCase {"drive_root_twice", "C:\\\\", '\\', "C:\\", ""},
                      PartsCase {"drive_alone", "D:", '\\', "D:", ""},
                      PartsCase {"drive_relative", "D:Games", '\\', "D:", "Games"},
                      PartsCase {"share", "\\\\nas\\games\\Omen", '\\', "\\\\nas\\games\\", "Omen"},
                      PartsCase {"share_alone", "\\\\nas\\games", '\\', "\\\\nas\\games", ""},
                      PartsCase {"share_root", "\\\\nas\\games\\", '\\', "\\\\nas\\games\\", ""},
                      PartsCase {"root_of_the_drive", "\\Games", '\\', "\\", "Games"},
                      PartsCase {"linux_path_on_z", "/home/deck", '\\', "/home", "deck"},
                      PartsCase {"lone_name", "Games", '\\', "", "Games"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hoardwright::system
