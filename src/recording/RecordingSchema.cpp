// The recording's schema and the opening of a file, for writing or reading.
#include "recording/RecordingSchema.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace tarvelin::recording {

namespace {

// Version 1. Times are ms since the epoch (UTC), round trips microseconds; integer keys
// everywhere, the names and addresses once each in their own tables. Probes and summaries are
// keyed by time first: they come in time order and leave oldest first, so both ends of the
// tree stay packed.
constexpr const char* kSchema = R"sql(
CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE target (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE address (id INTEGER PRIMARY KEY, text TEXT NOT NULL UNIQUE);
CREATE TABLE series (
  id INTEGER PRIMARY KEY,
  target INTEGER NOT NULL REFERENCES target,
  hop INTEGER NOT NULL,
  address INTEGER NOT NULL REFERENCES address,
  probe TEXT NOT NULL,
  destination INTEGER NOT NULL,
  first_time INTEGER NOT NULL,
  last_time INTEGER NOT NULL,
  UNIQUE (target, hop, address, probe));
CREATE TABLE probe (
  time INTEGER NOT NULL,
  series INTEGER NOT NULL,
  rtt INTEGER,
  PRIMARY KEY (time, series)) WITHOUT ROWID;
CREATE TABLE minute (
  start INTEGER NOT NULL,
  series INTEGER NOT NULL,
  sent INTEGER NOT NULL,
  lost INTEGER NOT NULL,
  min_rtt INTEGER,
  max_rtt INTEGER,
  sum_rtt INTEGER NOT NULL,
  PRIMARY KEY (start, series)) WITHOUT ROWID;
CREATE TABLE hour (
  start INTEGER NOT NULL,
  series INTEGER NOT NULL,
  sent INTEGER NOT NULL,
  lost INTEGER NOT NULL,
  min_rtt INTEGER,
  max_rtt INTEGER,
  sum_rtt INTEGER NOT NULL,
  PRIMARY KEY (start, series)) WITHOUT ROWID;
CREATE TABLE route (
  id INTEGER PRIMARY KEY,
  target INTEGER NOT NULL REFERENCES target,
  time INTEGER NOT NULL,
  destination INTEGER REFERENCES address,
  probe TEXT NOT NULL);
CREATE INDEX route_by_target ON route (target, time);
CREATE TABLE route_hop (
  route INTEGER NOT NULL REFERENCES route,
  hop INTEGER NOT NULL,
  address INTEGER REFERENCES address,
  name TEXT NOT NULL,
  PRIMARY KEY (route, hop)) WITHOUT ROWID;
CREATE VIEW probe_view AS
  SELECT strftime('%Y-%m-%dT%H:%M:%fZ', p.time / 1000.0, 'unixepoch') AS time, t.name AS target, s.hop AS hop,
         a.text AS address, p.rtt / 1000.0 AS rtt_ms
  FROM probe p JOIN series s ON s.id = p.series JOIN target t ON t.id = s.target JOIN address a ON a.id = s.address;
CREATE VIEW minute_view AS
  SELECT strftime('%Y-%m-%dT%H:%M:%SZ', m.start / 1000, 'unixepoch') AS start, t.name AS target, s.hop AS hop,
         a.text AS address, m.sent AS sent, m.lost AS lost, m.min_rtt / 1000.0 AS min_ms,
         m.sum_rtt / 1000.0 / nullif(m.sent - m.lost, 0) AS avg_ms, m.max_rtt / 1000.0 AS max_ms
  FROM minute m JOIN series s ON s.id = m.series JOIN target t ON t.id = s.target JOIN address a ON a.id = s.address;
CREATE VIEW hour_view AS
  SELECT strftime('%Y-%m-%dT%H:%M:%SZ', h.start / 1000, 'unixepoch') AS start, t.name AS target, s.hop AS hop,
         a.text AS address, h.sent AS sent, h.lost AS lost, h.min_rtt / 1000.0 AS min_ms,
         h.sum_rtt / 1000.0 / nullif(h.sent - h.lost, 0) AS avg_ms, h.max_rtt / 1000.0 AS max_ms
  FROM hour h JOIN series s ON s.id = h.series JOIN target t ON t.id = s.target JOIN address a ON a.id = s.address;
INSERT INTO meta (key, value) VALUES ('raw_from', 0), ('minute_from', 0), ('minute_folded', 0),
                                      ('hour_from', 0), ('hour_folded', 0);
)sql";

struct Identity {
    int64_t applicationId = 0;
    int64_t version = 0;
    int64_t objects = 0;  // tables, indexes and views
};

int readIdentity(sqlite3* db, Identity& id)
{
    sql::Statement app(db, "PRAGMA application_id");
    int rc = app.step();
    if (rc != SQLITE_ROW)
        return rc;
    id.applicationId = app.integer(0);
    sql::Statement version(db, "PRAGMA user_version");
    if ((rc = version.step()) != SQLITE_ROW)
        return rc;
    id.version = version.integer(0);
    sql::Statement objects(db, "SELECT count(*) FROM sqlite_schema");
    if ((rc = objects.step()) != SQLITE_ROW)
        return rc;
    id.objects = objects.integer(0);
    return SQLITE_OK;
}

// The error when the identity is not a recording this program can use; empty when it is one
// (or an empty file that can become one).
std::string identityError(const std::string& path, const Identity& id)
{
    if (id.applicationId == 0 && id.objects == 0)
        return {};
    if (id.applicationId != kApplicationId)
        return "'" + path + "' is not a Tarvelin recording (another program's SQLite database)";
    if (id.version > kSchemaVersion)
        return "'" + path + "' is a recording of a newer Tarvelin (schema " + std::to_string(id.version) +
               "; this one knows " + std::to_string(kSchemaVersion) + ")";
    if (id.version < 1)
        return "'" + path + "' is not a Tarvelin recording (no schema)";
    return {};
}

// Why a file cannot be opened for writing, as the system would say it: SQLite tries reading alone
// after a failed write and keeps that attempt's reason, which hides a read-only folder behind "No
// such file or directory".
std::string whyNotWritable(const std::string& path)
{
    if (::access(path.c_str(), F_OK) == 0)
        return ::access(path.c_str(), R_OK | W_OK) != 0 ? std::strerror(errno) : std::string();
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return std::strerror(ENOTDIR);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    return {};
}

std::string openError(const std::string& verb, const std::string& path, sqlite3* db, int rc)
{
    if (verb == "write" && (rc & 0xff) == SQLITE_CANTOPEN)
        if (const std::string why = whyNotWritable(path); !why.empty())
            return "cannot write the recording '" + path + "': " + why;
    if ((rc & 0xff) == SQLITE_NOTADB)
        return "'" + path + "' is not a Tarvelin recording (not an SQLite database)";
    if ((rc & 0xff) == SQLITE_CORRUPT)
        return "the recording '" + path + "' is damaged (" + sqlite3_errstr(rc) + ")";
    return "cannot " + verb + " the recording '" + path + "': " + sql::reason(db, rc);
}

sql::Db openFile(const std::string& name, int flags, int& rc)
{
    sqlite3* raw = nullptr;
    rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    sql::Db db(raw);  // released on every path, also when the open failed
    if (db) {
        sqlite3_extended_result_codes(db.get(), 1);
        sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    }
    return db;
}

// A path as a file: URI (every byte outside the unreserved ones percent-encoded).
std::string fileUri(const std::string& path)
{
    std::string uri = "file:";
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return uri;
}

}  // namespace

int64_t floorTo(int64_t t, int64_t width)
{
    int64_t q = t / width;
    if (t % width != 0 && t < 0)
        --q;
    return q * width;
}

sql::Db openForWriting(const std::string& path, std::string& error)
{
    int rc = SQLITE_OK;
    sql::Db db = openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, rc);
    if (rc != SQLITE_OK) {
        error = openError("write", path, db.get(), rc);
        return nullptr;
    }
    // SQLite falls back to reading alone when the file cannot be written.
    if (sqlite3_db_readonly(db.get(), "main") == 1) {
        const int why = ::access(path.c_str(), W_OK) != 0 ? errno : EACCES;
        error = "cannot write the recording '" + path + "': " + std::strerror(why);
        return nullptr;
    }
    Identity id;
    if ((rc = readIdentity(db.get(), id)) != SQLITE_OK) {
        error = openError("write", path, db.get(), rc);
        return nullptr;
    }
    if (error = identityError(path, id); !error.empty())
        return nullptr;
    const bool fresh = id.objects == 0;
    // Pages freed by pruning can be given back, so that a lowered size cap shrinks the file.
    // Only a file without tables takes the setting.
    if (fresh && (rc = sql::exec(db.get(), "PRAGMA auto_vacuum = INCREMENTAL")) != SQLITE_OK) {
        error = openError("write", path, db.get(), rc);
        return nullptr;
    }
    {
        sql::Statement wal(db.get(), "PRAGMA journal_mode = WAL");
        rc = wal.step();
        if (rc != SQLITE_ROW || wal.text(0) != "wal") {
            error = openError("write", path, db.get(), rc == SQLITE_ROW ? SQLITE_CANTOPEN : rc);
            return nullptr;
        }
    }
    // Every commit on the disk before it counts: a crash or a power cut loses at most the last
    // commit's second. The write-ahead log is cut back to 4 MiB after each checkpoint.
    rc = sql::exec(db.get(), "PRAGMA synchronous = FULL; PRAGMA journal_size_limit = 4194304");
    if (rc != SQLITE_OK) {
        error = openError("write", path, db.get(), rc);
        return nullptr;
    }
    // Another process may have made the schema meanwhile: looked at again under the write lock.
    if ((rc = sql::exec(db.get(), "BEGIN IMMEDIATE")) != SQLITE_OK) {
        error = openError("write", path, db.get(), rc);
        return nullptr;
    }
    if ((rc = readIdentity(db.get(), id)) == SQLITE_OK && (error = identityError(path, id)).empty() && id.objects == 0) {
        rc = sql::exec(db.get(), kSchema);
        if (rc == SQLITE_OK)
            rc = sql::exec(db.get(), ("PRAGMA application_id = " + std::to_string(kApplicationId) +
                                      "; PRAGMA user_version = " + std::to_string(kSchemaVersion))
                                         .c_str());
    }
    if (rc == SQLITE_OK && error.empty())
        rc = sql::exec(db.get(), "COMMIT");
    if (rc != SQLITE_OK || !error.empty()) {
        if (error.empty())
            error = openError("write", path, db.get(), rc);
        sql::exec(db.get(), "ROLLBACK");
        return nullptr;
    }
    return db;
}

sql::Db openForReading(const std::string& path, std::string& error)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        error = "cannot read the recording '" + path + "': " + std::strerror(S_ISDIR(st.st_mode) ? EISDIR : errno);
        return nullptr;
    }
    int rc = SQLITE_OK;
    sql::Db db = openFile(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, rc);
    Identity id;
    if (rc == SQLITE_OK)
        rc = readIdentity(db.get(), id);
    if ((rc & 0xff) == SQLITE_CANTOPEN) {
        // A WAL file in a folder that cannot be written, with no writer about (a copy on a
        // read-only medium): read as it lies.
        db = openFile(fileUri(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, rc);
        if (rc == SQLITE_OK)
            rc = readIdentity(db.get(), id);
    }
    if (rc != SQLITE_OK) {
        error = openError("read", path, db.get(), rc);
        return nullptr;
    }
    if (id.objects == 0) {
        error = "'" + path + "' is not a Tarvelin recording (an empty file)";
        return nullptr;
    }
    if (error = identityError(path, id); !error.empty())
        return nullptr;
    return db;
}

bool readTierBounds(sqlite3* db, TierBounds& bounds, int& rc)
{
    sql::Statement meta(db, "SELECT key, value FROM meta");
    while ((rc = meta.step()) == SQLITE_ROW) {
        const std::string key = meta.text(0);
        const int64_t value = meta.integer(1);
        if (key == "raw_from")
            bounds.rawFrom = value;
        else if (key == "minute_from")
            bounds.minuteFrom = value;
        else if (key == "minute_folded")
            bounds.minuteFolded = value;
        else if (key == "hour_from")
            bounds.hourFrom = value;
        else if (key == "hour_folded")
            bounds.hourFolded = value;
    }
    return rc == SQLITE_DONE;
}

}  // namespace tarvelin::recording
