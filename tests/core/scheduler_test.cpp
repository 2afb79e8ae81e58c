// The search's scheduler stepped by hand, with no thread: whose turn it
// is, what is refused, what a finished task leaves behind, and the walk of
// each folder that feeds it.

#include "core/savefinder/engine/scheduler.h"
#include "core/savefinder/engine/walk.h"
#include "core/savefinder/places/placeshapes.h"
#include "core/savefinder/saverule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace hoardwright::savefinder {
namespace {

Place place(std::string folder, std::string label = "Wine", int rank = 0, std::string key = {})
{
    return {folder, folder, std::move(label), {}, true, rank, std::move(key)};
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
    EXPECT_EQ(change->found->label, "Steam");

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
    EXPECT_EQ(change->found->label, "Wine") << "the lower rank names the folder";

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
        many.push_back(place("/libs/" + std::to_string(n), n % 2 ? "Steam" : "Steam (Proton)", 0, "steam"));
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
                return f == "/" || f == "/proc" || f.rfind("/proc/", 0) == 0 || f.rfind("/sys", 0) == 0 || f == "/dev";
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

// A turn is charged by the entries its folder listed: the group that has
// listed the fewest goes next, a group that starts late starts level with
// the others, and a group a task makes starts where its maker stands.
// Each kind of work is taken apart from the other.
TEST(Scheduler, TurnsChargedByEntriesListed)
{
    struct Step {
        std::string group;  // a place of one folder "/<group>/<n>", added before the draining
        std::size_t entries;
    };
    struct Case {
        const char* name;
        std::vector<Step> places;
        // Entries each folder taken lists, by folder; 0 when not named.
        std::map<std::string, std::size_t> listed;
        // A group made by the first task taken, with its folders.
        std::vector<std::string> madeByTheFirst;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"a group of large folders waits while one of small ones catches up",
         {{"big", 0}, {"big", 0}, {"small", 0}, {"small", 0}, {"small", 0}},
         {{"/big/0", 1000}, {"/small/0", 10}, {"/small/1", 10}, {"/small/2", 10}},
         {},
         {"/big/0", "/small/0", "/small/1", "/small/2", "/big/1"}},
        {"equal listings take turns",
         {{"a", 0}, {"a", 0}, {"b", 0}, {"b", 0}},
         {{"/a/0", 5}, {"/b/0", 5}, {"/a/1", 5}, {"/b/1", 5}},
         {},
         {"/a/0", "/b/0", "/a/1", "/b/1"}},
        {"the groups a task makes start where their maker stands",
         {{"root", 0}, {"walk", 0}, {"walk", 0}, {"walk", 0}},
         {{"/root/0", 100}, {"/walk/0", 10}, {"/walk/1", 10}, {"/walk/2", 10}},
         {"/branch/0", "/branch/1"},
         {"/root/0", "/walk/0", "/walk/1", "/walk/2", "/branch/0", "/branch/1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler s;
        std::map<std::string, int> count;
        for (const Step& step : c.places)
            ASSERT_TRUE(s.addPlace(place("/" + step.group + "/" + std::to_string(count[step.group]++)),
                                   s.groupFor(step.group)));
        std::vector<std::string> order;
        bool first = true;
        while (auto taken = s.take()) {
            order.push_back(taken->task.folder);
            Scheduler::Outcome out;
            const auto listed = c.listed.find(taken->task.folder);
            out.entries = listed == c.listed.end() ? 0 : listed->second;
            if (first)
                for (const std::string& folder : c.madeByTheFirst)
                    out.sources.push_back({"branch " + folder, [folder](Discovery& d) { d.addPlace(place(folder)); }});
            first = false;
            if (taken->task.source) {
                // The branch's source stands for its folder.
                order.pop_back();
                struct Adds : Discovery {
                    Scheduler::Outcome* out;
                    Lister& lister() override { std::abort(); }
                    void addPlace(Place p) override { out->places.push_back(std::move(p)); }
                    void addSource(SourceEntry) override {}
                    bool claim(const std::string&) override { return true; }
                    bool stopping() const override { return false; }
                    bool spend(std::size_t) override { return true; }
                } adds;
                adds.out = &out;
                taken->task.source(adds);
            }
            s.finish(*taken, out);
        }
        EXPECT_EQ(order, c.order);
    }
}

TEST(Scheduler, EachKindOfWorkTakenApart)
{
    Scheduler s;
    s.addSource({"scan", [](Discovery&) {}, 0, Share::shapes});
    s.addPlace(place("/a/1"), s.groupFor("a"));
    EXPECT_TRUE(s.hasWork(Share::shapes));
    EXPECT_TRUE(s.hasWork(Share::places));
    const auto place = s.take(Share::places);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->task.folder, "/a/1");
    EXPECT_FALSE(s.take(Share::places));
    EXPECT_FALSE(s.hasWork(Share::places));
    const auto scan = s.take(Share::shapes);
    ASSERT_TRUE(scan);
    EXPECT_TRUE(scan->task.source);
    EXPECT_FALSE(s.hasWork());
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

// A home in memory: folders and their entries, and the files' facts.
class MemoryLister : public Lister {
public:
    std::map<std::string, std::vector<Entry>> folders;
    std::map<std::string, FileFacts> files;

    bool list(const std::string& folder, FolderId& id, std::vector<Entry>& entries) override
    {
        const auto it = folders.find(folder);
        if (it == folders.end())
            return false;
        id = {1, static_cast<std::uint64_t>(std::distance(folders.begin(), it)) + 1};
        entries = it->second;
        return true;
    }
    std::optional<FileFacts> facts(const std::string& folder, const std::string& name) override
    {
        const auto it = files.find(join(folder, name));
        if (it == files.end())
            return std::nullopt;
        return it->second;
    }
    std::optional<std::string> resolve(const std::string& path) override { return path; }
    std::optional<RecordFile> readRecord(const std::string&, std::uint64_t) override { return std::nullopt; }
};

Entry folder(std::string name)
{
    return {std::move(name), EntryKind::folder};
}

Entry file(std::string name)
{
    return {std::move(name), EntryKind::file};
}

// Each folder's walk, stepped with the scheduler as a search thread steps
// them: which folders are walked, in which order, and which are found to
// hold saves.
TEST(Walk, FolderPolicySteppedByHand)
{
    const FileFacts save {true, kMinimumSaveBytes, FileTime(std::chrono::seconds(5))};
    struct Case {
        const char* name;
        std::map<std::string, std::vector<Entry>> folders;
        std::map<std::string, FileFacts> files;
        Place place;
        int depth;
        std::vector<std::string> walked;
        std::vector<std::string> found;
    };
    Place prefix {"/p", "/p", "Wine", {"windows"}, false, 0};
    const Case cases[] = {
        {"folders named like the game first; links and a prefix's drive_c never",
         {{"/p", {folder("a"), folder("Dark Omen"), folder("drive_c"), {"link", EntryKind::other}}},
          {"/p/a", {folder("b")}},
          {"/p/a/b", {}},
          {"/p/Dark Omen", {folder("SAVEGAME")}},
          {"/p/Dark Omen/SAVEGAME", {file("DARKOMEN.SAV")}},
          {"/p/drive_c", {file("DARKOMEN.SAV")}},
          {"/p/link", {file("DARKOMEN.SAV")}}},
         {{"/p/Dark Omen/SAVEGAME/DARKOMEN.SAV", save},
          {"/p/drive_c/DARKOMEN.SAV", save},
          {"/p/link/DARKOMEN.SAV", save}},
         {"/p", "/p", "Wine", {}, true, 0},
         7,
         {"/p", "/p/Dark Omen", "/p/Dark Omen/SAVEGAME", "/p/a", "/p/a/b"},
         {"/p/Dark Omen/SAVEGAME"}},
        {"a prefix's dosdevices never; a folder only named like its drive_c is walked",
         {{"/p", {folder("dosdevices"), folder("Drive C")}},
          {"/p/dosdevices", {folder("z:")}},
          {"/p/dosdevices/z:", {file("DARKOMEN.SAV")}},
          {"/p/Drive C", {file("DARKOMEN.SAV")}}},
         {{"/p/dosdevices/z:/DARKOMEN.SAV", save}, {"/p/Drive C/DARKOMEN.SAV", save}},
         {"/p", "/p", "Wine", {}, true, 0},
         7,
         {"/p", "/p/Drive C"},
         {"/p/Drive C"}},
        {"the place's top: its skipped names never entered, its own saves not counted when so asked",
         {{"/p", {folder("Windows"), folder("x"), file("DARKOMEN.SAV")}},
          {"/p/Windows", {file("DARKOMEN.SAV")}},
          {"/p/x", {file("darkomen.001")}}},
         {{"/p/DARKOMEN.SAV", save}, {"/p/Windows/DARKOMEN.SAV", save}, {"/p/x/darkomen.001", save}},
         prefix,
         7,
         {"/p", "/p/x"},
         {"/p/x"}},
        {"nothing below the depth bound",
         {{"/p", {folder("a")}}, {"/p/a", {folder("b")}}, {"/p/a/b", {file("DARKOMEN.SAV")}}},
         {{"/p/a/b/DARKOMEN.SAV", save}},
         {"/p", "/p", "Wine", {}, true, 0},
         1,
         {"/p", "/p/a"},
         {}},
        {"no save: too short, another name, the game's own program, a folder the dialogs cannot name",
         {{"/p", {file("DARKOMEN.SAV"), file("save.001"), file("DARKOMEN.EXE"), folder("\xff")}},
          {"/p/\xff", {file("DARKOMEN.SAV")}}},
         {{"/p/DARKOMEN.SAV", {true, kMinimumSaveBytes - 1, FileTime(std::chrono::seconds(5))}},
          {"/p/save.001", save},
          {"/p/DARKOMEN.EXE", save},
          {"/p/\xff/DARKOMEN.SAV", save}},
         {"/p", "/p", "Wine", {}, true, 0},
         7,
         {"/p", "/p/\xff"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryLister lister;
        lister.folders = c.folders;
        lister.files = c.files;
        Options options;
        options.patterns = savePatterns();
        options.bounds.depth = c.depth;
        Scheduler s;
        ASSERT_TRUE(s.addPlace(c.place, s.groupFor("g")));
        std::vector<std::string> walked;
        std::vector<std::string> found;
        while (auto taken = s.take()) {
            walked.push_back(taken->task.folder);
            Scheduler::Outcome out;
            walkFolder(lister, options, taken->task, s.place(taken->task.place), out);
            EXPECT_TRUE(out.listed);
            EXPECT_EQ(out.entries, lister.folders.at(taken->task.folder).size());
            if (const auto change = s.finish(*taken, out); change && change->found)
                found.push_back(change->found->folder);
        }
        EXPECT_EQ(walked, c.walked);
        EXPECT_EQ(found, c.found);
    }
}

// The search's loop stepped by hand, as a search thread runs it: the next
// task, a source run with this Discovery or a folder walked, every entry
// read counted against one bound, the outcome merged. Ends when no task is
// left or the bound is reached. A task of the stalled group is taken and
// never comes back, as one whose share stopped answering.
class HandSearch : public Discovery {
public:
    HandSearch(MemoryLister& lister, std::size_t bound)
        : lister_(lister)
        , bound_(bound)
    {}

    Lister& lister() override { return lister_; }
    void addPlace(Place place) override { out_->places.push_back(std::move(place)); }
    void addSource(SourceEntry source) override { out_->sources.push_back(std::move(source)); }
    bool claim(const std::string& key) override { return scheduler.claim(key); }
    bool stopping() const override { return entries >= bound_; }
    bool spend(std::size_t n) override
    {
        entries += n;
        out_->spent += n;
        return !stopping();
    }

    void run(const Options& options)
    {
        while (!stopping()) {
            const auto taken = scheduler.take();
            if (!taken)
                return;
            if (taken->group == stalledGroup)
                continue;
            Scheduler::Outcome out;
            out_ = &out;
            if (taken->task.source) {
                taken->task.source(*this);
            } else {
                walked.push_back(taken->task.folder);
                walkFolder(lister_, options, taken->task, scheduler.place(taken->task.place), out);
            }
            entries += out.entries;
            if (const auto change = scheduler.finish(*taken, out); change && change->found)
                found.insert(change->found->folder);
        }
    }

    Scheduler scheduler;
    std::optional<std::size_t> stalledGroup;
    std::size_t entries = 0;
    std::vector<std::string> walked;
    std::set<std::string> found;

private:
    MemoryLister& lister_;
    std::size_t bound_;
    Scheduler::Outcome* out_ = nullptr;
};

// A prefix's walk beside the shape scans of a home, whose top (or
// Downloads) holds very many folders: the scans' listings are counted
// against the search's bound and end there, while the walk, in turn with
// them, still reaches the save; a folder named like the game is scanned
// before the others; a scan that stalls holds up only its own group.
TEST(ShapeScans, CountedAgainstTheBoundBesideTheWalk)
{
    const FileFacts save {true, kMinimumSaveBytes, FileTime(std::chrono::seconds(5))};
    struct Case {
        const char* name;
        int manyFolders;       // empty folders below the scanned folder
        bool gameInDownloads;  // "/h/Downloads/Dark Omen" holds the program and a save
        bool homeScanStalls;   // the home's scan never comes back from its first folder
        std::size_t bound;
        std::set<std::string> found;
        bool boundReached;
    };
    const std::string wineSaves = "/h/.wine/drive_c/GOG Games/Dark Omen/SAVEGAME";
    const std::string lateSaves = "/h/zz-prefix/drive_c/SAVEGAME";
    const std::string gameFolder = "/h/Downloads/Dark Omen";
    // With 3,000 folders the two scans read about 18,000 entries in all, the
    // first listings of the home and of Downloads about 12,000 of them.
    const Case cases[] = {
        {"a few folders: the scans read them all, the prefix last by name found",
         20,
         false,
         false,
         10'000,
         {wineSaves, lateSaves},
         false},
        {"very many folders: the scans end at the bound, the walk still finds the save",
         3000,
         false,
         false,
         14'000,
         {wineSaves},
         true},
        {"very many folders and a game folder among them: scanned and walked first",
         3000,
         true,
         false,
         14'000,
         {wineSaves, gameFolder},
         true},
        {"the home's scan stalled: the walk and the other scan go on",
         3000,
         true,
         true,
         14'000,
         {wineSaves, gameFolder},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryLister lister;
        auto& home = lister.folders["/h"];
        auto& downloads = lister.folders["/h/Downloads"];
        home = {folder(".wine"), folder("Downloads"), folder("zz-prefix")};
        for (int n = 0; n < c.manyFolders; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "d%05d", n);
            home.push_back(folder(name));
            downloads.push_back(folder(name));
            lister.folders[std::string("/h/") + name] = {};
            lister.folders[std::string("/h/Downloads/") + name] = {};
        }
        lister.folders["/h/.wine"] = {folder("drive_c"), folder("dosdevices"), file("system.reg")};
        lister.folders["/h/.wine/drive_c"] = {folder("GOG Games"), folder("windows")};
        lister.folders["/h/.wine/drive_c/GOG Games"] = {folder("Dark Omen")};
        lister.folders["/h/.wine/drive_c/GOG Games/Dark Omen"] = {folder("SAVEGAME")};
        lister.folders[wineSaves] = {file("DARKOMEN.SAV")};
        lister.files[wineSaves + "/DARKOMEN.SAV"] = save;
        lister.folders["/h/zz-prefix"] = {folder("drive_c"), file("system.reg")};
        lister.folders["/h/zz-prefix/drive_c"] = {folder("SAVEGAME")};
        lister.folders[lateSaves] = {file("DARKOMEN.SAV")};
        lister.files[lateSaves + "/DARKOMEN.SAV"] = save;
        if (c.gameInDownloads) {
            downloads.push_back(folder("Dark Omen"));
            lister.folders[gameFolder] = {file("DARKOMEN.EXE"), file("darkomen.001")};
            lister.files[gameFolder + "/darkomen.001"] = save;
        }

        HandSearch search(lister, c.bound);
        Options options;
        options.patterns = savePatterns();
        Scheduler& s = search.scheduler;
        ASSERT_TRUE(
            s.addPlace({"/h/.wine/drive_c", "/h/.wine/drive_c", "Wine", {"windows"}, false, 0}, s.groupFor("wine")));
        auto scan = std::make_shared<ShapeScan>("/h", true);
        scan->knownPrefix("/h/.wine");
        s.addSource(ShapeScan::source(scan, {"/h", "Home", 1, true, false}));
        if (c.homeScanStalls)
            search.stalledGroup = s.groupFor("shapes /h");
        s.addSource(ShapeScan::source(scan, {"/h/Downloads", "Downloads", 3, false, true}));
        search.run(options);

        EXPECT_EQ(search.found, c.found);
        EXPECT_EQ(search.entries >= c.bound, c.boundReached) << search.entries << " entries";
        // At most one listing over the bound: the scans stop at it.
        EXPECT_LT(search.entries, c.bound + c.manyFolders + 10) << search.entries << " entries";
        if (c.gameInDownloads) {
            // Found by its shape and walked before the prefix's next
            // folder that is not named like the game.
            const auto at = [&](const std::string& f) {
                return std::find(search.walked.begin(), search.walked.end(), f) - search.walked.begin();
            };
            EXPECT_LT(at(gameFolder), at("/h/.wine/drive_c/GOG Games"));
        }
    }
}

}  // namespace
}  // namespace hoardwright::savefinder
