// The launchers' records as the Windows program reads them (under Wine, the
// Linux home's, through drive Z:): the same readers as the Linux program,
// over libyaml and SQLite cross-built from Debian's sources and
// nlohmann-json's headers, and the Windows half of the record-file opener.
// What was left out of the libraries to save space must not be what a
// reader needs.

#include "scratch.h"

#include "core/savefinder/places/winehome_windows.h"
#include "core/savefinder/places/winepaths.h"
#include "core/savefinder/records/jsonrecords.h"
#include "core/savefinder/records/lutrisdb.h"
#include "core/savefinder/records/settingsfile.h"
#include "core/savefinder/records/yamlrecords.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace hoardwright::wintest {
namespace {

// A Lutris game file as Lutris writes it, its folders named in UTF-8.
constexpr const char* kLutrisGame = "game:\n"
                                    "  exe: /media/deck/Spiele/Dark Omen \xc3\x9c\x62\x65r/DARKOMEN.EXE\n"
                                    "  prefix: /home/deck/Games/dark-omen\n"
                                    "system:\n"
                                    "  env: {}\n";

namespace sf = savefinder;

TEST(WindowsRecords, YamlReadsALutrisGameFile)
{
    sf::RecordBudget budget;
    EXPECT_EQ(sf::lutrisGameFile(kLutrisGame, budget),
              (sf::Records {{sf::Record::prefix, "/home/deck/Games/dark-omen"},
                            {sf::Record::program, "/media/deck/Spiele/Dark Omen \xc3\x9c\x62\x65r/DARKOMEN.EXE"}}));
    EXPECT_TRUE(sf::lutrisGameFile("game: [unclosed\n  exe: \"\n", budget).empty());
}

TEST(WindowsRecords, JsonReadsHeroicsInstalledList)
{
    sf::RecordBudget budget;
    EXPECT_EQ(sf::heroicGogInstalled(R"({"installed":[{"appName":"1207658869",
        "install_path":"/run/media/deck/SD/Heroic/Dark Omen","platform":"windows"}]})",
                                     budget),
              (sf::Records {{sf::Record::game, "/run/media/deck/SD/Heroic/Dark Omen"}}));
    EXPECT_TRUE(sf::heroicGogInstalled(R"({"installed": [)", budget).empty());
}

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

Db open(const std::string& uri, int flags)
{
    sqlite3* db = nullptr;
    const int result = sqlite3_open_v2(uri.c_str(), &db, flags | SQLITE_OPEN_URI, nullptr);
    Db owned(db);
    if (result != SQLITE_OK)
        ADD_FAILURE() << uri << ": " << (db ? sqlite3_errmsg(db) : sqlite3_errstr(result));
    return result == SQLITE_OK ? std::move(owned) : Db();
}

int exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The result of a query's first step, and its first column when a row.
std::pair<int, std::string> firstRow(sqlite3* db, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        return {sqlite3_errcode(db), sqlite3_errmsg(db)};
    const Statement statement(raw);
    const int step = sqlite3_step(raw);
    if (step != SQLITE_ROW)
        return {step, {}};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    return {step, text ? text : ""};
}

TEST(WindowsRecords, SqliteReadsAGameDatabaseInMemoryOrderedAsLutrisIs)
{
    const Db db = open("file:pga?mode=memory", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(db);
    ASSERT_EQ(exec(db.get(), "CREATE TABLE games (directory TEXT, executable TEXT, installed INTEGER);"
                             "INSERT INTO games VALUES ('/old', '', 0), ('/games/dark-omen', '/games/x.exe', 1);"),
              SQLITE_OK)
        << sqlite3_errmsg(db.get());
    // ORDER BY over an unindexed column sorts in a temporary table, kept in
    // memory in this build.
    EXPECT_EQ(firstRow(db.get(), "SELECT directory FROM games ORDER BY installed DESC"),
              std::make_pair(SQLITE_ROW, std::string("/games/dark-omen")));
    EXPECT_NE(sqlite3_threadsafe(), 0) << "the save search's threads each open their own database";
}

TEST(WindowsRecords, SqliteKeepsTheReadersBounds)
{
    const Db db = open("file:bounds?mode=memory", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(db);

    // A step budget through the progress handler ends an endless query.
    int calls = 0;
    sqlite3_progress_handler(
        db.get(), 1000, [](void* count) { return ++*static_cast<int*>(count) > 5 ? 1 : 0; }, &calls);
    EXPECT_EQ(firstRow(db.get(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                                 "SELECT count(*) FROM n")
                  .first,
              SQLITE_INTERRUPT);
    sqlite3_progress_handler(db.get(), 0, nullptr, nullptr);

    // A value's length limit.
    const int length = sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, 1000);
    EXPECT_EQ(firstRow(db.get(), "SELECT randomblob(2000)").first, SQLITE_TOOBIG);
    sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, length);

    // The heap limit holds only where SQLite counts its memory: a build
    // without memory statistics would let this allocation through.
    const sqlite3_int64 before = sqlite3_hard_heap_limit64(-1);
    sqlite3_hard_heap_limit64(sqlite3_memory_used() + 4 * 1024 * 1024);
    EXPECT_EQ(firstRow(db.get(), "SELECT length(randomblob(16000000))").first, SQLITE_NOMEM);
    sqlite3_hard_heap_limit64(before);
    EXPECT_EQ(firstRow(db.get(), "SELECT length(randomblob(16000000))"),
              std::make_pair(SQLITE_ROW, std::string("16000000")));
}

std::string utf8Of(const std::filesystem::path& path)
{
    const auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

TEST(WindowsRecords, LutrisDatabaseReadAtAUtf8Path)
{
    // Non-ASCII and a space in the folder's name: the opener's paths are
    // UTF-8, and Windows is asked with its wide calls.
    ScratchDir dir;
    const std::filesystem::path folder = dir / L"Lutris \u00dcbersicht \u30b2\u30fc\u30e0";
    std::filesystem::create_directories(folder);
    const std::string path = utf8Of(folder / L"pga.db");
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
        const Db writer(raw);
        ASSERT_EQ(exec(writer.get(), "CREATE TABLE games (directory TEXT, executable TEXT, installed INTEGER, "
                                     "lastplayed INTEGER); INSERT INTO games VALUES ('/old', '', 0, 0), "
                                     "('/games/dark-omen', '/games/dark-omen/x.exe', 1, 5);"),
                  SQLITE_OK);
    }
    sf::RecordBudget budget;
    EXPECT_EQ(sf::lutrisDatabase(path, budget), (sf::Records {{sf::Record::game, "/games/dark-omen"},
                                                              {sf::Record::prefix, "/games/dark-omen"},
                                                              {sf::Record::program, "/games/dark-omen/x.exe"},
                                                              {sf::Record::game, "/old"},
                                                              {sf::Record::prefix, "/old"}}));
}

// The Windows half of the record-file opener: a plain file within the
// bound, whole, and which file it is; nothing else.
TEST(WindowsRecords, TheOpenerReadsPlainFilesWithinTheBoundOnly)
{
    ScratchDir dir;
    const std::filesystem::path file = dir / L"config.json";
    std::ofstream(file, std::ios::binary) << "{\"a\": 1}";
    const std::string path = utf8Of(file);

    const auto read = sf::loadRecordFile(path, 64);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bytes, "{\"a\": 1}");
    EXPECT_FALSE(sf::loadRecordFile(path, 3)) << "larger than the bound";
    EXPECT_FALSE(sf::loadRecordFile(utf8Of(dir / L"missing.json"), 64));
    EXPECT_FALSE(sf::loadRecordFile(utf8Of(dir.path()), 64)) << "a folder";
    EXPECT_FALSE(sf::loadRecordFile("", 64));

    // Two names of one file are one file.
    const std::filesystem::path other = dir / L"other.json";
    ASSERT_TRUE(CreateHardLinkW(other.c_str(), file.c_str(), nullptr));
    const auto again = sf::loadRecordFile(utf8Of(other), 64);
    ASSERT_TRUE(again);
    EXPECT_EQ(std::make_pair(again->volume, again->index), std::make_pair(read->volume, read->index));
}

// Under Wine the Linux root is drive Z:. The kernel's files and the
// devices are never read, whatever name leads there.
TEST(WindowsRecords, TheOpenerLeavesTheLinuxKernelsFilesUnderWine)
{
    if (!sf::runningUnderWine())
        GTEST_SKIP() << "not under Wine";
    for (const char* path : {"Z:\\proc\\self\\status", "Z:\\proc\\self\\environ", "Z:\\dev\\zero", "Z:\\dev\\null",
                             "Z:\\sys\\kernel\\mm\\transparent_hugepage\\enabled", "Z:\\dev\\stdin"})
        EXPECT_FALSE(sf::loadRecordFile(path, 1 << 20)) << path;
}

// A FIFO is never opened: opening one waits for a writer, which would hold
// a search thread for good. The test run makes one on the Linux side.
TEST(WindowsRecords, TheOpenerLeavesAFifoUnopenedUnderWine)
{
    const char* fifo = std::getenv("HOARDWRIGHT_TEST_FIFO");
    if (!sf::runningUnderWine() || !fifo || !*fifo)
        GTEST_SKIP() << "no FIFO made by the test run";
    const auto path = sf::zDrivePath(fifo);
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(sf::loadRecordFile(path, 1 << 20));
}

}  // namespace
}  // namespace hoardwright::wintest
