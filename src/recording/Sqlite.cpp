// The SQLite connection and statement holds, and the error texts.
#include "recording/Sqlite.h"

#include <cstring>

namespace tarvelin::sql {

Statement::Statement(sqlite3* db, std::string_view text)
{
    // The length is passed along, so the view needs no terminating zero. Only the first statement
    // in text is compiled, and a failure is kept for step() to return.
    m_prepareResult = sqlite3_prepare_v2(db, text.data(), static_cast<int>(text.size()), &m_stmt, nullptr);
    if (m_prepareResult != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    // Without this check, assigning a statement to itself would finalize the handle it is about to
    // keep.
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = other.m_stmt;
        m_prepareResult = other.m_prepareResult;
        // Ownership moves here; otherwise both destructors would finalize the same handle.
        other.m_stmt = nullptr;
    }
    return *this;
}

Statement& Statement::bind(int index, int64_t value)
{
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

Statement& Statement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away before
    // step().
    sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(int index, std::optional<int64_t> value)
{
    if (value)
        return bind(index, *value);
    return bindNull(index);
}

Statement& Statement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

int Statement::step()
{
    // A failed prepare surfaces here as its own code. A default-made statement holds SQLITE_OK,
    // which would read as success, so it gives SQLITE_MISUSE.
    if (!m_stmt)
        return m_prepareResult != SQLITE_OK ? m_prepareResult : SQLITE_MISUSE;
    return sqlite3_step(m_stmt);
}

int Statement::run()
{
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW)
        rc = step();
    // The result is already in rc; resetting leaves the statement ready for new bindings, also
    // after an error.
    reset();
    return rc;
}

void Statement::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        // sqlite3_reset keeps the bound values, so they are cleared separately and a parameter not
        // bound again is NULL.
        sqlite3_clear_bindings(m_stmt);
    }
}

std::optional<int64_t> Statement::optionalInteger(int column) const
{
    // SQLite reads a NULL column as integer 0, so NULL must be told apart first.
    if (isNull(column))
        return std::nullopt;
    return integer(column);
}

std::string Statement::text(int column) const
{
    const unsigned char* t = sqlite3_column_text(m_stmt, column);
    // Asked after the text, since fetching it may convert the value and change its length.
    const int n = sqlite3_column_bytes(m_stmt, column);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(n)) : std::string();
}

int exec(sqlite3* db, const char* text) { return sqlite3_exec(db, text, nullptr, nullptr, nullptr); }

std::string reason(sqlite3* db, int code)
{
    // Extended codes carry the primary one in the low byte: SQLITE_IOERR_WRITE, 778, gives 10,
    // SQLITE_IOERR.
    const int primary = code & 0xff;
    if (primary == SQLITE_FULL)
        return "disk full";
    if (primary == SQLITE_NOTADB)
        return "not an SQLite database";
    if (primary == SQLITE_CORRUPT)
        return "the file is damaged";
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return "another program holds the file locked";
    // The system's error is used only for the file access codes below; without a connection it
    // counts as none.
    const int error = db ? sqlite3_system_errno(db) : 0;
    if (error != 0 && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY ||
                       primary == SQLITE_PERM || primary == SQLITE_AUTH))
        return std::strerror(error);
    if (primary == SQLITE_READONLY)
        return "the file can only be read";
    return sqlite3_errstr(code);
}

}  // namespace tarvelin::sql
