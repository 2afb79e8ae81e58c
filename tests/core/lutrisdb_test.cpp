// Lutris' game database as Lutris writes it, and as a hostile file may be
// laid out: each must cost the search a bounded amount of memory, never
// block it, and never make SQLite write a temporary file.

#include "core/savefinder/records/lutrisdb.h"
#include "core/savefinder/records/records.h"
#include "support/finderhome.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace hoardwright::savefinder {

void PrintTo(const Record& r, std::ostream* os)
{
    *os << (r.kind == Record::game     ? "game "
            : r.kind == Record::prefix ? "prefix "
                                       : "program ")
        << (r.path.size() > 80 ? r.path.substr(0, 80) + "... (" + std::to_string(r.path.size()) + " bytes)" : r.path);
}

namespace {

namespace fs = std::filesystem;
using hoardwright::testing::ScratchDir;

// The databases' folder, and an empty one where SQLite and anything else
// would put temporary files (SQLite reads SQLITE_TMPDIR, then TMPDIR, once,
// at its first temporary file): set before any test runs, so that a file
// the reader makes there is seen.
class Folders {
public:
    Folders()
    {
        ::setenv("SQLITE_TMPDIR", temp_.path().c_str(), 1);
        ::setenv("TMPDIR", temp_.path().c_str(), 1);
    }
    const ScratchDir& databases() const { return databases_; }
    const ScratchDir& temp() const { return temp_; }

private:
    ScratchDir databases_;
    ScratchDir temp_;
};

const Folders& folders()
{
    static const Folders made;
    return made;
}
[[maybe_unused]] const Folders& kFoldersMadeFirst = folders();

void exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << "\n"
                                                                                  << sql;
}

// A database made by running the script, its own temporary storage in
// memory so that only the reader could write a file in the temp folder.
// The reader caps SQLite's heap for the whole process; a hostile file is
// made as another program would, without it.
void database(const std::string& path, const std::string& script)
{
    const sqlite3_int64 cap = sqlite3_hard_heap_limit64(-1);
    sqlite3_hard_heap_limit64(0);
    struct Restore {
        sqlite3_int64 cap;
        ~Restore() { sqlite3_hard_heap_limit64(cap); }
    } restore {cap};
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    exec(db, "PRAGMA temp_store = MEMORY;");
    exec(db, script);
    ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
}

// A folder of its own below the databases' folder, named for the test,
// with the database made in it: the database's path.
std::string databaseIn(const std::string& name, const std::function<void(const std::string& path)>& make)
{
    const std::string folder = (folders().databases() / name).string();
    testing::buildTree(folder, {testing::Made("pga.db", [&](const std::string& at, const std::string&) { make(at); })});
    return folder + "/pga.db";
}

// Lutris' own table of games.
const std::string kGamesTable =
    "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, sortname TEXT, slug TEXT, installer_slug TEXT, "
    "parent_slug TEXT, platform TEXT, runner TEXT, executable TEXT, directory TEXT, updated DATETIME, "
    "lastplayed INTEGER, installed INTEGER, installed_at INTEGER, year INTEGER, configpath TEXT, "
    "has_custom_banner INTEGER, has_custom_icon INTEGER, has_custom_coverart_big INTEGER, playtime REAL, "
    "service TEXT, service_id TEXT, discord_id TEXT);"
    "CREATE TABLE categories (id INTEGER PRIMARY KEY, name TEXT UNIQUE);";

// Three games as Lutris lists them, played in another order than added;
// the middle one's program is a Windows name, which names no folder here.
const std::string kThreeGames =
    kGamesTable
    + "INSERT INTO games (slug, runner, directory, executable, lastplayed, installed) VALUES "
      "('old', 'wine', '/g/old', '', 1700000100, 1), "
      "('newest', 'linux', '/g/newest', '/g/newest/bin/omen', 1700000300, 1), "
      "('middle', 'wine', '/g/middle', 'C:\\omen.exe', 1700000200, 1);";

const Records kThreeGamesRead = {
    {Record::game, "/g/newest"}, {Record::prefix, "/g/newest"}, {Record::program, "/g/newest/bin/omen"},
    {Record::game, "/g/middle"}, {Record::prefix, "/g/middle"}, {Record::game, "/g/old"},
    {Record::prefix, "/g/old"}};

// The newest games of a library of n, game i played at i, as many as the
// reader keeps.
Records newestOf(int n)
{
    Records out;
    for (int i = n - 1; out.size() < kRecordValues; --i) {
        out.push_back({Record::game, "/g/" + std::to_string(i)});
        out.push_back({Record::prefix, "/g/" + std::to_string(i)});
    }
    return out;
}

// The file grown (or cut) to the given size: SQLite reads only the pages
// its header counts.
void resize(const std::string& path, std::uint64_t size)
{
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
}

struct DatabaseCase {
    const char* name;
    std::function<void(const std::string& path)> build;
    Records expected;
};

const std::vector<DatabaseCase> kDatabases = {
    {"AsLutrisWritesIt", [](const std::string& p) { database(p, kThreeGames); }, kThreeGamesRead},
    // A database once switched to a write-ahead log, closed by its writer:
    // the log is folded back into the file, whose header still says "log".
    {"InWriteAheadLogMode", [](const std::string& p) { database(p, "PRAGMA journal_mode = WAL;" + kThreeGames); },
     kThreeGamesRead},
    {"AtTheSizeBound",
     [](const std::string& p) {
         database(p, kThreeGames);
         resize(p, kLutrisDatabaseBytes);
     },
     kThreeGamesRead},
    {"PastTheSizeBound",
     [](const std::string& p) {
         database(p, kThreeGames);
         resize(p, kLutrisDatabaseBytes + 1);
     },
     {}},
    // More games than any player has: the newest are read, and SQLite
    // keeps no more of them than are read while it sorts.
    {"OneHundredThousandGames",
     [](const std::string& p) {
         database(p, kGamesTable
                         + "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
                           "INSERT INTO games (slug, directory, executable, lastplayed, installed) "
                           "SELECT 'g' || i, '/g/' || i, '', i, 1 FROM n;");
     },
     newestOf(100'000)},
    // A few kilobytes whose "games" is a query: one path of 100 MB, or
    // rows without end that the reader would sort.
    {"GamesAViewOfOneHugePath",
     [](const std::string& p) {
         database(p, "CREATE VIEW games AS SELECT printf('/%.*c', 100000000, 'x') AS directory, '' AS executable, "
                     "1 AS installed, 1 AS lastplayed;");
     },
     {}},
    {"GamesAViewOfEndlessRows",
     [](const std::string& p) {
         database(p, "CREATE VIEW games AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                     "SELECT '/g/' || i AS directory, '' AS executable, 1 AS installed, i AS lastplayed FROM n;");
     },
     {}},
    // A table whose path is computed from nothing when it is read.
    {"GamesWithAComputedHugePath",
     [](const std::string& p) {
         database(p, "CREATE TABLE games (id INTEGER PRIMARY KEY, executable TEXT, installed INTEGER, "
                     "lastplayed INTEGER, directory TEXT AS (printf('/%.*c', 100000000, 'x')));"
                     "INSERT INTO games (executable, installed, lastplayed) VALUES ('', 1, 1);");
     },
     {}},
    // A virtual table's module reads what it likes, as it likes.
    {"GamesAVirtualTable",
     [](const std::string& p) {
         database(p, "CREATE VIRTUAL TABLE games USING fts5(directory, executable, installed, lastplayed);"
                     "INSERT INTO games VALUES ('/g/v', '', 1, 1);");
     },
     {}},
    // A stored path longer than any path: the reading ends there.
    {"GamesWithAStoredHugePath",
     [](const std::string& p) {
         database(p, kGamesTable
                         + "INSERT INTO games (directory, executable, installed, lastplayed) "
                           "VALUES (printf('/%.*c', 1000000, 'x'), '', 1, 1);");
     },
     {}},
};

void PrintTo(const DatabaseCase& c, std::ostream* os)
{
    *os << c.name;
}

// Whatever is created in the temp folder while it is watched.
class TempWatch {
public:
    TempWatch()
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(fd_, folders().temp().path().c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO);
    }
    ~TempWatch() { ::close(fd_); }
    TempWatch(const TempWatch&) = delete;
    TempWatch& operator=(const TempWatch&) = delete;
    bool valid() const { return fd_ >= 0; }
    // Whether anything was made or written there since the watch began.
    bool touched() const
    {
        alignas(struct inotify_event) char events[4096];
        return ::read(fd_, events, sizeof events) > 0;
    }

private:
    int fd_;
};

// The peak memory, in KiB, of a child process that reads the database (or
// reads nothing, given no path): it starts as a copy of this process.
long childPeakKib(const std::string& path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        RecordBudget budget({}, {.bytes = kLutrisDatabaseBytes});
        const Records read = path.empty() ? Records() : lutrisDatabase(path, budget);
        ::_exit(read.size() <= kRecordValues ? 0 : 1);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

class ReadsLutrisDatabase : public ::testing::TestWithParam<DatabaseCase> {};

TEST_P(ReadsLutrisDatabase, WithinItsBoundsWritingNothing)
{
    const DatabaseCase& c = GetParam();
    const std::string path = databaseIn(c.name, c.build);
    const std::string folder = fs::path(path).parent_path().string();
    ASSERT_TRUE(fs::is_regular_file(path));

    const TempWatch watch;
    ASSERT_TRUE(watch.valid());
    RecordBudget budget({}, {.bytes = kLutrisDatabaseBytes});
    EXPECT_EQ(lutrisDatabase(path, budget), c.expected);
    EXPECT_FALSE(watch.touched()) << "a file was made or written in the temp folder";
    EXPECT_TRUE(fs::is_empty(folders().temp().path()));
    // Nothing beside the database either: no journal, log or lock file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    // Beyond what a copy of this process holds: the database's copy (at
    // most 16 MiB) and SQLite's capped heap, far below what a hostile file
    // would take unbounded (a path of 100 MB alone).
    const long idle = childPeakKib({});
    const long peak = childPeakKib(path);
    ASSERT_GT(idle, 0);
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak - idle, 80 * 1024) << "KiB at peak, beyond " << idle << " KiB of a child that reads nothing";
}

INSTANTIATE_TEST_SUITE_P(Databases, ReadsLutrisDatabase, ::testing::ValuesIn(kDatabases),
                         [](const ::testing::TestParamInfo<DatabaseCase>& info) {
                             return std::string(info.param.name);
                         });

// Rows only in the write-ahead log, beside a file whose writer still holds
// it open: the file alone is read, as it was last folded back, and neither
// the log nor its index is opened or changed.
TEST(LutrisDatabase, ReadsTheFileAloneBesideALiveLog)
{
    const std::string path =
        databaseIn("LiveLog", [](const std::string& p) { database(p, "PRAGMA journal_mode = WAL;" + kThreeGames); });
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    exec(writer, "PRAGMA wal_autocheckpoint = 0; INSERT INTO games (slug, directory, executable, lastplayed, "
                 "installed) VALUES ('later', '/g/later', '', 1700000400, 1);");
    ASSERT_TRUE(fs::exists(path + "-wal"));
    const auto logBefore = fs::last_write_time(path + "-wal");
    const auto logSize = fs::file_size(path + "-wal");

    RecordBudget budget({}, {.bytes = kLutrisDatabaseBytes});
    EXPECT_EQ(lutrisDatabase(path, budget), kThreeGamesRead);
    EXPECT_EQ(fs::last_write_time(path + "-wal"), logBefore);
    EXPECT_EQ(fs::file_size(path + "-wal"), logSize);
    sqlite3_close(writer);
}

// The database swapped with a FIFO over and over, as a hostile program
// could while the search reads it: a FIFO is never opened, so no read
// waits for a writer, and each read gives the games or nothing.
TEST(LutrisDatabase, SwappedWithAFifoIsNeverOpened)
{
    const std::string path = databaseIn("Swapped", [](const std::string& p) { database(p, kThreeGames); });
    const std::string fifo = fs::path(path).parent_path().string() + "/other";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    std::atomic<bool> done {false};
    std::atomic<int> swaps {0};
    std::atomic<int> fifoOpened {0};
    // Swaps the two names, each swap atomic.
    std::thread swapper([&] {
        while (!done) {
            if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE) == 0)
                ++swaps;
        }
    });
    // A writer that opens only where a reader has the FIFO open, and so
    // also lets go of a reader waiting for one (the test ends either way).
    std::thread spy([&] {
        while (!done) {
            for (const std::string& name : {path, fifo}) {
                const int fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    struct stat st {};
                    if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode))
                        ++fifoOpened;
                    ::close(fd);
                }
            }
        }
    });
    for (int i = 0; i < 300; ++i) {
        RecordBudget budget({}, {.bytes = kLutrisDatabaseBytes});
        const Records found = lutrisDatabase(path, budget);
        EXPECT_TRUE(found.empty() || found == kThreeGamesRead);
    }
    done = true;
    swapper.join();
    spy.join();
    EXPECT_EQ(fifoOpened.load(), 0);
    EXPECT_GT(swaps.load(), 0);
    // The database back at its name is read as before.
    if (fs::is_fifo(path)) {
        ASSERT_EQ(::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE), 0);
    }
    RecordBudget budget({}, {.bytes = kLutrisDatabaseBytes});
    EXPECT_EQ(lutrisDatabase(path, budget), kThreeGamesRead);
}

}  // namespace
}  // namespace hoardwright::savefinder
