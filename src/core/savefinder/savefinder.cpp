#include "savefinder.h"

#include "configfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace hoardwright::savefinder {

namespace {

using TimePoint = std::chrono::system_clock::time_point;

// A launcher file larger than this is not one of the small files meant.
constexpr off_t kConfigBytes = 1 << 20;
// Within one large folder the clock is looked at every so many entries.
constexpr std::size_t kEntriesPerClockLook = 256;

enum class Kind { folder, file, other };

bool matchesCaseBlind(const char* pattern, const char* name)
{
    return ::fnmatch(pattern, name, FNM_CASEFOLD) == 0;
}

bool matchesAnyName(const char* name, const std::vector<std::string>& patterns)
{
    return std::any_of(patterns.begin(), patterns.end(),
                       [name](const std::string& p) { return matchesCaseBlind(p.c_str(), name); });
}

TimePoint timeOf(const struct timespec& ts)
{
    return TimePoint(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)));
}

std::string join(const std::string& dir, std::string_view name)
{
    std::string out = dir;
    if (out.empty() || out.back() != '/')
        out += '/';
    out += name;
    return out;
}

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

// A named place as it really is: links resolved, and only when it is a folder.
std::optional<std::string> resolve(const std::string& path)
{
    if (!isAbsolute(path))
        return std::nullopt;
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer))
        return std::nullopt;
    struct stat st {};
    if (::stat(buffer, &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return std::string(buffer);
}

bool isRealFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder to search, the folder its labels start below, and the place's name.
struct Root {
    std::string dir;
    std::string base;
    std::string place;
};

class Search {
public:
    Search(const Environment& env, const std::vector<std::string>& patterns, const Budget& budget)
        : env_(env)
        , patterns_(patterns)
        , budget_(budget)
        , home_(env.home.string())
        , dataHome_(isAbsolute(env.xdgDataHome) ? env.xdgDataHome : join(home_, ".local/share"))
        , configHome_(isAbsolute(env.xdgConfigHome) ? env.xdgConfigHome : join(home_, ".config"))
    {
    }

    Found run()
    {
        deadline_ = now() + budget_.time;
        if (isAbsolute(home_)) {
            addWine();
            addSteam();
            addLutris();
            addHeroic();
            addBottles();
        }
        walk();
        return result();
    }

private:
    Budget::Clock::time_point now() const { return budget_.now ? budget_.now() : Budget::Clock::now(); }

    bool outOfBudget()
    {
        if (!spent_ && now() >= deadline_)
            spent_ = true;
        return spent_;
    }

    bool takeEntry()
    {
        if (entries_ >= budget_.entries) {
            spent_ = true;
            return false;
        }
        ++entries_;
        return !(entries_ % kEntriesPerClockLook == 0 && outOfBudget());
    }

    // Calls each(name, kind, folder descriptor) for every entry of the folder.
    // A link is never taken for a folder. Only a named place's own path may
    // be a link (followLink), never an entry found by listing.
    //
    // The listing is read with getdents64 straight into one buffer: opendir
    // would add two system calls per folder, and folders are many and small.
    template <class Each>
    void list(const std::string& dir, bool followLink, Each&& each)
    {
        if (outOfBudget())
            return;
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW);
        const int fd = ::open(dir.c_str(), flags);
        if (fd < 0)
            return;  // unreadable or gone: skipped without a word
        bool more = true;
        while (more) {
            const ssize_t got = ::getdents64(fd, listing_.data(), listing_.size());
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(listing_.data() + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                if (!takeEntry()) {
                    more = false;
                    break;
                }
                unsigned char type = entry->d_type;
                if (type == DT_UNKNOWN) {
                    // Some file systems do not say; ask without following a link.
                    struct stat st {};
                    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
                }
                each(name, type == DT_DIR ? Kind::folder : type == DT_REG ? Kind::file : Kind::other, fd);
            }
        }
        ::close(fd);
    }

    // The real sub-folders of a named folder, by name.
    std::vector<std::string> childFolders(const std::string& dir)
    {
        std::vector<std::string> names;
        list(dir, true, [&](const char* name, Kind kind, int) {
            if (kind == Kind::folder)
                names.emplace_back(name);
        });
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> childFiles(const std::string& dir, const char* pattern)
    {
        std::vector<std::string> names;
        list(dir, true, [&](const char* name, Kind kind, int) {
            if (kind == Kind::file && matchesCaseBlind(pattern, name))
                names.emplace_back(name);
        });
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string readSmallFile(const std::string& path)
    {
        if (outOfBudget() || !takeEntry())
            return {};
        // Non-blocking, so that a pipe by the name of a launcher file cannot
        // hold the dialog up.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return {};
        std::string text;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kConfigBytes) {
            text.resize(static_cast<std::size_t>(st.st_size));
            std::size_t got = 0;
            while (got < text.size()) {
                const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
                if (n <= 0)
                    break;
                got += static_cast<std::size_t>(n);
            }
            text.resize(got);
        }
        ::close(fd);
        return text;
    }

    std::string expandHome(const std::string& path) const
    {
        if (path == "~")
            return home_;
        if (path.rfind("~/", 0) == 0)
            return join(home_, path.substr(2));
        return path;
    }

    // A Wine prefix: its games and saves are below drive_c's program
    // folders, GOG's and a plain Games folder, and each user's folder; never
    // in drive_c/windows, and dosdevices is not looked at.
    void addPrefix(const std::string& prefix, const std::string& place)
    {
        if (!prefixes_.insert(prefix).second)
            return;
        const std::string driveC = join(prefix, "drive_c");
        std::vector<std::string> users;
        list(driveC, false, [&](const char* name, Kind kind, int) {
            if (kind != Kind::folder)
                return;
            if (matchesCaseBlind("program files*", name) || matchesCaseBlind("gog games", name)
                || matchesCaseBlind("games", name))
                roots_.push_back({join(driveC, name), driveC, place});
            else if (matchesCaseBlind("users", name))
                users.push_back(join(driveC, name));
        });
        for (const std::string& usersDir : users) {
            list(usersDir, false, [&](const char* name, Kind kind, int) {
                if (kind == Kind::folder)
                    roots_.push_back({join(usersDir, name), driveC, place});
            });
        }
    }

    // Each sub-folder is a prefix, named after it; with nested, so is each
    // of theirs (Heroic keeps game prefixes inside its default prefix).
    void addPrefixesIn(const std::string& dir, const std::string& launcher, bool nested)
    {
        const auto folder = resolve(dir);
        if (!folder)
            return;
        for (const std::string& name : childFolders(*folder)) {
            const std::string prefix = join(*folder, name);
            addPrefix(prefix, launcher + " (" + name + ")");
            if (!nested)
                continue;
            for (const std::string& inner : childFolders(prefix)) {
                if (inner != "drive_c" && inner != "dosdevices")
                    addPrefix(join(prefix, inner), launcher + " (" + inner + ")");
            }
        }
    }

    void addNamedPrefix(const std::string& path, const std::string& launcher)
    {
        if (const auto prefix = resolve(expandHome(path)))
            addPrefix(*prefix, launcher + " (" + baseName(*prefix) + ")");
    }

    // Each sub-folder is a game's own folder (a game that saves beside itself).
    void addGameFoldersIn(const std::string& dir, const std::string& place, std::string_view except = {})
    {
        const auto folder = resolve(dir);
        if (!folder || !gameParents_.insert(*folder).second)
            return;
        for (const std::string& name : childFolders(*folder)) {
            if (name != except)
                roots_.push_back({join(*folder, name), *folder, place});
        }
    }

    void addWine()
    {
        const auto dotWine = resolve(join(home_, ".wine"));
        if (const auto prefix = resolve(env_.winePrefix))
            addPrefix(*prefix, dotWine == prefix ? "Wine" : "Wine (" + baseName(*prefix) + ")");
        if (dotWine)
            addPrefix(*dotWine, "Wine");
    }

    bool addSteamLibrary(const std::string& library)
    {
        if (!libraries_.insert(library).second)
            return false;
        const std::string steamapps = join(library, "steamapps");
        const std::string compatdata = join(steamapps, "compatdata");
        for (const std::string& id : childFolders(compatdata)) {
            const std::string prefix = join(join(compatdata, id), "pfx");
            if (isRealFolder(prefix))
                addPrefix(prefix, "Steam (Proton)");
        }
        addGameFoldersIn(join(steamapps, "common"), "Steam");
        return true;
    }

    void addSteam()
    {
        const std::string flatpak = join(home_, ".var/app/com.valvesoftware.Steam");
        // ~/.steam/steam and ~/.steam/root are usually links to one of the
        // others: each library is taken once, by its real path.
        const std::string installs[] = {
            join(home_, ".local/share/Steam"),     join(dataHome_, "Steam"),
            join(home_, ".steam/steam"),          join(home_, ".steam/root"),
            join(home_, ".steam/debian-installation"),
            join(flatpak, ".local/share/Steam"), join(flatpak, "data/Steam"),
        };
        for (const std::string& install : installs) {
            const auto root = resolve(install);
            if (!root || !addSteamLibrary(*root))
                continue;
            for (const std::string& path : steamLibraryPaths(readSmallFile(join(*root, "steamapps/libraryfolders.vdf")))) {
                if (const auto library = resolve(path))
                    addSteamLibrary(*library);
            }
        }
    }

    void addLutris()
    {
        const std::string flatpak = join(home_, ".var/app/net.lutris.Lutris");
        const std::string gameFiles[] = {
            join(configHome_, "lutris/games"),
            join(dataHome_, "lutris/games"),
            join(flatpak, "config/lutris/games"),
            join(flatpak, "data/lutris/games"),
        };
        for (const std::string& dir : gameFiles) {
            for (const std::string& file : childFiles(dir, "*.yml")) {
                for (const std::string& prefix : lutrisPrefixes(readSmallFile(join(dir, file))))
                    addNamedPrefix(prefix, "Lutris");
            }
        }
        addPrefixesIn(join(home_, "Games"), "Lutris", false);
    }

    void addHeroic()
    {
        const std::string games = join(home_, "Games/Heroic");
        addPrefixesIn(join(games, "Prefixes"), "Heroic", true);
        // Heroic installs GOG games here, and such a game saves beside itself.
        addGameFoldersIn(games, "Heroic", "Prefixes");

        const std::string configs[] = {
            join(configHome_, "heroic"),
            join(home_, ".var/app/com.heroicgameslauncher.hgl/config/heroic"),
        };
        for (const std::string& dir : configs) {
            const std::string settings = readSmallFile(join(dir, "config.json"));
            for (const std::string& prefix : jsonStrings(settings, "winePrefix"))
                addNamedPrefix(prefix, "Heroic");
            for (const std::string& folder : jsonStrings(settings, "defaultWinePrefix"))
                addPrefixesIn(expandHome(folder), "Heroic", true);
            for (const std::string& folder : jsonStrings(settings, "defaultInstallPath"))
                addGameFoldersIn(expandHome(folder), "Heroic", "Prefixes");
            const std::string perGame = join(dir, "GamesConfig");
            for (const std::string& file : childFiles(perGame, "*.json")) {
                for (const std::string& prefix : jsonStrings(readSmallFile(join(perGame, file)), "winePrefix"))
                    addNamedPrefix(prefix, "Heroic");
            }
        }
    }

    void addBottles()
    {
        addPrefixesIn(join(dataHome_, "bottles/bottles"), "Bottles", false);
        addPrefixesIn(join(home_, ".var/app/com.usebottles.bottles/data/bottles/bottles"), "Bottles", false);
    }

    // Breadth first across every place at once: a save near the top of any
    // place is found before the budget goes on the depths of a large one.
    void walk()
    {
        struct Pending {
            std::string dir;
            int depth;
            std::size_t root;
        };
        std::deque<Pending> queue;
        for (std::size_t i = 0; i < roots_.size(); ++i)
            queue.push_back({roots_[i].dir, 0, i});
        while (!queue.empty() && !outOfBudget()) {
            Pending next = std::move(queue.front());
            queue.pop_front();
            std::optional<TimePoint> newest;
            list(next.dir, false, [&](const char* name, Kind kind, int fd) {
                if (kind == Kind::folder) {
                    // A prefix inside a game folder is searched from its own
                    // top folders, never through its drive_c/windows.
                    if (next.depth < budget_.depth && !matchesCaseBlind("drive_c", name))
                        queue.push_back({join(next.dir, name), next.depth + 1, next.root});
                } else if (kind == Kind::file && matchesAnyName(name, patterns_)) {
                    struct stat st {};
                    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
                        const TimePoint t = timeOf(st.st_mtim);
                        if (!newest || t > *newest)
                            newest = t;
                    }
                }
            });
            if (!newest)
                continue;
            // A folder reached again through another place lists the same.
            found_.try_emplace(next.dir, *newest, next.root);
        }
    }

    Found result()
    {
        Found out;
        for (const auto& [dir, seen] : found_) {
            const Root& root = roots_[seen.second];
            out.folders.push_back({dir, root.place + ": " + shortPath(dir.substr(root.base.size() + 1)), seen.first});
        }
        std::sort(out.folders.begin(), out.folders.end(), [](const SaveFolder& a, const SaveFolder& b) {
            return a.newest != b.newest ? a.newest > b.newest : a.folder < b.folder;
        });
        // Two Proton prefixes with the same game give the same label: number
        // the older ones.
        std::map<std::string, int> uses;
        for (SaveFolder& f : out.folders) {
            const int n = ++uses[f.label];
            if (n > 1)
                f.label += " (" + std::to_string(n) + ")";
        }
        out.entriesRead = entries_;
        out.budgetSpent = spent_;
        return out;
    }

    const Environment& env_;
    const std::vector<std::string>& patterns_;
    const Budget& budget_;
    const std::string home_;
    const std::string dataHome_;
    const std::string configHome_;
    Budget::Clock::time_point deadline_{};
    std::size_t entries_ = 0;
    bool spent_ = false;
    std::set<std::string> prefixes_;
    std::set<std::string> libraries_;
    std::set<std::string> gameParents_;
    std::vector<Root> roots_;
    std::map<std::string, std::pair<TimePoint, std::size_t>> found_;
    std::vector<char> listing_ = std::vector<char>(32 * 1024);
};

}  // namespace

bool matchesAny(std::string_view name, const std::vector<std::string>& patterns)
{
    return matchesAnyName(std::string(name).c_str(), patterns);
}

std::string shortPath(const std::filesystem::path& relative)
{
    std::vector<std::string> parts;
    for (const auto& part : relative) {
        if (!part.empty() && part != ".")
            parts.push_back(part.string());
    }
    if (parts.empty())
        return {};
    if (parts.size() > 2)
        return parts.front() + "/.../" + parts.back();
    return parts.size() == 2 ? parts[0] + "/" + parts[1] : parts[0];
}

Found findSaveFolders(const Environment& env, const std::vector<std::string>& patterns, const Budget& budget)
{
    return Search(env, patterns, budget).run();
}

}  // namespace hoardwright::savefinder
