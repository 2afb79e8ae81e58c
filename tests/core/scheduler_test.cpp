// The search's scheduler stepped by hand, with no thread: whose turn it
// is, what is refused, and what a finished task leaves behind.

#include "core/savefinder/engine/scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hoardwright::savefinder {
namespace {

Place place(std::string folder, std::string launcher = "Wine", int rank = 0)
{
    return {folder, folder, std::move(launcher), {}, true, rank};
}

// Takes every task there is, finishing each with nothing learned, and
// gives the folders walked in order.
std::vector<std::string> drain(Scheduler& s)
{
    std::vector<std::string> order;
    while (auto taken = s.take()) {
        order.push_back(taken->task.folder);
        Scheduler::Outcome nothing;
        s.finish(*taken, nothing);
    }
    return order;
}

// Groups take turns; a group's next folder named like the game goes
// before any other's; one group never has two tasks out.
TEST(Scheduler, GroupsTakeTurnsGameFoldersFirst)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> places;  // group, folder
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"one group, in the order added", {{"a", "/a/1"}, {"a", "/a/2"}, {"a", "/a/3"}}, {"/a/1", "/a/2", "/a/3"}},
        {"two groups take turns",
         {{"a", "/a/1"}, {"a", "/a/2"}, {"b", "/b/1"}, {"b", "/b/2"}},
         {"/a/1", "/b/1", "/a/2", "/b/2"}},
        {"a folder named like the game first, whatever its group",
         {{"a", "/a/1"}, {"a", "/a/2"}, {"b", "/b/1"}, {"b", "/b/Dark Omen"}},
         {"/b/Dark Omen", "/a/1", "/b/1", "/a/2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler s;
        for (const auto& [group, folder] : c.places)
            ASSERT_TRUE(s.addPlace(place(folder), s.groupFor(group)));
        EXPECT_EQ(drain(s), c.order);
        EXPECT_EQ(s.inFlight(), 0u);
        EXPECT_FALSE(s.hasWork());
    }
}

TEST(Scheduler, ABusyGroupWaitsForItsTaskToFinish)
{
    Scheduler s;
    s.addPlace(place("/a/1"), s.groupFor("a"));
    s.addPlace(place("/a/2"), s.groupFor("a"));
    s.addPlace(place("/b/1"), s.groupFor("b"));
    const auto first = s.take();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->task.folder, "/a/1");
    // "a" is out (a stalled share): only "b" can go.
    const auto second = s.take();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->task.folder, "/b/1");
    EXPECT_FALSE(s.take());
    EXPECT_FALSE(s.hasWork());
    EXPECT_EQ(s.inFlight(), 2u);
    // A failed task frees its group as a finished one does.
    s.abandon(*first);
    EXPECT_TRUE(s.hasWork());
    const auto third = s.take();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->task.folder, "/a/2");
}

// A finished walk queues its sub-folders in its own group, once per
// folder however many places reach it; the folder that holds saves is
// reported once, by the place that names it best (the lower rank).
TEST(Scheduler, AFolderIsWalkedOnceAndNamedByTheBestPlace)
{
    Scheduler s;
    s.addPlace(place("/home/p/link", "Steam", 1), s.groupFor("steam"));
    s.addPlace(place("/home/p/.wine", "Wine", 0), s.groupFor("wine"));
    const FolderId same {1, 42};

    auto steam = s.take();
    ASSERT_TRUE(steam);
    Scheduler::Outcome out;
    out.listed = true;
    out.id = same;
    out.newest = FileTime(std::chrono::seconds(5));
    Scheduler::Task child;
    child.folder = "/home/p/link/sub";
    child.place = steam->task.place;
    child.depth = 1;
    out.children.push_back(child);
    auto change = s.finish(*steam, out);
    ASSERT_TRUE(change && change->found);
    EXPECT_EQ(change->found->launcher, "Steam");

    auto wine = s.take();
    ASSERT_TRUE(wine);
    EXPECT_EQ(wine->task.folder, "/home/p/.wine");
    Scheduler::Outcome again;
    again.listed = true;
    again.id = same;
    again.newest = FileTime(std::chrono::seconds(5));
    again.children.push_back(child);
    change = s.finish(*wine, again);
    ASSERT_TRUE(change && change->found);
    EXPECT_EQ(change->found->launcher, "Wine") << "the lower rank names the folder";

    // The better place took the folder over, so its sub-folder is queued
    // again: once per name, as each walk of it lists the same folder.
    EXPECT_EQ(drain(s), (std::vector<std::string> {"/home/p/link/sub", "/home/p/link/sub"}));
}

TEST(Scheduler, PlacesRefused)
{
    struct Case {
        const char* name;
        std::vector<Place> places;
        std::size_t accepted;
    };
    std::vector<Place> many;
    for (int n = 0; n < 10; ++n)
        many.push_back(place("/libs/" + std::to_string(n), n % 2 ? "Steam" : "Steam (Proton)"));
    many.push_back(place("/wine", "Wine"));
    const Case cases[] = {
        {"the same place twice", {place("/a"), place("/a"), place("/a", "Steam")}, 2},
        {"off limits", {place("/"), place("/proc"), place("/sys/kernel"), place("/dev"), place("/procedures")}, 1},
        {"past the launcher's share (Steam and Steam (Proton) together)", many, 5},
        {"no folder", {place("")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler s(
            [](const std::string& f) {
                return f == "/" || f == "/proc" || f.rfind("/proc/", 0) == 0 || f.rfind("/sys", 0) == 0
                       || f == "/dev";
            },
            4);
        std::size_t accepted = 0;
        for (const Place& p : c.places)
            accepted += s.addPlace(p, s.groupFor("g")) ? 1 : 0;
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(s.places(), c.accepted);
        EXPECT_EQ(s.refusedPlaces(), c.places.size() - c.accepted);
    }
}

// Tens of thousands of groups (one per library a settings file names):
// each take looks at the ready groups, not at all of them, and every group
// still gets its turn.
TEST(Scheduler, ManyGroupsEachGetATurn)
{
    Scheduler s({}, 100'000);
    for (int n = 0; n < 40'000; ++n)
        s.addPlace(place("/l/" + std::to_string(n)), s.groupFor("library " + std::to_string(n)));
    EXPECT_EQ(s.groups(), 40'000u);
    const auto order = drain(s);
    ASSERT_EQ(order.size(), 40'000u);
    EXPECT_EQ(order.front(), "/l/0");
    EXPECT_EQ(order.back(), "/l/39999");
}

// Sources run in their group's turn, before folders that are not named
// like the game.
TEST(Scheduler, SourcesGoFirst)
{
    Scheduler s;
    s.addPlace(place("/a/1"), s.groupFor("a"));
    int ran = 0;
    s.addSource({"b", [&ran](Discovery&) { ++ran; }});
    const auto taken = s.take();
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->task.source);
    Scheduler::Outcome out;
    out.places.push_back(place("/b/1"));
    s.finish(*taken, out);
    EXPECT_EQ(drain(s), (std::vector<std::string> {"/a/1", "/b/1"}));
}

}  // namespace
}  // namespace hoardwright::savefinder
