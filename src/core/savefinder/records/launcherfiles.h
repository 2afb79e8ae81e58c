#pragma once

#include "core/savefinder/records/records.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The Linux launchers' settings that say where games and prefixes are,
// read with real parsers (yaml-cpp, nlohmann-json), so that escapes and
// odd layouts read as the launcher meant them. A file that does not parse
// gives nothing; one that costs more than its budget gives what was read
// before the budget ran out.
namespace hoardwright::savefinder {

class Discovery;

// A launcher's settings file, whole, when it is a plain file of at most
// kSettingsBytes (a link to one counts). Nothing else is ever opened: not
// a FIFO (opening one would release its writer), not a device, not a file
// of the kernel's (/proc, /sys, /dev, or their file systems mounted
// elsewhere), not a link to any of them. Empty otherwise.
std::string readSettingsFile(const std::string& path);

// No more than this much of the record files in one folder is read (Lutris'
// game files, Heroic's GamesConfig): a folder past it is left there, the
// launcher's other folders are still read.
inline constexpr std::uint64_t kRecordFolderBytes = 8 * 1024 * 1024;

// Reads what one record file of a folder names: called on a search thread.
using ReadRecordFile = std::function<void(Discovery&, const std::string& path)>;

// The record files of a folder whose names end in suffix, read in a task
// of their own (the folder's places, and the source's, are queued as a few
// dozen files are read, not once the last is): each file at most fileBytes,
// each file once however many names it has (by device and inode), no more
// than kRecordFolderBytes of them in all, and none once the search is over.
void readRecordFolder(Discovery& d, const std::string& dir, std::string_view suffix, std::uint64_t fileBytes,
                      ReadRecordFile read);

// The "prefix" values of a Lutris game file (games/*.yml), wherever they sit.
std::vector<std::string> lutrisPrefixes(std::string_view yml, RecordBudget& budget);

// A Lutris game file is a few kilobytes: a larger one is not read.
inline constexpr std::uint64_t kLutrisGameFileBytes = 64 * 1024;

// A Lutris game file: every "prefix" as a prefix, and its game section's
// "exe" as a program (a relative one is below the prefix) and
// "working_dir" as a game folder.
Records lutrisGameFile(std::string_view yml, RecordBudget& budget);

// Every string value of the key in a JSON text, at any depth (Heroic keeps
// "winePrefix" in config.json and in each GamesConfig/*.json, and each
// game's "install_path" in gog_store/installed.json).
std::vector<std::string> jsonStrings(std::string_view json, std::string_view key, RecordBudget& budget);

// Heroic's sideloaded games (sideload_apps/library.json): each game's
// "folder_name" and the program its "install" names.
Records heroicSideloadGames(std::string_view json, RecordBudget& budget);

// Legendary's installed.json (Heroic's legendaryConfig/legendary, or
// legendary's own ~/.config/legendary): each game's "install_path", and its
// "executable" below it as a program.
Records legendaryInstalled(std::string_view json, RecordBudget& budget);

// Nile's installed.json (Heroic's nile_config/nile): each game's "path".
Records nileInstalled(std::string_view json, RecordBudget& budget);

// Bottles' data.yml: the folder the player chose for the bottles (the
// "Bottles directory" preference), when there is one.
std::string bottlesCustomPath(std::string_view yml, RecordBudget& budget);

// Bottles' library.yml: the bottle of each program in the library, by the
// path its entry gives (a name below the bottles folder, or absolute).
std::vector<std::string> bottlesLibraryBottles(std::string_view yml, RecordBudget& budget);

}  // namespace hoardwright::savefinder
