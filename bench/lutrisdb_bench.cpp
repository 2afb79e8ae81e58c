// What reading Lutris' game database costs: each database, as Lutris writes
// it and as hostile files lay it out, read once in a child process, with
// the child's peak memory, CPU time and the bytes it wrote (the kernel's
// write_bytes: what reached, or would have reached, the disk).
//
//     lutrisdb_bench [--stop-after SECONDS] [FOLDER]
//
// The databases are made in FOLDER (a new folder in the current one
// otherwise), SQLite's temporary files go to FOLDER/temp. A read still
// going after SECONDS (10 unless told) is stopped, as the search stops it
// when the player closes the dialog.

#include "core/savefinder/records/lutrisdb.h"
#include "core/savefinder/records/records.h"

#include <sqlite3.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using hoardwright::savefinder::kLutrisDatabaseBytes;
using hoardwright::savefinder::lutrisDatabase;
using hoardwright::savefinder::RecordBudget;
using hoardwright::savefinder::Records;

// Opens the file at path, creating it if absent, and runs the script's statements in order up to
// the first that fails. On failure the message goes to stderr and the result is false, which ends
// the whole run in main.
bool database(const std::string& path, const std::string& script)
{
    sqlite3* db = nullptr;
    char* error = nullptr;
    const bool made =
        sqlite3_open(path.c_str(), &db) == SQLITE_OK
        && sqlite3_exec(db, ("PRAGMA temp_store = MEMORY;" + script).c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    // When the open itself fails, sqlite3_exec never runs and error stays null, so the text comes
    // from the handle. That text belongs to the handle and has to be printed before the close.
    if (!made)
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    sqlite3_close(db);
    return made;
}

const std::string kGamesTable =
    "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, sortname TEXT, slug TEXT, installer_slug TEXT, "
    "parent_slug TEXT, platform TEXT, runner TEXT, executable TEXT, directory TEXT, updated DATETIME, "
    "lastplayed INTEGER, installed INTEGER, installed_at INTEGER, year INTEGER, configpath TEXT, "
    "has_custom_banner INTEGER, has_custom_icon INTEGER, has_custom_coverart_big INTEGER, playtime REAL, "
    "service TEXT, service_id TEXT, discord_id TEXT);";

// A script for n rows, numbered from 0. With n = 300 the recursion goes on while i < 299, so it
// yields 0 to 299, and lastplayed runs from 1700000000 to 1700000299. The first row does not
// depend on n, so even n = 0 gives one game.
std::string games(int n)
{
    return kGamesTable + "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "
           + std::to_string(n - 1)
           + ") INSERT INTO games (slug, runner, directory, executable, lastplayed, installed, configpath) "
             "SELECT 'game-' || i, 'wine', '/home/player/Games/game-' || i, '', 1700000000 + i, 1, "
             "'game-' || i || '-1700000000' FROM n;";
}

struct Case {
    const char* name;
    std::function<bool(const std::string&)> build;
};

const std::vector<Case> kCases = {
    {"as Lutris writes it, 300 games", [](const std::string& p) { return database(p, games(300)); }},
    {"100,000 games", [](const std::string& p) { return database(p, games(100'000)); }},
    {"past the size bound (20 MiB)",
     [](const std::string& p) { return database(p, games(300)) && (fs::resize_file(p, 20 * 1024 * 1024), true); }},
    {"games a view of one 100 MB path",
     [](const std::string& p) {
         // The precision in '%.*c' repeats the character, so the path is 100,000,001 characters
         // long. The file stays small, since a view stores only its query and the text is made
         // while reading.
         return database(p, "CREATE VIEW games AS SELECT printf('/%.*c', 100000000, 'x') AS directory, "
                            "'' AS executable, 1 AS installed, 1 AS lastplayed;");
     }},
    {"games a view of endless rows",
     [](const std::string& p) {
         // The recursion has no WHERE, so the rows have no end of their own and the reader has to
         // stop.
         return database(p, "CREATE VIEW games AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                            "SELECT '/g/' || i AS directory, '' AS executable, 1 AS installed, i AS lastplayed "
                            "FROM n;");
     }},
    {"games with a computed 100 MB path",
     [](const std::string& p) {
         // A generated column not marked STORED is computed on each read, so the row on disk holds
         // none of the long path.
         return database(p, "CREATE TABLE games (id INTEGER PRIMARY KEY, executable TEXT, installed INTEGER, "
                            "lastplayed INTEGER, directory TEXT AS (printf('/%.*c', 100000000, 'x')));"
                            "INSERT INTO games (executable, installed, lastplayed) VALUES ('', 1, 1);");
     }},
    {"games with a stored 1 MB path",
     [](const std::string& p) {
         // Here printf runs once, at the insert, so the 1,000,001 characters really lie in the
         // file.
         return database(p, kGamesTable
                                + "INSERT INTO games (directory, executable, installed, lastplayed) "
                                  "VALUES (printf('/%.*c', 1000000, 'x'), '', 1, 1);");
     }},
    {"games a virtual table",
     [](const std::string& p) {
         // Needs an SQLite built with FTS5; without it this build fails and main returns 1.
         return database(p, "CREATE VIRTUAL TABLE games USING fts5(directory, executable, installed, lastplayed);"
                            "INSERT INTO games VALUES ('/g/v', '', 1, 1);");
     }},
};

struct Io {
    unsigned long long writeBytes = 0;
    // Bytes handed to write calls, whether or not they reach a disk.
    unsigned long long wchar = 0;
};

// The counters are those of the calling process, so measure calls this inside the child. If the
// file cannot be read, both stay 0.
Io ownIo()
{
    Io io;
    std::ifstream in("/proc/self/io");
    std::string key;
    unsigned long long value = 0;
    while (in >> key >> value) {
        if (key == "write_bytes:")
            io.writeBytes = value;
        else if (key == "wchar:")
            io.wchar = value;
    }
    return io;
}

// Crosses the pipe as raw bytes, so it must hold plain numbers only: a string or pointer would
// mean nothing in the parent.
struct Result {
    std::size_t records = 0;
    std::size_t longest = 0;
    Io io;
};

// Reads the database in a child; its peak memory and CPU time from the
// kernel, what it read and wrote from the child itself.
void measure(const char* name, const std::string& path, double stopAfter)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return;
    // A process's peak memory never falls again, so each database gets a process of its own.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        Result r;
        const Io before = ownIo();
        if (!path.empty()) {
            const auto start = std::chrono::steady_clock::now();
            RecordBudget budget(
                [&] {
                    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > stopAfter;
                },
                {.bytes = kLutrisDatabaseBytes});
            const Records read = lutrisDatabase(path, budget);
            r.records = read.size();
            for (const auto& record : read)
                r.longest = std::max(r.longest, record.path.size());
        }
        const Io after = ownIo();
        // Both samples are taken before the result is written to the pipe, so that write is not
        // counted.
        r.io = {after.writeBytes - before.writeBytes, after.wchar - before.wchar};
        (void)!::write(pipeFds[1], &r, sizeof r);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    Result r;
    // The parent has closed its own write end, so a child that dies early makes this read return 0
    // instead of blocking; the row then shows zeros and is marked as failed.
    const bool got = ::read(pipeFds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    ::close(pipeFds[0]);
    int status = 0;
    // wait4 gives the usage of this one child, where RUSAGE_CHILDREN would give the largest peak
    // of all children so far.
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                       + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const unsigned long long fileBytes = path.empty() ? 0 : fs::file_size(path);
    // Linux gives ru_maxrss in KiB, so 2048 prints as 2.0 MiB. The column widths must match the
    // header in main.
    std::printf("| %-34s | %10llu | %8.1f | %7.2f | %12llu | %12llu | %7zu | %10zu |%s\n", name, fileBytes,
                static_cast<double>(usage.ru_maxrss) / 1024.0, cpu, r.io.writeBytes, r.io.wchar, r.records, r.longest,
                got && WIFEXITED(status) ? "" : " (child failed)");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    double stopAfter = 10;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stop-after") == 0 && i + 1 < argc)
            stopAfter = std::atof(argv[++i]);
        else
            folder = argv[i];
    }
    if (folder.empty()) {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char pattern[] = "lutrisdb-bench-XXXXXX";
        if (!::mkdtemp(pattern))
            return 1;
        folder = fs::absolute(pattern).string();
    }
    // The folder and both variables must be in place before the first fork, as the children
    // inherit the environment.
    fs::create_directories(folder + "/temp");
    ::setenv("SQLITE_TMPDIR", (folder + "/temp").c_str(), 1);
    ::setenv("TMPDIR", (folder + "/temp").c_str(), 1);

    std::printf("| %-34s | %10s | %8s | %7s | %12s | %12s | %7s | %10s |\n", "database", "file bytes", "peak MiB",
                "CPU s", "write_bytes", "wchar", "records", "longest");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(36, '-').c_str(), std::string(12, '-').c_str(),
                std::string(10, '-').c_str(), std::string(9, '-').c_str(), std::string(14, '-').c_str(),
                std::string(14, '-').c_str(), std::string(9, '-').c_str(), std::string(12, '-').c_str());
    // An empty path skips the read, giving the baseline to compare the other rows with.
    measure("(the process alone, nothing read)", "", stopAfter);
    int n = 0;
    for (const Case& c : kCases) {
        // Files are named by position, db1.db for the first case, and an existing one is used
        // again without building. After inserting or reordering cases, use a new folder, or old
        // files will be measured under the wrong names.
        const std::string path = folder + "/db" + std::to_string(++n) + ".db";
        if (!fs::exists(path) && !c.build(path))
            return 1;
        measure(c.name, path, stopAfter);
    }
    return 0;
}
