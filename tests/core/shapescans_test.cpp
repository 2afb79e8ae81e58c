// The shape scans of the player's own folders beside what a real home puts
// in their way: hung network mounts, folders of tens of thousands of
// pictures, prefix-shaped backups, a game folder of the player's own, and
// the folders holding their secrets. The home lives in memory, behind the
// engine's Lister, so that large folders cost nothing to make and a hung
// mount is a call that blocks until the test lets it go.

#include "core/savefinder/engine/search.h"
#include "core/savefinder/engine/threads.h"
#include "core/savefinder/places/linuxhome.h"
#include "core/savefinder/saverule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace hoardwright::savefinder {
namespace {

const std::string kHome = "/home/player";

// A short wait, with the core's own lock (the Windows build's standard
// library has no sleep of its own).
void pause(std::chrono::milliseconds time)
{
    threads::Monitor monitor;
    threads::Locked lock(monitor);
    monitor.waitFor(time);
}

// A home in memory. Folders are made with their parents; a folder may
// also hold many files made only as it is listed ("IMG_<n>.jpg"). Calls
// that reach a hung folder (or anything below it) block until release(),
// as on a hard-mounted share whose server is down. Every folder listed or
// looked into is kept.
class MemoryHome : public Lister {
public:
    void folder(const std::string& path)
    {
        threads::Locked lock(monitor_);
        addFolder(path);
    }
    void file(const std::string& path, FileFacts facts = {true, 16, {}, 0, 0})
    {
        threads::Locked lock(monitor_);
        const std::size_t cut = path.rfind('/');
        addFolder(path.substr(0, cut));
        addEntry(path.substr(0, cut), {path.substr(cut + 1), EntryKind::file});
        files_[path] = facts;
    }
    void save(const std::string& path) { file(path, {true, kMinimumSaveBytes, FileTime(std::chrono::hours(1)), 0, 0}); }
    void text(const std::string& path, std::string text)
    {
        file(path);
        threads::Locked lock(monitor_);
        texts_[path] = std::move(text);
    }
    // Files made only when the folder is listed.
    void manyFiles(const std::string& path, std::size_t count)
    {
        threads::Locked lock(monitor_);
        addFolder(path);
        folders_[path].manyFiles = count;
    }
    // A folder whose calls block (a mount point on a server that is down).
    void hung(const std::string& path)
    {
        threads::Locked lock(monitor_);
        addFolder(path);
        hung_.push_back(path);
    }
    // A Wine prefix as wineboot leaves it.
    void prefix(const std::string& path)
    {
        folder(path + "/drive_c/windows/system32");
        file(path + "/system.reg");
    }

    void release()
    {
        threads::Locked lock(monitor_);
        released_ = true;
        monitor_.notifyAll();
    }
    std::set<std::string> touched() const
    {
        threads::Locked lock(monitor_);
        return touched_;
    }

    bool list(const std::string& path, FolderId& id, std::vector<Entry>& entries) override
    {
        touch(path);
        threads::Locked lock(monitor_);
        const auto it = folders_.find(path);
        if (it == folders_.end())
            return false;
        id = {1, static_cast<std::uint64_t>(std::hash<std::string> {}(path))};
        entries = it->second.entries;
        entries.reserve(entries.size() + it->second.manyFiles);
        for (std::size_t n = 0; n < it->second.manyFiles; ++n)
            entries.push_back({"IMG_" + std::to_string(n) + ".jpg", EntryKind::file});
        return true;
    }
    std::optional<FileFacts> facts(const std::string& path, const std::string& name) override
    {
        touch(path);
        const std::string at = join(path, name);
        threads::Locked lock(monitor_);
        if (folders_.count(at) != 0)
            return FileFacts {};
        const auto it = files_.find(at);
        if (it == files_.end())
            return std::nullopt;
        return it->second;
    }
    std::optional<std::string> resolve(const std::string& path) override
    {
        hold(path);
        threads::Locked lock(monitor_);
        if (folders_.count(path) == 0)
            return std::nullopt;
        return path;
    }
    std::optional<RecordFile> readRecord(const std::string& path, std::uint64_t most) override
    {
        hold(path);
        threads::Locked lock(monitor_);
        const auto it = texts_.find(path);
        if (it == texts_.end() || it->second.size() > most)
            return std::nullopt;
        return RecordFile {it->second, 1, 1};
    }

private:
    struct Folder {
        std::vector<Entry> entries;
        std::size_t manyFiles = 0;
    };

    void addEntry(const std::string& path, Entry entry)
    {
        auto& entries = folders_[path].entries;
        if (std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == entry.name; }))
            entries.push_back(std::move(entry));
    }
    void addFolder(const std::string& path)
    {
        folders_.try_emplace(path);
        const std::size_t cut = path.rfind('/');
        if (cut == 0 || cut == std::string::npos)
            return;
        addFolder(path.substr(0, cut));
        addEntry(path.substr(0, cut), {path.substr(cut + 1), EntryKind::folder});
    }
    void touch(const std::string& path)
    {
        hold(path);
        threads::Locked lock(monitor_);
        touched_.insert(path);
    }
    void hold(const std::string& path)
    {
        threads::Locked lock(monitor_);
        for (const std::string& h : hung_)
            if (path == h || path.rfind(h + "/", 0) == 0) {
                while (!released_)
                    monitor_.waitFor(std::chrono::milliseconds(100));
                return;
            }
    }

    // The core's own lock, which the Windows build has where the standard
    // library's is missing.
    mutable threads::Monitor monitor_;
    bool released_ = false;
    std::map<std::string, Folder> folders_;
    std::map<std::string, FileFacts> files_;
    std::map<std::string, std::string> texts_;
    std::vector<std::string> hung_;
    std::set<std::string> touched_;
};

struct ShareCase {
    const char* name;
    std::function<void(MemoryHome&)> build;
    // The one save folder, below the home.
    std::string newest;
    int runs = 20;
    // Folders below the home never listed nor looked into, nor anything
    // below them.
    std::vector<std::string> neverTouched = {};
};

void PrintTo(const ShareCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kGogSaves = "drive_c/GOG Games/Dark Omen/SAVEGAME";

// A Bottles bottle with the save two levels down under names unlike the
// game's.
void bottleSave(MemoryHome& h)
{
    h.prefix(kHome + "/.local/share/bottles/bottles/B");
    h.save(kHome + "/.local/share/bottles/bottles/B/drive_c/Program Files/Publisher/Saves/DARKOMEN.SAV");
}

// The player's folders (user-dirs.dirs) on a mount whose server is down.
std::function<void(MemoryHome&)> hungUserFolders(int count)
{
    return [count](MemoryHome& h) {
        std::string dirs;
        for (int n = 0; n < count; ++n) {
            const std::string folder = "/mnt/nas/folder" + std::to_string(n);
            dirs += "XDG_MOUNT" + std::string(1, static_cast<char>('A' + n)) + "_DIR=\"" + folder + "\"\n";
            h.hung(folder);
        }
        h.text(kHome + "/.config/user-dirs.dirs", dirs);
        bottleSave(h);
    };
}

// A prefix the player made by hand at the home's top, and beside it a
// hundred prefix-shaped backups, half in Downloads and half in Documents.
std::function<void(MemoryHome&)> decoys(const std::string& name)
{
    return [name](MemoryHome& h) {
        for (int n = 0; n < 100; ++n) {
            char number[16];
            std::snprintf(number, sizeof number, "%03d", n);
            h.prefix(kHome + (n % 2 ? "/Downloads/" : "/Documents/") + name + number);
        }
        h.prefix(kHome + "/omen32");
        h.save(kHome + "/omen32/" + kGogSaves + "/DARKOMEN.SAV");
    };
}

const ShareCase kCases[] = {
    // ~/nas hangs before ~/omen32 by name.
    {"HungMountBesideAHandMadePrefix",
     [](MemoryHome& h) {
         h.hung(kHome + "/nas");
         h.prefix(kHome + "/omen32");
         h.save(kHome + "/omen32/" + kGogSaves + "/DARKOMEN.SAV");
     },
     "omen32/" + kGogSaves},
    {"8HungUserFoldersAndABottle", hungUserFolders(8),
     ".local/share/bottles/bottles/B/drive_c/Program Files/Publisher/Saves"},
    {"10HungUserFoldersAndABottle", hungUserFolders(10),
     ".local/share/bottles/bottles/B/drive_c/Program Files/Publisher/Saves"},
    {"12HungUserFoldersAndABottle", hungUserFolders(12),
     ".local/share/bottles/bottles/B/drive_c/Program Files/Publisher/Saves"},
    {"16HungUserFoldersAndABottle", hungUserFolders(16),
     ".local/share/bottles/bottles/B/drive_c/Program Files/Publisher/Saves"},
    // Ten years of pictures and more in the player's folders: more entries
    // than the search's bound, beside a Steam game of thousands of folders.
    {"PhotoLibraryBesideADeepSteamSave",
     [](MemoryHome& h) {
         h.text(
             kHome + "/.config/user-dirs.dirs",
             "XDG_PICTURES_DIR=\"$HOME/Pictures\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
         for (int year = 2014; year < 2024; ++year)
             h.manyFiles(kHome + "/Pictures/" + std::to_string(year), 80'000);
         h.manyFiles(kHome + "/Music", 80'000);
         h.manyFiles(kHome + "/Videos", 80'000);
         const std::string game = kHome + "/.local/share/Steam/steamapps/common/Big Game";
         for (int n = 0; n < 5000; ++n)
             h.folder(game + "/data/d" + std::to_string(n));
         h.save(game + "/zz/user/profiles/SAVEGAME/DARKOMEN.SAV");
     },
     ".local/share/Steam/steamapps/common/Big Game/zz/user/profiles/SAVEGAME", 3},
    {"HundredPlainDecoyPrefixes", decoys("backup "), "omen32/" + kGogSaves},
    {"HundredDecoyPrefixesNamedLikeTheGame", decoys("Dark Omen backup "), "omen32/" + kGogSaves},
    // Unpacked by the player in a folder of their own.
    {"GameFolderInAFolderOfThePlayers",
     [](MemoryHome& h) {
         h.file(kHome + "/MyGames/Dark Omen/DARKOMEN.EXE");
         h.save(kHome + "/MyGames/Dark Omen/SAVEGAME/DARKOMEN.SAV");
     },
     "MyGames/Dark Omen/SAVEGAME"},
    {"SecretsNeverListed",
     [](MemoryHome& h) {
         for (const char* secret : {".ssh", ".gnupg", ".password-store", ".pki", "Private", ".local/share/keyrings"})
             h.file(kHome + "/" + secret + "/drive_c/key");
         h.prefix(kHome + "/omen32");
         h.save(kHome + "/omen32/" + kGogSaves + "/DARKOMEN.SAV");
     },
     "omen32/" + kGogSaves,
     20,
     {".ssh", ".gnupg", ".password-store", ".pki", "Private", ".local/share/keyrings"}},
};

class ShapeScansBesideTheHome : public ::testing::TestWithParam<ShareCase> {};

// The newest save is found within 2 s of the search's own clock, on every
// run, and the player's secrets are never listed.
TEST_P(ShapeScansBesideTheHome, NewestSaveFoundWithinTwoSeconds)
{
    const ShareCase& c = GetParam();
    for (int run = 0; run < c.runs; ++run) {
        SCOPED_TRACE(run);
        auto home = std::make_shared<MemoryHome>();
        home->folder(kHome);
        c.build(*home);
        Options options;
        options.patterns = savePatterns();
        options.background = false;
        Search search(home, linuxSources({kHome, {}, {}, {}}), options);
        search.start();
        // Until the save is shown or the search is done, generously.
        Snapshot found;
        for (const auto until = SteadyClock::now() + std::chrono::seconds(30); SteadyClock::now() < until;) {
            found = search.snapshot();
            if (!found.folders.empty() || found.finished)
                break;
            pause(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(found.folders.size(), 1u) << "finished: " << found.finished;
        EXPECT_EQ(found.folders.front().folder, kHome + "/" + c.newest);
        ASSERT_TRUE(found.firstSaveAfter);
        EXPECT_LE(*found.firstSaveAfter, std::chrono::seconds(2));
        // Whatever the scans still had to read, before what they read is
        // looked at.
        if (!c.neverTouched.empty()) {
            EXPECT_TRUE(search.waitUntilFinished(std::chrono::seconds(30)));
        }
        search.stop();
        home->release();
        for (const std::string& path : home->touched())
            for (const std::string& secret : c.neverTouched)
                EXPECT_FALSE(path == kHome + "/" + secret || path.rfind(kHome + "/" + secret + "/", 0) == 0) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Homes, ShapeScansBesideTheHome, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hoardwright::savefinder
