#include "core/savefinder/records/recordfolder.h"

#include "core/savefinder/engine/search.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace hoardwright::savefinder {

namespace {

// One folder of record files being read, carried from one turn of its
// task to the next.
struct RecordFolder {
    std::string dir;
    std::vector<std::string> names;
    std::size_t next = 0;
    std::uint64_t bytes = 0;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;  // volume and number of each file read
    std::uint64_t fileBytes = 0;
    OnRecordFile read;
};

// The record files a turn reads before the places they named are queued.
constexpr std::size_t kRecordFilesPerTurn = 32;

void readRecordFolderTurn(Discovery& d, const std::shared_ptr<RecordFolder>& folder)
{
    std::size_t read = 0;
    while (folder->next < folder->names.size()) {
        if (d.stopping())
            return;
        if (read == kRecordFilesPerTurn) {
            // The places named so far are queued as this turn ends; the
            // rest of the folder is read in the group's next turn.
            d.addSource({"records " + folder->dir, [folder](Discovery& d) { readRecordFolderTurn(d, folder); }});
            return;
        }
        const std::string& name = folder->names[folder->next++];
        const auto facts = d.lister().facts(folder->dir, name);
        if (!facts || !facts->regular || facts->size > folder->fileBytes)
            continue;
        // The folder's share is read: the rest of it is not, the other
        // folders are.
        if (folder->bytes + facts->size > kRecordFolderBytes)
            return;
        // Hard links and bind mounts give one file many names: it is read
        // once, known before it is opened where the lister can tell, and
        // once read otherwise (each name then costs its bytes).
        const bool known = facts->volume != 0 || facts->index != 0;
        if (known && folder->seen.count({facts->volume, facts->index}) != 0)
            continue;
        folder->bytes += facts->size;
        std::optional<RecordFile> file;
        try {
            file = d.lister().readRecord(d.lister().join(folder->dir, name), folder->fileBytes);
        } catch (...) {
            // A file that cannot be read (memory that ran out) is lost
            // alone: the folder's other files are still read.
            continue;
        }
        if (!file || !folder->seen.insert({file->volume, file->index}).second)
            continue;
        ++read;
        folder->read(d, std::move(file->bytes));
    }
}

}  // namespace

void readRecordFolder(Discovery& d, const std::string& dir, std::string_view suffix, std::uint64_t fileBytes,
                      OnRecordFile read)
{
    auto folder = std::make_shared<RecordFolder>();
    folder->dir = dir;
    folder->fileBytes = fileBytes;
    folder->read = std::move(read);
    d.addSource({"records " + dir, [folder, suffix = std::string(suffix)](Discovery& d) {
                     FolderId id;
                     std::vector<Entry> entries;
                     if (!d.lister().list(folder->dir, id, entries))
                         return;
                     for (const Entry& e : entries)
                         if (e.kind == EntryKind::file && e.name.size() > suffix.size()
                             && e.name.compare(e.name.size() - suffix.size(), suffix.size(), suffix) == 0)
                             folder->names.push_back(e.name);
                     std::sort(folder->names.begin(), folder->names.end());
                     readRecordFolderTurn(d, folder);
                 }});
}

}  // namespace hoardwright::savefinder
