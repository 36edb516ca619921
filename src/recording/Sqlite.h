// A thin hold on SQLite's C interface for the recordings: a connection and a prepared statement
// that release themselves on every path, and the error texts a user reads.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin::sql {

struct DbClose {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;

// One prepared statement; bind by position (1 first), step, read columns (0 first).
class Statement final {
public:
    Statement() = default;
    Statement(sqlite3* db, std::string_view text);
    Statement(Statement&& other) noexcept : m_stmt(other.m_stmt) { other.m_stmt = nullptr; }
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(m_stmt); }

    bool valid() const { return m_stmt != nullptr; }
    // The result code of the prepare (SQLITE_OK when valid).
    int prepareResult() const { return m_prepareResult; }

    Statement& bind(int index, int64_t value);
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, std::optional<int64_t> value);
    Statement& bindNull(int index);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Steps until done; the result code (SQLITE_DONE on success).
    int run();
    void reset();

    int64_t integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    std::optional<int64_t> optionalInteger(int column) const;
    std::string text(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_prepareResult = SQLITE_OK;
};

// Runs statements without results (one or several separated by ';'); the result code.
int exec(sqlite3* db, const char* text);

// What went wrong, for a person: "disk full", "Permission denied", "database disk image is
// malformed" ... The system's reason when SQLite has one (sqlite3_system_errno), else SQLite's.
std::string reason(sqlite3* db, int code);

// Codes that say the file itself is not what it should be (damaged, not a database).
inline bool damaged(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace tarvelin::sql
