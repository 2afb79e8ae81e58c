// The Linux home's folders as its places take them from the environment,
// and the "~" the launchers' settings write. Run by both builds: the
// Windows program searches the Linux home under Wine.

#include "core/savefinder/places/homepaths.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace hoardwright::savefinder {
namespace {

// The launcher records' tests define another HomeCase in the same outer namespace; the unnamed
// namespace keeps the two types apart if both are linked into one program.
struct HomeCase {
    const char* name;
    Environment env;
    std::optional<Home> home;  // nothing: no home to search
};

// Without this, GoogleTest would fall back to dumping the struct's bytes in a failure message.
void PrintTo(const HomeCase& c, std::ostream* out)
{
    *out << c.name;
}

class HomeFromEnvironment : public ::testing::TestWithParam<HomeCase> {};

TEST_P(HomeFromEnvironment, GivesTheFoldersTheSourcesLookIn)
{
    const std::optional<Home> got = homeOf(GetParam().env);
    // Must be an ASSERT: it ends the test when only one side has a home, so the comparisons below
    // never dereference an empty expected value.
    ASSERT_EQ(got.has_value(), GetParam().home.has_value());
    if (!got)
        return;
    // Compared field by field, so that a failure names the folder that differs.
    EXPECT_EQ(got->home, GetParam().home->home);
    EXPECT_EQ(got->winePrefix, GetParam().home->winePrefix);
    EXPECT_EQ(got->dataHome, GetParam().home->dataHome);
    EXPECT_EQ(got->configHome, GetParam().home->configHome);
}

// Each environment row lists the home, the Wine prefix, the data folder and the configuration
// folder, in that order. An empty or relative XDG value falls back to a folder below the home.
// Trimming must leave the root itself: "/" stays "/", and its data folder is "/.local/share" with
// one slash. Without an absolute home there is no result, even when both XDG folders are absolute.
INSTANTIATE_TEST_SUITE_P(
    Table, HomeFromEnvironment,
    ::testing::Values(HomeCase {"XdgUnset",
                                {"/home/deck", "", "", ""},
                                Home {"/home/deck", "", "/home/deck/.local/share", "/home/deck/.config"}},
                      HomeCase {"XdgSet",
                                {"/home/deck", "/home/deck/omen", "/data/share", "/data/config"},
                                Home {"/home/deck", "/home/deck/omen", "/data/share", "/data/config"}},
                      // The XDG base directory rules: a relative value is ignored.
                      HomeCase {"XdgRelativeIgnored",
                                {"/home/deck", "", "share", "config"},
                                Home {"/home/deck", "", "/home/deck/.local/share", "/home/deck/.config"}},
                      HomeCase {"TrailingSeparatorsTrimmed",
                                {"/home/deck//", "", "", ""},
                                Home {"/home/deck", "", "/home/deck/.local/share", "/home/deck/.config"}},
                      HomeCase {"TheRoot", {"/", "", "", ""}, Home {"/", "", "/.local/share", "/.config"}},
                      // A prefix is taken as the environment names it; the wine source
                      // checks it is absolute.
                      HomeCase {"RelativePrefixKept",
                                {"/root", "omen", "", ""},
                                Home {"/root", "omen", "/root/.local/share", "/root/.config"}},
                      HomeCase {"RelativeHome", {"home/deck", "", "", ""}, std::nullopt},
                      HomeCase {"NoHome", {"", "", "/data/share", "/data/config"}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExpandCase {
    const char* name;
    std::string path;
    std::string expanded;
};

void PrintTo(const ExpandCase& c, std::ostream* out)
{
    *out << c.name;
}

// Kept apart from the environment cases because expansion starts from a finished Home and needs no
// variables.
class TildeExpansion : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(TildeExpansion, OnlyThePlayersOwnTilde)
{
    // Only the home folder is filled in; the expected texts depend on nothing else.
    Home h;
    h.home = "/home/deck";
    EXPECT_EQ(h.expand(GetParam().path), GetParam().expanded);
}

// A tilde is replaced only as the whole path or right before a slash at the start:
// "~/Games/Heroic" becomes "/home/deck/Games/Heroic". "~deck/Games" stays as written, even though
// the home folder here ends in "deck". A relative path is not joined to the home either.
INSTANTIATE_TEST_SUITE_P(Table, TildeExpansion,
                         ::testing::Values(ExpandCase {"TildeAlone", "~", "/home/deck"},
                                           ExpandCase {"BelowTilde", "~/Games/Heroic", "/home/deck/Games/Heroic"},
                                           ExpandCase {"AnotherUsersHomeUntouched", "~deck/Games", "~deck/Games"},
                                           ExpandCase {"TildeInsideUntouched", "/mnt/~/Games", "/mnt/~/Games"},
                                           ExpandCase {"Absolute", "/mnt/games", "/mnt/games"},
                                           ExpandCase {"Relative", "Games", "Games"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hoardwright::savefinder
