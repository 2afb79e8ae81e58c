#include "core/savefinder/records/lutrisdb.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace hoardwright::savefinder {

namespace {

// SQLite asks the budget once per this many of its steps: a query over a
// hostile database ends within the budget like any other record file.
constexpr int kStepsPerNode = 1000;

// A path as an SQLite URI file name: what would end the path or start an
// escape is written as %XX.
std::string uriOf(const std::string& path)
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
            uri += c;
        }
    }
    return uri + "?immutable=1&mode=ro";
}

class Database {
public:
    explicit Database(const std::string& uri)
    {
        if (sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr)
            != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~Database() { sqlite3_close(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    sqlite3* get() const { return db_; }

private:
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

}  // namespace

Records lutrisDatabase(const std::string& path, RecordBudget& budget)
{
    Records out;
    char real[PATH_MAX];
    struct stat st {};
    if (!::realpath(path.c_str(), real) || ::lstat(real, &st) != 0 || !S_ISREG(st.st_mode))
        return out;
    Database db(uriOf(real));
    if (!db.get())
        return out;
    sqlite3_progress_handler(
        db.get(), kStepsPerNode, [](void* b) { return static_cast<RecordBudget*>(b)->visit() ? 0 : 1; }, &budget);
    // Older databases may lack a column: then the folders alone.
    Statement query(db.get(), "SELECT directory, executable FROM games WHERE directory <> '' OR executable <> '' "
                              "ORDER BY installed DESC, lastplayed DESC");
    Statement plain(db.get(), "SELECT directory FROM games");
    sqlite3_stmt* rows = query.get() ? query.get() : plain.get();
    if (!rows)
        return out;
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

}  // namespace hoardwright::savefinder
