#pragma once

#include "core/savefinder/engine/search.h"

#include <memory>
#include <utility>

// A lister that hands every call to another. It is the base of the listers
// that change a few calls (count them, hold them, refuse them once the
// search is stopped) and must keep every other as the lister they wrap has
// it: which folders are off limits, how a name is joined, the separator.
namespace hoardwright::savefinder {

class ForwardingLister : public Lister {
public:
    explicit ForwardingLister(std::shared_ptr<Lister> inner)
        : inner_(std::move(inner))
    {}

    bool list(const std::string& folder, FolderId& id, std::vector<Entry>& entries) override
    {
        return inner_->list(folder, id, entries);
    }
    std::optional<FileFacts> facts(const std::string& folder, const std::string& name) override
    {
        return inner_->facts(folder, name);
    }
    std::optional<std::string> resolve(const std::string& path) override { return inner_->resolve(path); }
    std::optional<RecordFile> readRecord(const std::string& path, std::uint64_t most) override
    {
        return inner_->readRecord(path, most);
    }
    bool offLimits(const std::string& folder) const override { return inner_->offLimits(folder); }
    std::string join(const std::string& folder, std::string_view name) const override
    {
        return inner_->join(folder, name);
    }
    char separator() const override { return inner_->separator(); }

protected:
    Lister& inner() const { return *inner_; }

private:
    std::shared_ptr<Lister> inner_;
};

}  // namespace hoardwright::savefinder
