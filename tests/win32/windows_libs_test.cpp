// The libraries the launchers' records are read with, as the Windows build
// links them (scripts/windows-libs.sh, cmake/windows-deps.cmake): yaml-cpp
// and SQLite cross-built from Debian's sources, nlohmann-json's headers.
// Each is driven the way a record reader drives it, under Wine or Windows:
// what was left out of them to save space must not be what a reader needs.

#include "scratch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <yaml-cpp/yaml.h>

#include <cstdint>
#include <filesystem>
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

TEST(WindowsLibs, YamlReadsALutrisGameFile)
{
    const YAML::Node game = YAML::Load(kLutrisGame);
    EXPECT_EQ(game["game"]["exe"].as<std::string>(), "/media/deck/Spiele/Dark Omen \xc3\x9c\x62\x65r/DARKOMEN.EXE");
    EXPECT_EQ(game["game"]["prefix"].as<std::string>(), "/home/deck/Games/dark-omen");
    EXPECT_FALSE(game["game"]["working_dir"]);
}

TEST(WindowsLibs, YamlErrorsAreCaughtAcrossTheLibrary)
{
    // Thrown inside the static library, caught here: the runtime's
    // unwinding (DWARF on 32-bit, SEH on 64-bit) spans both.
    EXPECT_THROW(YAML::Load("game: [unclosed\n  exe: \"\n"), YAML::ParserException);
    EXPECT_THROW(YAML::Load(kLutrisGame)["game"]["exe"].as<int>(), YAML::BadConversion);
}

TEST(WindowsLibs, JsonReadsHeroicsInstalledList)
{
    const auto installed = nlohmann::json::parse(R"({"installed":[{"appName":"1207658869",
        "install_path":"/run/media/deck/SD/Heroic/Dark Omen","platform":"windows"}]})");
    ASSERT_TRUE(installed.at("installed").is_array());
    EXPECT_EQ(installed["installed"][0].value("install_path", ""), "/run/media/deck/SD/Heroic/Dark Omen");
    EXPECT_THROW([[maybe_unused]] const auto broken = nlohmann::json::parse(R"({"installed": [)"),
                 nlohmann::json::parse_error);
    EXPECT_TRUE(nlohmann::json::parse("{", nullptr, false).is_discarded());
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

TEST(WindowsLibs, SqliteReadsAGameDatabaseInMemoryOrderedAsLutrisIs)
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

TEST(WindowsLibs, SqliteKeepsTheReadersBounds)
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

// A path as an SQLite URI file name, as the Linux reader writes it.
std::string uriOf(const std::string& path, const char* query)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '?' || c == '#' || c == '%' || u < 0x20 || u >= 0x7f) {
            uri += '%';
            uri += hex[u >> 4];
            uri += hex[u & 15];
        } else {
            uri += c == '\\' ? '/' : c;
        }
    }
    return uri + '?' + query;
}

TEST(WindowsLibs, SqliteOpensAFileByItsUtf8PathReadOnly)
{
    // Non-ASCII and a space in the folder's name: SQLite's file names are
    // UTF-8, and this build has only Windows' wide calls to open them with.
    ScratchDir dir;
    const std::filesystem::path folder = dir / L"Lutris \u00dcbersicht \u30b2\u30fc\u30e0";
    std::filesystem::create_directories(folder);
    const auto u8 = (folder / L"pga.db").u8string();
    const std::string path(u8.begin(), u8.end());
    {
        const Db writer = open(uriOf(path, "mode=rwc"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        ASSERT_TRUE(writer);
        ASSERT_EQ(exec(writer.get(), "CREATE TABLE games (directory TEXT); INSERT INTO games VALUES ('/g');"),
                  SQLITE_OK);
    }
    ASSERT_TRUE(std::filesystem::exists(folder / L"pga.db")) << "the database went elsewhere";
    const Db reader = open(uriOf(path, "immutable=1&mode=ro"), SQLITE_OPEN_READONLY);
    ASSERT_TRUE(reader);
    EXPECT_EQ(firstRow(reader.get(), "SELECT directory FROM games"), std::make_pair(SQLITE_ROW, std::string("/g")));
    EXPECT_NE(exec(reader.get(), "INSERT INTO games VALUES ('/h')"), SQLITE_OK) << "opened read only";
}

}  // namespace
}  // namespace hoardwright::wintest
