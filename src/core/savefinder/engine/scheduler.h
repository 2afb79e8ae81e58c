#pragma once

#include "core/savefinder/engine/search.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The search's bookkeeping, with no thread of its own: the groups and their
// queues and whose turn it is (the scheduling), which places, folders and
// claims have been taken (so nothing is searched twice), each launcher's
// share of places, and what has been found. The pool (pool.h) runs it
// under one lock; tests step it by hand.
namespace hoardwright::savefinder {

// At most this many places per launcher (Place::key: "Steam" and "Steam
// (Proton)" are one launcher): a settings file that names tens of
// thousands of libraries or prefixes costs a bounded search, not one per
// name.
inline constexpr std::size_t kPlacesPerLauncher = 2000;

class Scheduler {
public:
    struct Task {
        // A source to run, or (source empty) a folder to walk.
        Source source;
        std::string folder;
        std::size_t place = 0;
        int depth = 0;
        int tier = 2;  // 0 named like the game, 1 inside such a folder, 2 the rest
        std::uint64_t order = 0;
    };

    // A task handed out, and the group that waits for its end.
    struct Taken {
        std::size_t group = 0;
        Task task;
    };

    // What one task learned, gathered without the lock.
    struct Outcome {
        std::size_t entries = 0;
        // Entries a source read and counted itself (Discovery::spend): not
        // added to the search's count again, only charged to its group.
        std::size_t spent = 0;
        bool listed = false;
        FolderId id;
        std::vector<Task> children;
        std::optional<FileTime> newest;
        std::vector<Place> places;
        std::vector<SourceEntry> sources;
    };

    struct FoundFolder {
        FileTime newest {};
        std::string folder;
        std::string base;
        std::string label;
    };

    // A change to what has been found: a save folder named (found set) or
    // no longer one (found empty).
    struct FoundChange {
        FolderId id;
        std::optional<FoundFolder> found;
    };

    // offLimits: folders never taken as a place (the system's root and its
    // kernel folders). separator: the places' paths' (Lister::separator).
    explicit Scheduler(std::function<bool(const std::string&)> offLimits = {},
                       std::size_t placesPerLauncher = kPlacesPerLauncher, char separator = '/');

    // The source in its group, at its tier (SourceEntry::tier). A group it
    // makes starts charged as given: a task's new groups (the branches of
    // a root) start where the group that made them stands, so that many
    // small groups of one root do not take every turn from a place.
    void addSource(SourceEntry source, std::uint64_t charged = 0);
    // The place in the given group; false when refused (off limits, the
    // same place again, or its launcher's share used up).
    bool addPlace(Place place, std::size_t group);
    // The group of that name; made on the threads of `share` when new.
    std::size_t groupFor(const std::string& name, Share share = Share::places);

    // The next task, of one kind of work or (none given) of any: a group
    // whose next folder is named like the game goes before one whose is
    // not; among the others the group that has listed the fewest entries
    // goes next, so a place of large folders waits while small ones catch
    // up (a turn costs at least one, and groups that listed as many take
    // turns). Its group has no other task out until finish().
    std::optional<Taken> take(std::optional<Share> share = std::nullopt);
    // The task's group free again, and what it learned merged. The group
    // is freed first, so that an error in the merge cannot hold it.
    std::optional<FoundChange> finish(const Taken& taken, Outcome& outcome);
    // Frees the group of a task whose outcome is lost (it failed).
    void abandon(const Taken& taken);

    bool claim(const std::string& key) { return claimed_.insert(key).second; }
    const Place& place(std::size_t index) const { return places_[index]; }

    // A task waits in a group that has none out (of that kind of work).
    bool hasWork(std::optional<Share> share = std::nullopt) const;
    std::size_t inFlight() const { return inFlight_; }
    std::size_t groups() const { return groups_.size(); }
    std::size_t places() const { return places_.size(); }
    std::size_t refusedPlaces() const { return refused_; }

private:
    struct TaskAfter {
        bool operator()(const Task& a, const Task& b) const
        {
            if (a.tier != b.tier)
                return a.tier > b.tier;
            if (a.depth != b.depth)
                return a.depth > b.depth;
            return a.order > b.order;
        }
    };
    // A group waiting its turn: the entries it has listed, then when it
    // became ready.
    struct Ready {
        std::uint64_t charged;
        std::uint64_t since;
        std::size_t group;
        friend auto operator<=>(const Ready&, const Ready&) = default;
    };
    struct Group {
        std::string name;
        Share share = Share::places;
        std::vector<Task> queue;  // a heap under TaskAfter
        bool busy = false;
        int readyTier = -1;  // which ready list holds it; -1 none
        // Entries its tasks listed (and one a task), never less than the
        // turn of its kind's at the moment it became ready: a group new or
        // idle for a while starts level with the others, not before all.
        std::uint64_t charged = 0;
        std::uint64_t readySince = 0;
    };
    static constexpr std::size_t kShares = 2;
    static constexpr std::size_t kTiers = 3;
    // Which place names a folder two places reach: the lower rank, then
    // the nearer base (the more particular place), then a fixed order of
    // bases and paths, so that every search of a home ends alike.
    struct Seen {
        int rank;
        std::size_t baseLength;
        std::size_t baseHash;
        std::size_t pathHash;
        bool before(const Seen& o) const;
    };

    void push(std::size_t group, Task task);
    void makeReady(std::size_t group);
    void free(std::size_t group);

    std::function<bool(const std::string&)> offLimits_;
    std::size_t placesPerLauncher_;
    char separator_;
    std::uint64_t order_ = 0;
    std::vector<Group> groups_;
    std::map<std::string, std::size_t> groupIndex_;
    // Groups with work and none out, by kind of work and the tier of their
    // next task, the least charged first.
    std::array<std::array<std::set<Ready>, kTiers>, kShares> ready_;
    // Each kind's turn: the least charge among its groups waiting, as last taken.
    std::array<std::uint64_t, kShares> turn_ {};
    std::uint64_t readyOrder_ = 0;
    std::size_t inFlight_ = 0;
    // A deque: a thread walks a place by reference while others add places.
    std::deque<Place> places_;
    std::set<std::string> placeKeys_;
    std::map<std::string, std::size_t> perLauncher_;
    std::size_t refused_ = 0;
    std::set<std::string> claimed_;
    // Every folder read: a large home has tens of thousands, so no path.
    std::map<FolderId, Seen> seen_;
};

}  // namespace hoardwright::savefinder
