#pragma once

#include "core/savefinder/engine/scheduler.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <tuple>

// The found-folders index: the save folders found, kept newest first as
// they are found, so that a snapshot reads only the newest few however
// many there are.
namespace hoardwright::savefinder {

class NewestFolders {
public:
    void apply(Scheduler::FoundChange change);
    // Calls visit with each of the newest n, newest first (then by path).
    template <class Visit>
    void newest(std::size_t n, Visit&& visit) const
    {
        for (auto it = order_.begin(); it != order_.end() && n > 0; ++it, --n)
            visit(byId_.at(std::get<2>(*it)));
    }
    std::size_t size() const { return byId_.size(); }

private:
    // The folder's path is the one in byId_ (map nodes do not move), not a
    // copy: a large home has tens of thousands of save folders.
    using Key = std::tuple<FileTime, const std::string*, FolderId>;
    struct NewestFirst {
        bool operator()(const Key& a, const Key& b) const
        {
            if (std::get<0>(a) != std::get<0>(b))
                return std::get<0>(a) > std::get<0>(b);
            if (*std::get<1>(a) != *std::get<1>(b))
                return *std::get<1>(a) < *std::get<1>(b);
            return std::get<2>(a) < std::get<2>(b);
        }
    };
    std::map<FolderId, Scheduler::FoundFolder> byId_;
    std::set<Key, NewestFirst> order_;
};

}  // namespace hoardwright::savefinder
