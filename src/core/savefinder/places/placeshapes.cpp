#include "core/savefinder/places/placeshapes.h"

#include "core/savefinder/places/launchers.h"

#include "core/savefinder/saverule.h"
#include "core/savegame/savename.h"
#include "core/system/paths.h"

#include <algorithm>

namespace hoardwright::savefinder {

namespace {

// "darkomen.exe": the save name's stem and the program's extension.
const std::vector<std::string>& programPattern()
{
    static const std::vector<std::string> pattern {
        std::string(savegame::kSaveNamePattern.substr(0, savegame::kSaveNamePattern.size() - 1)) + "exe"};
    return pattern;
}

bool startsBelow(const std::string& path, const std::string& folder, char separator)
{
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0
           && (path[folder.size()] == separator || path[folder.size()] == '/');
}

}  // namespace

bool isPrefixShape(const std::vector<Entry>& entries)
{
    bool driveC = false;
    bool wine = false;
    for (const Entry& e : entries) {
        if (e.kind == EntryKind::folder && e.name == "drive_c")
            driveC = true;
        else if ((e.kind == EntryKind::file && e.name == "system.reg")
                 || (e.kind == EntryKind::folder && e.name == "dosdevices"))
            wine = true;
    }
    return driveC && wine;
}

bool isGameProgram(const Entry& entry)
{
    return entry.kind == EntryKind::file && matchesAny(entry.name, programPattern());
}

bool isSaveFolderName(const Entry& entry)
{
    return entry.kind == EntryKind::folder && squeezed(entry.name) == "savegame";
}

ShapeScan::ShapeScan(std::string home, bool prefixes)
    : home_(std::move(home))
    , prefixes_(prefixes)
{}

std::string ShapeScan::prefixLabel(const std::string& prefix, char separator) const
{
    if (!home_.empty() && startsBelow(prefix, home_, separator))
        return "Wine (~/" + prefix.substr(home_.size() + 1) + ")";
    return "Wine (" + prefix + ")";
}

struct ShapeScan::Impl {
    using Scan = std::shared_ptr<ShapeScan>;
    using Root = std::shared_ptr<const ShapeRoot>;
    using Counter = std::shared_ptr<std::atomic<std::size_t>>;

    // How far one branch of a root goes: the root's own, or, at the
    // home's top, a visible folder's or a hidden one's.
    struct Reach {
        int listedLevels;
        bool probeBelow;
        bool games;
    };

    struct Task {
        Scan scan;
        Root root;
        std::string rootFolder;  // resolved
        std::string group;
        Reach reach;
        Counter rootPlaces;   // the bare shapes the root added
        Counter rootEntries;  // the entries its root folder read
    };

    // A folder's scan goes in the turn the walk would give the folder: one
    // named like the game before the rest, which take turns with the
    // places' folders rather than going before all of them as a launcher's
    // records do.
    static int tierOf(const std::string& name) { return looksLikeTheGame(name) ? 0 : 2; }

    static SourceEntry entry(std::string group, Source source, int tier)
    {
        return {std::move(group), std::move(source), tier, Share::shapes};
    }

    // Counted in the search's bound, then in the scans' own budgets: false
    // once any is spent, and what was just read is dropped.
    static bool spend(Discovery& d, const Task& t, std::size_t entries)
    {
        const bool search = d.spend(entries);
        const std::size_t all = t.scan->entries_.fetch_add(entries) + entries;
        const std::size_t root = t.rootEntries->fetch_add(entries) + entries;
        return search && all <= kShapeEntries && root <= kShapeRootEntries;
    }

    static bool takePlace(const Task& t, bool program)
    {
        ShapeScan& s = *t.scan;
        if (program)
            return s.gamePlaces_.fetch_add(1) < kShapePlaces;
        if (t.rootPlaces->fetch_add(1) >= kShapeRootPlaces)
            return false;
        return t.root->home || s.places_.fetch_add(1) < kShapePlaces;
    }

    static bool secret(const ShapeScan& s, const std::string& folder)
    {
        return std::find(s.secrets_.begin(), s.secrets_.end(), folder) != s.secrets_.end();
    }

    static bool known(const ShapeScan& s, const std::string& folder, char separator)
    {
        if (std::find(s.known_.begin(), s.known_.end(), folder) != s.known_.end())
            return true;
        const std::string parent = system::parentOf(folder, separator);
        return std::find(s.knownParents_.begin(), s.knownParents_.end(), parent) != s.knownParents_.end();
    }

    static void addPrefix(Discovery& d, const Task& t, const std::string& folder)
    {
        Lister& lister = d.lister();
        if (known(*t.scan, folder, lister.separator()) || !d.claim("shape prefix:" + folder) || !takePlace(t, false))
            return;
        const std::string driveC = lister.join(folder, "drive_c");
        d.addPlace({driveC,
                    driveC,
                    t.scan->prefixLabel(folder, lister.separator()),
                    {"windows"},
                    false,
                    kShapePrefixRank,
                    std::string(kWineKey)});
    }

    static void addGame(Discovery& d, const Task& t, const std::string& folder, bool program)
    {
        if (!d.claim("shape game:" + folder) || !takePlace(t, program))
            return;
        d.addPlace({folder, t.rootFolder, t.root->label, {}, true, kUserFolderRank});
    }

    // Whether a folder holding a SAVEGAME folder (and not the program) has
    // saves in it: many games name their save folder so.
    static bool savesIn(Discovery& d, const Task& t, const std::string& folder)
    {
        FolderId id;
        std::vector<Entry> entries;
        if (!spend(d, t, 1) || !d.lister().list(folder, id, entries) || !spend(d, t, entries.size()))
            return false;
        static const std::vector<std::string> patterns = savePatterns();
        return std::any_of(entries.begin(), entries.end(),
                           [](const Entry& e) { return e.kind == EntryKind::file && isSaveName(e.name, patterns); });
    }

    // Looked at by one name: whether a folder may be a prefix. Listed to be
    // sure (a link named drive_c is not one).
    static bool mayBePrefix(Discovery& d, const Task& t, const std::string& folder)
    {
        if (!spend(d, t, 1))
            return false;
        const auto driveC = d.lister().facts(folder, "drive_c");
        if (!driveC || driveC->regular || !spend(d, t, 1))
            return false;
        const auto reg = d.lister().facts(folder, "system.reg");
        return (reg && reg->regular) || d.lister().facts(folder, "dosdevices");
    }

    // Levels below a folder at `level` still to be read in this branch.
    static int levelsLeft(const Reach& r, int level) { return r.listedLevels - level + (r.probeBelow ? 1 : 0); }

    static void scan(Discovery& d, const Task& t, const std::string& folder, int level)
    {
        if (d.stopping() || !spend(d, t, 1))
            return;
        Lister& lister = d.lister();
        FolderId id;
        std::vector<Entry> entries;
        if (!lister.list(folder, id, entries) || !spend(d, t, entries.size()))
            return;
        if (level > 0) {
            if (t.scan->prefixes_ && isPrefixShape(entries)) {
                addPrefix(d, t, folder);
                return;
            }
            if (t.reach.games && std::any_of(entries.begin(), entries.end(), isGameProgram)) {
                addGame(d, t, folder, true);
                return;
            }
            if (t.reach.games)
                for (const Entry& e : entries)
                    if (isSaveFolderName(e) && savesIn(d, t, lister.join(folder, e.name))) {
                        addGame(d, t, folder, false);
                        return;
                    }
        }
        // At the top, each folder is a branch of its own: its own group
        // and budget, and at the home's top its own reach.
        const bool top = level == 0;
        if (!top && levelsLeft(t.reach, level) <= 0)
            return;
        // Folders named like the game first, then by name, so that every
        // scan of a home goes alike.
        std::vector<std::string> children;
        for (const Entry& e : entries)
            if (e.kind == EntryKind::folder && !isPrefixSystemFolder(e.name)
                && !(top
                     && std::find(t.root->skipAtTop.begin(), t.root->skipAtTop.end(), e.name)
                            != t.root->skipAtTop.end()))
                children.push_back(e.name);
        std::stable_sort(children.begin(), children.end(), [](const std::string& a, const std::string& b) {
            const bool ga = looksLikeTheGame(a);
            const bool gb = looksLikeTheGame(b);
            return ga != gb ? ga : a < b;
        });
        const int childLevel = level + 1;
        for (const std::string& name : children) {
            if (d.stopping())
                return;
            const std::string child = lister.join(folder, name);
            if (secret(*t.scan, child))
                continue;
            Task next = t;
            if (top) {
                next.group = "shapes " + child;
                next.rootEntries = std::make_shared<std::atomic<std::size_t>>(0);
                if (t.root->home)
                    next.reach = name.front() == '.' ? Reach {1, true, false} : Reach {kUserFolderLevels, false, true};
            }
            const bool probe = childLevel > next.reach.listedLevels;
            if (probe && (!t.scan->prefixes_ || levelsLeft(next.reach, level) <= 0))
                continue;
            if (probe && !mayBePrefix(d, next, child))
                continue;
            // A folder reached again (another root, the same levels left)
            // is read once.
            const int left = probe ? 0 : levelsLeft(next.reach, childLevel) + 1;
            if (!d.claim("shape " + std::to_string(left) + (next.reach.games ? "g:" : ":") + child))
                continue;
            d.addSource(entry(
                next.group, [next, child, childLevel](Discovery& later) { scan(later, next, child, childLevel); },
                tierOf(name)));
        }
    }
};

SourceEntry ShapeScan::source(std::shared_ptr<ShapeScan> scan, ShapeRoot root)
{
    const std::string group = "shapes " + root.folder;
    auto shared = std::make_shared<const ShapeRoot>(std::move(root));
    const int tier = Impl::tierOf(system::lastPart(shared->folder, shared->separator));
    return Impl::entry(
        group,
        [scan = std::move(scan), shared, group](Discovery& d) {
            const auto folder = d.lister().resolve(shared->folder);
            if (!folder || d.lister().offLimits(*folder) || Impl::secret(*scan, *folder)
                || !d.claim("shape root " + std::to_string(shared->listedLevels) + (shared->probeBelow ? "+" : "")
                            + (shared->games ? "g" : "") + (shared->home ? "h:" : ":") + *folder))
                return;
            const Impl::Reach reach {shared->listedLevels, shared->probeBelow, shared->games};
            Impl::scan(d,
                       {scan, shared, *folder, group, reach, std::make_shared<std::atomic<std::size_t>>(0),
                        std::make_shared<std::atomic<std::size_t>>(0)},
                       *folder, 0);
        },
        tier);
}

}  // namespace hoardwright::savefinder
