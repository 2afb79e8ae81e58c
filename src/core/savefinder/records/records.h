#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What the launchers' own records say about where games are, and what
// reading one record file may cost. Records are outside input: a file of a
// few hundred bytes made of YAML aliases, or one legal file listing forty
// thousand libraries, must cost the search a bounded amount of time and
// memory, and a search that is over must not go on reading.
namespace hoardwright::savefinder {

// One thing a launcher's record names. A path may start with "~/" (below
// the player's home) or be relative (below the folder of prefixes its
// launcher keeps).
struct Record {
    enum Kind {
        game,      // a game's own folder
        prefix,    // a Wine prefix
        program,   // a game's program: the folder beside it is searched
        prefixes,  // a folder whose sub-folders are prefixes
        games,     // a folder of games, each saving beside itself
        library,   // a Steam library
        folder,    // one of the player's own folders (the desktop's settings)
    };
    Kind kind = game;
    std::string path;
    friend bool operator==(const Record&, const Record&) = default;
};
using Records = std::vector<Record>;

// The largest settings file read: launchers write a few kilobytes.
inline constexpr std::uint64_t kSettingsBytes = 1 << 20;

// Nodes one record file may cost its parser, an alias counted each time
// it is used: a Lutris game file has a few dozen, Heroic's largest
// library files a few tens of thousands.
inline constexpr std::size_t kRecordNodes = 100'000;
// Places one record file may yield: more than any player's launcher holds
// installed, few enough that the search's queue stays small.
inline constexpr std::size_t kRecordValues = 256;
// Levels one record file may nest: launcher settings nest a few; what lies
// deeper is dropped while parsing, before anything copies or walks it by
// recursion (a search thread's stack is 1 MiB on Windows, and a file of
// 1 MiB can nest half a million levels).
inline constexpr int kRecordDepth = 32;

// What one record file may cost: the bytes read of it, the nodes its
// parser may spend, the places it may yield, and how deep it may nest.
struct RecordCaps {
    std::uint64_t bytes = kSettingsBytes;
    std::size_t nodes = kRecordNodes;
    std::size_t values = kRecordValues;
    int depth = kRecordDepth;
};

// The cost of reading one record file, the one contract of every reader:
// each takes the file's bytes (read within the budget's bytes) and the
// budget, returns the Records it names, and is bounded only through the
// budget. The parser spends one node for each thing it reads or builds (a
// token, an event, a node, a step of SQLite's) and for each node it visits
// in what it built (an alias each time it is followed); the budget asks
// whether the search is over once every kStopCheckEvery nodes, and at no
// other time. It builds nothing deeper than the budget's depth; once the
// nodes or the places run out, or the search is over (stopped, or out of
// its time or entries), it stops where it is and keeps what it has.
class RecordBudget {
public:
    explicit RecordBudget(std::function<bool()> stopping = {}, RecordCaps caps = {});

    // One node visited; false when the reading must stop.
    bool visit();
    // Room for one more place; false when the reading must stop.
    bool roomFor() const { return !spent_ && values_ > 0; }
    // Adds a record unless the file has yielded its share.
    void add(Records& out, Record::Kind kind, std::string path);
    void add(std::vector<std::string>& out, std::string value);
    // The nodes or the places have run out, or the search is over.
    bool spent() const { return spent_ || values_ == 0; }
    // The bytes of the file to read, and how deep it may nest.
    std::uint64_t bytes() const { return bytes_; }
    int depth() const { return depth_; }
    // The nodes spent so far, and the file's allowance.
    std::size_t spentNodes() const { return allowance_ - nodes_; }
    std::size_t allowance() const { return allowance_; }

private:
    std::function<bool()> stopping_;
    std::uint64_t bytes_;
    std::size_t allowance_;
    std::size_t nodes_;
    std::size_t values_;
    int depth_;
    std::size_t sinceCheck_ = 0;
    bool spent_ = false;
};

// How often a budget asks whether the search is over: often enough to stop
// within a millisecond, rarely enough to cost nothing.
inline constexpr std::size_t kStopCheckEvery = 512;

// Every reader of a launcher's record: the file's bytes (its own copy,
// which it may change: SQLite reads them in place) and the budget in, what
// the file names out.
using Reader = Records (*)(std::string bytes, RecordBudget& budget);

// The folder that holds a program a record names, with any quotes around
// it taken off ("\"/g/Dark Omen/DARKOMEN.EXE\"" gives "/g/Dark Omen"); the
// program itself may be on either system's paths. Empty when it names no
// folder, or a whole disk ("/", "C:\").
std::string programFolder(std::string_view program);

// A path with quotes and spaces around it and separators after it taken off.
std::string_view trimmedPath(std::string_view path);

// "/", "C:" and "C:\": a whole disk is never a game's folder.
bool isRoot(std::string_view path);

}  // namespace hoardwright::savefinder
