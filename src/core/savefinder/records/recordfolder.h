#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The record files of a folder (Lutris' game files, Heroic's GamesConfig),
// read a few dozen at a time in a task of their own.
namespace hoardwright::savefinder {

class Discovery;

// No more than this much of the record files in one folder is read (Lutris'
// game files, Heroic's GamesConfig): a folder past it is left there, the
// launcher's other folders are still read.
inline constexpr std::uint64_t kRecordFolderBytes = 8 * 1024 * 1024;

// What is done with one record file of a folder, given its bytes: called on
// a search thread.
using OnRecordFile = std::function<void(Discovery&, std::string bytes)>;

// The record files of a folder whose names end in suffix, read in a task
// of their own (the folder's places, and the source's, are queued as a few
// dozen files are read, not once the last is): each file at most fileBytes,
// each file once however many names it has (by volume and number), no more
// than kRecordFolderBytes of them in all, and none once the search is over.
void readRecordFolder(Discovery& d, const std::string& dir, std::string_view suffix, std::uint64_t fileBytes,
                      OnRecordFile read);

}  // namespace hoardwright::savefinder
