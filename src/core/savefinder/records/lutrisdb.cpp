#include "core/savefinder/records/lutrisdb.h"

#include "core/savefinder/records/settingsfile.h"

#include <sqlite3.h>

#include <memory>
#include <string_view>
#include <utility>

namespace hoardwright::savefinder {

namespace {

// SQLite asks the budget once per this many of its steps: a query over a
// hostile database ends within the budget like any other record file.
constexpr int kStepsPerNode = 1000;

// A path is short: no value Lutris writes comes near this, and no row may
// make SQLite build a longer one.
constexpr int kValueBytes = 64 * 1024;

// The smallest file SQLite can read: its header alone is 100 bytes, and a
// page no smaller than 512.
constexpr std::uint64_t kSmallestDatabase = 512;

// The file's bytes as SQLite reads them in memory: read at one moment, so
// a Lutris writing meanwhile costs at most a torn copy, which SQLite then
// finds damaged. False when it is too small or too large to be one.
bool asImage(std::string& file, const RecordBudget& budget)
{
    if (file.size() < kSmallestDatabase || file.size() > budget.bytes())
        return false;
    // A database once switched to a write-ahead log says so in its header;
    // SQLite would then look for the log, which a copy in memory has not.
    // The copy is read as the file alone, as a reader that finds no log
    // would.
    if (file[18] == 2 && file[19] == 2)
        file[18] = file[19] = 1;
    return true;
}

// SQLite's memory is capped for the whole program, which uses SQLite only
// here: past the cap an allocation fails and the query ends with what it
// read. A cap set before, by whoever embeds this, is kept.
void capSqliteHeap()
{
    static const bool capped = [] {
        if (sqlite3_hard_heap_limit64(-1) == 0)
            sqlite3_hard_heap_limit64(kSqliteHeapBytes);
        return true;
    }();
    (void)capped;
}

class Database {
public:
    explicit Database(std::string& image)
    {
        // A database in memory, which the copy then replaces: SQLite never
        // sees the file's name.
        if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_PRIVATECACHE,
                            nullptr)
            != SQLITE_OK) {
            close();
            return;
        }
        // Whatever a hostile schema asks, nothing runs but the query: no
        // view or trigger, no function it names that SQLite does not mark
        // harmless, and the schema itself cannot be changed.
        for (const int option : {SQLITE_DBCONFIG_ENABLE_VIEW, SQLITE_DBCONFIG_ENABLE_TRIGGER,
                                 SQLITE_DBCONFIG_TRUSTED_SCHEMA, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION})
            sqlite3_db_config(db_, option, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, kValueBytes);
        sqlite3_limit(db_, SQLITE_LIMIT_SQL_LENGTH, kValueBytes);
        sqlite3_limit(db_, SQLITE_LIMIT_EXPR_DEPTH, 100);
        sqlite3_limit(db_, SQLITE_LIMIT_COMPOUND_SELECT, 10);
        sqlite3_limit(db_, SQLITE_LIMIT_VDBE_OP, 10'000);
        sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
        sqlite3_limit(db_, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
        sqlite3_limit(db_, SQLITE_LIMIT_WORKER_THREADS, 0);
        // Temporary tables and sorts in memory, under the heap cap: never
        // a file in the temporary folder.
        if (sqlite3_exec(db_, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr) != SQLITE_OK
            || sqlite3_deserialize(db_, "main", reinterpret_cast<unsigned char*>(image.data()),
                                   static_cast<sqlite3_int64>(image.size()), static_cast<sqlite3_int64>(image.size()),
                                   SQLITE_DESERIALIZE_READONLY)
                   != SQLITE_OK)
            close();
    }
    ~Database() { close(); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    sqlite3* get() const { return db_; }

private:
    void close()
    {
        sqlite3_close(db_);
        db_ = nullptr;
    }
    sqlite3* db_ = nullptr;
};

class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

std::string textAt(sqlite3_stmt* row, int column)
{
    if (column >= sqlite3_column_count(row) || sqlite3_column_type(row, column) != SQLITE_TEXT)
        return {};
    const auto* text = sqlite3_column_text(row, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(row, column)))
                : std::string();
}

// "games" is an ordinary table, stored in the file: not a view, whose
// query could yield anything, nor a virtual table, whose module could read
// anything, and with no column computed from others.
bool gamesIsATable(sqlite3* db)
{
    const Statement schema(db,
                           "SELECT count(*), sum(type = 'table' AND sql LIKE 'CREATE TABLE%') FROM main.sqlite_schema "
                           "WHERE name = 'games' COLLATE NOCASE");
    if (!schema.get() || sqlite3_step(schema.get()) != SQLITE_ROW || sqlite3_column_int(schema.get(), 0) != 1
        || sqlite3_column_int(schema.get(), 1) != 1)
        return false;
    const Statement computed(db, "SELECT count(*) FROM pragma_table_xinfo('games', 'main') WHERE hidden <> 0");
    return computed.get() && sqlite3_step(computed.get()) == SQLITE_ROW && sqlite3_column_int(computed.get(), 0) == 0;
}

}  // namespace

Records lutrisGames(std::string file, RecordBudget& budget)
{
    Records out;
    if (!asImage(file, budget))
        return out;
    capSqliteHeap();
    Database db(file);
    if (!db.get())
        return out;
    sqlite3_progress_handler(
        db.get(), kStepsPerNode, [](void* b) { return static_cast<RecordBudget*>(b)->visit() ? 0 : 1; }, &budget);
    if (!gamesIsATable(db.get()))
        return out;
    // Every row asked for yields a place, and no more rows are asked for
    // than the file may yield places: SQLite keeps only that many while it
    // sorts, in memory. Older databases may lack a column: then the
    // folders alone, in the file's order.
    Statement query(db.get(), "SELECT directory, executable FROM main.games "
                              "WHERE directory <> '' OR substr(executable, 1, 1) = '/' "
                              "ORDER BY installed DESC, lastplayed DESC LIMIT ?1");
    Statement plain(db.get(), "SELECT directory FROM main.games WHERE directory <> '' LIMIT ?1");
    sqlite3_stmt* rows = query.get() ? query.get() : plain.get();
    if (!rows)
        return out;
    sqlite3_bind_int64(rows, 1, static_cast<sqlite3_int64>(kRecordValues));
    while (budget.roomFor() && sqlite3_step(rows) == SQLITE_ROW) {
        // A Windows game's folder in Lutris is its prefix, a native one's
        // the game itself: which it is shows only on the disk.
        const std::string folder = textAt(rows, 0);
        budget.add(out, Record::game, folder);
        budget.add(out, Record::prefix, folder);
        if (const std::string program = textAt(rows, 1); !program.empty() && program.front() == '/')
            budget.add(out, Record::program, program);
    }
    return out;
}

Records lutrisDatabase(const std::string& path, RecordBudget& budget)
{
    auto file = loadRecordFile(path, budget.bytes());
    return file ? lutrisGames(std::move(file->bytes), budget) : Records();
}

}  // namespace hoardwright::savefinder
