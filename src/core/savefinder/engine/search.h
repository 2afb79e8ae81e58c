#pragma once

#include "core/savefinder/savefolders.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The save finder's engine: a search for the folders that hold a game's
// saves, run in the background on threads of its own while the window is
// up, so that the open-file dialog can start where the newest save is.
//
// The engine knows no operating system. A platform hands it four things:
// a Lister (how folders are listed and files looked at), a clock, the
// Sources of its places (where games and prefixes live, read from the
// launchers' own settings), and the save patterns. The engine owns the
// queue, fairness between places and kinds of work, stalls, the bounds and
// de-duplication; what a save is (saverule.h) and how a found folder is
// labelled (labels.h) are the search's vocabulary, one level up, which the
// engine applies. It opens no save: file names, kinds, sizes and times only.
namespace hoardwright::savefinder {

enum class EntryKind { folder, file, other };

struct Entry {
    std::string name;
    // A link, to a folder or anything else, is "other": links are never
    // followed inside a place (Wine's dosdevices/z: leads to /).
    EntryKind kind = EntryKind::other;
};

// What makes a folder the same folder whichever link or path leads to it:
// device and inode on Linux, volume serial and file index on Windows.
struct FolderId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FolderId&, const FolderId&) = default;
    friend auto operator<=>(const FolderId&, const FolderId&) = default;
};

struct FileFacts {
    bool regular = false;  // a plain file, not a link, folder or device
    std::uint64_t size = 0;
    FileTime modified {};
    // Which file it is, whatever its name, where the lister knows without
    // opening it (Linux: device and inode); 0 and 0 where it does not.
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

// A launcher's record file as read: its bytes, and which file it is
// whatever name reached it (a hard link or a bind mount gives one file
// many names), by its volume and its number there.
struct RecordFile {
    std::string bytes;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

// The lister: all the search ever asks of a platform's file system. It
// lists folders, gives one entry's facts, resolves a place's path, reads a
// launcher's record file within its cap, and says which folders are off
// limits. Every call may block for as long as the file system makes it
// (a stalled network share): the engine calls it only on its own threads,
// never on the caller's. Implementations must be safe to call from several
// threads at once.
class Lister {
public:
    virtual ~Lister() = default;

    // The entries of a folder, "." and ".." left out. The folder itself is
    // never reached through a link at its last step. False when it cannot
    // be read (missing, not a folder, no right to, a link).
    virtual bool list(const std::string& folder, FolderId& id, std::vector<Entry>& entries) = 0;

    // One entry's facts, without following a link. Nothing when it is gone.
    virtual std::optional<FileFacts> facts(const std::string& folder, const std::string& name) = 0;

    // A named place as an absolute path, and only when it is a folder. The
    // Linux lister resolves its links too (~/.steam/steam is usually one);
    // the Windows lister makes it absolute only (GetFullPathNameW), so two
    // names of one folder are told apart later by FolderId.
    virtual std::optional<std::string> resolve(const std::string& path) = 0;

    // A launcher's record file, whole (its settings, a game's file, its
    // database): nothing when it is missing, not a plain file (a link to
    // one counts), one of the system's own (a device, the kernel's files),
    // or larger than most bytes. The only files read.
    virtual std::optional<RecordFile> readRecord(const std::string& path, std::uint64_t most) = 0;

    // A folder never searched as a place: on Linux the root and the
    // kernel's folders (/proc, /sys, /dev), which a link or a record can
    // name ("install_path": "/") and which hold no game.
    virtual bool offLimits(const std::string& folder) const;

    // Joins a folder and a name with the platform's separator.
    virtual std::string join(const std::string& folder, std::string_view name) const;
    virtual char separator() const { return '/'; }
};

// A folder tree to search for saves.
struct Place {
    std::string folder;
    // Labels show the save folder's path below this one; it is the folder
    // itself or one of its parents.
    std::string base;
    // What the player knows it by: "Wine", "Steam (Proton)", "Heroic (Omen)".
    std::string label;
    // Names never entered at the place's top (a prefix's drive_c/windows).
    std::vector<std::string> skipAtTop;
    // Whether saves lying directly in the place's folder count.
    bool savesAtTop = true;
    // When two places reach the same folder, the lower rank names it.
    int rank = 0;
    // The launcher whose share of the search's places it counts against:
    // its key in the launcher table ("steam" for Steam's libraries,
    // prefixes and shortcuts alike); its label where none is given.
    std::string key = {};
};

class Discovery;

// Finds places, running on a search thread: a platform's knowledge of one
// launcher (read its settings, list its prefixes) turned into Places.
using Source = std::function<void(Discovery&)>;

// Which threads a group's work runs on: the places the launchers name, or
// the looks at the shapes of the player's own folders. Each kind has threads
// of its own (Options), so that scans stuck on a hung mount in the home
// never take a thread from the launchers' places, nor these from the scans.
enum class Share { places, shapes };

// One source to run, and the group it belongs to. A group is the unit of
// fairness and of stalls: groups take turns, and one group never has more
// than one call in flight, so a stalled share stalls its own group only.
// A library on another disk is a group of its own.
struct SourceEntry {
    std::string group;
    Source source;
    // Its place in its group's turn, as a folder's tier (0 named like the
    // game, 1 inside such a folder, 2 the rest). A launcher's records go
    // first (0); a source that lists folders as the walk does (a look at a
    // folder's shape) takes that folder's tier, so that it shares turns
    // with the walk instead of going before every folder of it.
    int tier = 0;
    // The threads its group runs on, set by the group's first source.
    Share share = Share::places;
};

// What a running Source may do.
class Discovery {
public:
    virtual ~Discovery() = default;
    virtual Lister& lister() = 0;
    // Searches this place in the source's own group.
    virtual void addPlace(Place place) = 0;
    // Runs another source later, in its group's turn.
    virtual void addSource(SourceEntry source) = 0;
    // True the first time a key is claimed in this search: one library,
    // one prefix, read once however many settings name it.
    virtual bool claim(const std::string& key) = 0;
    // The search is over (stopped or out of bounds): return soon. Each look
    // also tells the search that the source is working, not stuck in a
    // call (Options::stalledAfter).
    virtual bool stopping() const = 0;
    // Counts what the source read of the file system itself (a folder's
    // entries it listed, a name it looked at) against Bounds::entries, as a
    // walked folder's entries are. False once they are spent: the search is
    // then out of bounds, and what was just read is to be dropped.
    virtual bool spend(std::size_t entries) = 0;
};

// How far one search may go. Generous: it runs in the background at low
// priority and the dialog never waits for it.
struct Bounds {
    std::chrono::milliseconds time {60'000};
    // Entries of the folders walked and of those the shapes' scans list
    // (Discovery::spend). Not counted here: the folders a launcher's
    // source lists (a folder of prefixes, Steam's compatdata and userdata,
    // a folder of record files), and the records, bounded by their own
    // budget.
    std::size_t entries = 750'000;
    int depth = 7;  // folder levels below a place
};

struct Options {
    std::vector<std::string> patterns;  // "darkomen.*", letters of either case
    Bounds bounds;
    std::function<SteadyClock::time_point()> now = [] { return SteadyClock::now(); };
    // Threads that search at once: `threads` for the launchers' places,
    // `shapeThreads` for the shape scans (Share). More are started only to
    // replace ones stuck in a call: a task that has made no progress for
    // stalledAfter (got back from no call into the search: the lister's, a
    // place or source added, Discovery::stopping()), as one blocked on a
    // stalled share. A stuck thread no longer counts among its kind's
    // threads; at most maxStalled are left stuck at once (each stalled
    // group holds one), past which none is replaced. A task that keeps
    // working calls back as it goes (a walk through the lister, a record's
    // parser through its budget's look at the stop, every few hundred
    // nodes): it is never stalled, and the search is not finished while one
    // runs. A source that works long without the lister must look at
    // Discovery::stopping() as it goes.
    int threads = 3;
    int shapeThreads = 2;
    int maxStalled = 64;
    std::chrono::milliseconds stalledAfter {1500};
    // Lower the search threads' CPU and I/O priority (off in some tests).
    bool background = true;
};

// A search in the background. start() returns at once; snapshot() may be
// called at any moment from any thread and gives what has been found so
// far. Destroying it stops the search without waiting.
//
// What the search keeps, and for how long: the lister, the sources and the
// options (the clock among them) are moved into a state that the search
// threads share with the Search object; it lives until the last of them
// ends, which may be after the Search is gone (a thread stuck in a call on
// a stalled share finishes that call first). So a source, the clock and
// the lister must own everything they use: captures by value or by
// shared_ptr, never a reference to the caller's objects. Once stop() (or
// destruction) has returned, the clock is never asked again. The threads
// look at the stop before each task and each call into the lister: from
// then on no task starts and no call reaches the caller's lister, but for
// one that had looked just before; a call already inside the caller's
// lister or source runs to its end. What a task brings back after the stop
// is dropped. A task that throws
// (bad_alloc included) ends alone: it is counted in Snapshot::failures and
// the search goes on.
//
// The program must not destroy at exit what a running call may still use
// (static objects of the libraries that read the launchers' records): the
// faces end the process with system::exitProcess once the window is gone.
// Tests wait for the search's threads to end (threads.h) before theirs.
class Search {
public:
    Search(std::shared_ptr<Lister> lister, std::vector<SourceEntry> sources, Options options);
    ~Search();
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    void start();
    // The newest `most` save folders and the search's progress; cheap
    // however many folders have been found.
    Snapshot snapshot(std::size_t most = kSidebarPlaces) const;
    // Waits (for tests and benchmarks) until finished or the timeout.
    bool waitUntilFinished(std::chrono::milliseconds timeout) const;
    void stop();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace hoardwright::savefinder
