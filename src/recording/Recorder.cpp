// The recorder: the queue the probing threads fill, the writer thread, and the transaction that
// writes a batch, folds the summaries and prunes.
#include "recording/Recorder.h"

#include "recording/RecordingSchema.h"
#include "recording/Sqlite.h"
#include "shared/UserFolders.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace tarvelin {

using namespace recording;

namespace {

// A minute is folded once this long after its end, so that the probes still on their way (an
// answer is waited for up to the time-out) are mostly in; one that comes later still goes into
// the summaries it belongs to.
constexpr int64_t kFoldDelayMs = 10'000;
// After a failed commit the writer tries again this much later.
constexpr int64_t kRetryMs = 1000;
// Probes of one series in the same millisecond are told apart by moving the later one on by a
// millisecond, at most this often.
constexpr int kSameTimeTries = 1000;
// Pruning for the size cap starts above this share of the cap and goes down to the lower one,
// so that it runs now and then rather than at every commit.
constexpr double kCapHigh = 0.95;
// The gap between the two shares is what makes one pruning last: once usage is at or below this
// one, it has a tenth of the cap to grow before the next.
constexpr double kCapLow = 0.85;

// Idle means that nothing was queued or due and no transaction was opened. run() treats it as a
// success but does not count it as a commit.
enum class CommitOutcome { Idle, Committed, Failed };

// Wall-clock milliseconds since the epoch, used when the seams bring no clock. Probe times are
// compared with it for folding and pruning; the pauses between commits use the steady clock, so
// setting the system clock does not disturb them.
int64_t systemClockMs()
{
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    return int64_t(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

// An empty result stands for a lost probe: addToSummary() counts it as lost, and the minute fold
// finds it as a row without an rtt.
std::optional<int64_t> roundTrip(const std::optional<uint32_t>& micros)
{
    if (!micros)
        return std::nullopt;
    return int64_t{*micros};
}

// A route as far as a change of it goes: everything but the time of its trace.
bool sameRoute(const RouteRecord& a, const RouteRecord& b)
{
    // The targets are not compared, because writeRoute() looks the earlier route up by target id
    // and so both belong to the same one.
    return a.destination == b.destination && a.probe == b.probe && a.hops == b.hops;
}

// The cache key of a series, made of the same four parts as the conflict clause of m_upsertSeries.
// The NUL bytes keep the parts apart: without them target "a1" with hop 2 and target "a" with hop
// 12 would both begin "a12".
std::string seriesKey(const ProbeRecord& p)
{
    std::string key = p.target;
    key += '\0';
    key += std::to_string(p.hop);
    key += '\0';
    key += p.address.text();
    key += '\0';
    key += probeKindText(p.probe);
    return key;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The writer's connection: everything here runs on the writer thread alone (or before it starts).

class Recorder::Writer final {
public:
    // Only a reference to the settings is kept, so they must outlive the writer. The tables must
    // exist already, as prepare() compiles statements against them.
    Writer(sql::Db db, const RecorderSettings& settings) : m_db(std::move(db)), m_settings(settings) { prepare(); }

    // Writes the batch and does the folding and pruning that the clock asks for, in one
    // transaction. True when committed (the batch may then be cleared). False: error set, the
    // transaction rolled back, nothing of the batch written; damaged tells the file is broken.
    CommitOutcome commit(const std::vector<RouteRecord>& routes, const std::vector<ProbeRecord>& probes, int64_t nowMs,
                         bool force, uint64_t& written, std::string& error, bool& damaged);

private:
    void prepare();
    // The int results from here on are SQLite result codes. SQLITE_DONE is success; another code
    // is passed up unchanged and makes commit() roll everything back.
    int writeBatch(const std::vector<RouteRecord>& routes, const std::vector<ProbeRecord>& probes, uint64_t& written);
    int fold(int64_t nowMs);
    int pruneByAge(int64_t nowMs);
    int pruneBySize();
    int setMeta(const char* key, int64_t value);
    int idOf(sql::Statement& insert, sql::Statement& select, const std::string& text, int64_t& id);
    int targetId(const std::string& name, int64_t& id);
    int addressId(const IpAddress& address, std::optional<int64_t>& id);
    int seriesId(const ProbeRecord& probe, int64_t& id);
    int writeRoute(const RouteRecord& route);
    int lastRoute(int64_t target, std::optional<RouteRecord>& route);
    int addToSummary(sql::Statement& upsert, int64_t width, int64_t time, int64_t series,
                     const std::optional<int64_t>& rtt);
    int pragma(const char* name, int64_t& value);
    void forgetCaches();
    bool foldDue(int64_t nowMs) const;

    // Declared before the statements, so it is destroyed after them: a connection should close
    // only when its statements are finalized.
    sql::Db m_db;
    const RecorderSettings& m_settings;
    TierBounds m_bounds;              // as read at the start of the last transaction
    // False until the first transaction has read the bounds and again after a failed one;
    // foldDue() then says yes, so that the next commit opens a transaction and reads them.
    bool m_boundsKnown = false;

    sql::Statement m_begin, m_commit, m_rollback;
    sql::Statement m_insertTarget, m_selectTarget, m_insertAddress, m_selectAddress;
    sql::Statement m_upsertSeries, m_updateSeries;
    sql::Statement m_insertProbe, m_upsertMinute, m_upsertHour, m_foldMinutes, m_foldHours;
    sql::Statement m_setMeta, m_deleteRaw, m_deleteMinutes, m_deleteHours;
    sql::Statement m_oldestRaw, m_oldestMinute, m_oldestHour;
    sql::Statement m_insertRoute, m_insertRouteHop, m_selectLastRoute, m_selectRouteHops;

    // Ids as this connection made or found them; forgotten when a transaction fails, as the
    // rows behind new ones went with it.
    std::unordered_map<std::string, int64_t> m_targets;
    // Keyed by the address as text, the form in which the table holds it.
    std::unordered_map<std::string, int64_t> m_addresses;
    // Keyed by seriesKey().
    std::unordered_map<std::string, int64_t> m_series;
    // An entry with an empty value is a finding too: the target has no route yet, and the database
    // need not be asked again.
    std::map<int64_t, std::optional<RouteRecord>> m_lastRoutes;  // by target id
};

void Recorder::Writer::prepare()
{
    sqlite3* db = m_db.get();
    // IMMEDIATE takes the write lock at the start, so another writer is noticed here and not
    // halfway through the batch, and the bounds read next cannot change under this transaction.
    m_begin = sql::Statement(db, "BEGIN IMMEDIATE");
    m_commit = sql::Statement(db, "COMMIT");
    m_rollback = sql::Statement(db, "ROLLBACK");
    m_insertTarget = sql::Statement(db, "INSERT OR IGNORE INTO target (name) VALUES (?1)");
    m_selectTarget = sql::Statement(db, "SELECT id FROM target WHERE name = ?1");
    m_insertAddress = sql::Statement(db, "INSERT OR IGNORE INTO address (text) VALUES (?1)");
    m_selectAddress = sql::Statement(db, "SELECT id FROM address WHERE text = ?1");
    // DO UPDATE rather than DO NOTHING, since RETURNING gives no row for a conflict that does
    // nothing and the id of an existing series would be missing. The max() keeps destination at 1
    // once it has been 1. The times of an existing series are left to m_updateSeries.
    m_upsertSeries = sql::Statement(
        db, "INSERT INTO series (target, hop, address, probe, destination, first_time, last_time) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6) "
            "ON CONFLICT (target, hop, address, probe) DO UPDATE SET destination = max(destination, excluded.destination) "
            "RETURNING id");
    // The range can only widen, so batches may bring their probes in any order of time.
    m_updateSeries = sql::Statement(db, "UPDATE series SET first_time = min(first_time, ?2), last_time = max(last_time, ?3), "
                                        "destination = max(destination, ?4) WHERE id = ?1");
    // A probe whose place is taken changes no row instead of failing; writeBatch() sees that from
    // the change count and tries the next millisecond.
    m_insertProbe = sql::Statement(db, "INSERT OR IGNORE INTO probe (time, series, rtt) VALUES (?1, ?2, ?3)");
    // A late probe into a summary already made; min and max keep whichever side has a value.
    const auto upsert = [&](const char* table) {
        // SQLite's two-argument min() and max() give NULL as soon as one side is NULL, hence the
        // crossed coalesce. With a stored min_rtt of NULL and a new 1500 both arguments become
        // 1500; with two lost probes both stay NULL.
        return sql::Statement(
            db, std::string("INSERT INTO ") + table +
                    " (start, series, sent, lost, min_rtt, max_rtt, sum_rtt) VALUES (?1, ?2, 1, ?3, ?4, ?4, coalesce(?4, 0)) "
                    "ON CONFLICT (start, series) DO UPDATE SET sent = sent + excluded.sent, lost = lost + excluded.lost, "
                    "min_rtt = min(coalesce(min_rtt, excluded.min_rtt), coalesce(excluded.min_rtt, min_rtt)), "
                    "max_rtt = max(coalesce(max_rtt, excluded.max_rtt), coalesce(excluded.max_rtt, max_rtt)), "
                    "sum_rtt = sum_rtt + excluded.sum_rtt");
    };
    m_upsertMinute = upsert("minute");
    m_upsertHour = upsert("hour");
    // Adds to a summary row that is already there instead of failing the whole transaction on it.
    const char* merge = " ON CONFLICT (start, series) DO UPDATE SET sent = sent + excluded.sent, lost = lost + excluded.lost, "
                        "min_rtt = min(coalesce(min_rtt, excluded.min_rtt), coalesce(excluded.min_rtt, min_rtt)), "
                        "max_rtt = max(coalesce(max_rtt, excluded.max_rtt), coalesce(excluded.max_rtt, max_rtt)), "
                        "sum_rtt = sum_rtt + excluded.sum_rtt";
    // Integer division finds the minute: 125000 / 60000 * 60000 is 120000. count(rtt) skips NULLs,
    // so three probes with one unanswered give sent 3 and lost 1. A minute with no answer at all
    // has a NULL sum, which coalesce turns into 0. The range is half-open, so consecutive folds
    // neither overlap nor leave a gap.
    m_foldMinutes = sql::Statement(
        db, std::string("INSERT INTO minute (start, series, sent, lost, min_rtt, max_rtt, sum_rtt) "
                        "SELECT time / 60000 * 60000, series, count(*), count(*) - count(rtt), min(rtt), max(rtt), "
                        "coalesce(sum(rtt), 0) FROM probe WHERE time >= ?1 AND time < ?2 GROUP BY 1, 2") +
                merge);
    // Hours are added up from the minute rows, not from raw probes, which may be pruned by then. A
    // minute starting at 7260000 goes into the hour 7200000.
    m_foldHours = sql::Statement(
        db, std::string("INSERT INTO hour (start, series, sent, lost, min_rtt, max_rtt, sum_rtt) "
                        "SELECT start / 3600000 * 3600000, series, sum(sent), sum(lost), min(min_rtt), max(max_rtt), "
                        "sum(sum_rtt) FROM minute WHERE start >= ?1 AND start < ?2 GROUP BY 1, 2") +
                merge);
    // An UPDATE makes no row: the key must already be in meta, and a key that is not there changes
    // nothing without an error.
    m_setMeta = sql::Statement(db, "UPDATE meta SET value = ?2 WHERE key = ?1");
    // The three deletes leave the bound itself standing, so the value given is the start of what
    // remains and can be stored as the tier's new "from".
    m_deleteRaw = sql::Statement(db, "DELETE FROM probe WHERE time < ?1");
    m_deleteMinutes = sql::Statement(db, "DELETE FROM minute WHERE start < ?1");
    m_deleteHours = sql::Statement(db, "DELETE FROM hour WHERE start < ?1");
    // An aggregate without GROUP BY gives one row even for an empty table, with NULL in it;
    // pruneBySize() reads that as nothing left in the tier.
    m_oldestRaw = sql::Statement(db, "SELECT min(time) FROM probe");
    m_oldestMinute = sql::Statement(db, "SELECT min(start) FROM minute");
    m_oldestHour = sql::Statement(db, "SELECT min(start) FROM hour");
    m_insertRoute = sql::Statement(db, "INSERT INTO route (target, time, destination, probe) VALUES (?1, ?2, ?3, ?4)");
    m_insertRouteHop = sql::Statement(db, "INSERT INTO route_hop (route, hop, address, name) VALUES (?1, ?2, ?3, ?4)");
    // The LEFT JOIN keeps a route whose destination is NULL. Of two routes with the same time the
    // higher id, the one written later, counts as the last.
    m_selectLastRoute = sql::Statement(
        db, "SELECT r.id, a.text, r.probe FROM route r LEFT JOIN address a ON a.id = r.destination "
            "WHERE r.target = ?1 ORDER BY r.time DESC, r.id DESC LIMIT 1");
    // The order matters beyond display: sameRoute() compares the hop lists position by position.
    m_selectRouteHops = sql::Statement(
        db, "SELECT h.hop, a.text, h.name FROM route_hop h LEFT JOIN address a ON a.id = h.address WHERE h.route = ?1 "
            "ORDER BY h.hop");
}

// Besides ids, the remembered routes must go: writeRoute() would take a route that was rolled back
// for one already stored and skip it. fold() and the pruning also move the bounds in memory before
// the commit, so those no longer match the file.
void Recorder::Writer::forgetCaches()
{
    m_targets.clear();
    m_addresses.clear();
    m_series.clear();
    m_lastRoutes.clear();
    m_boundsKnown = false;
}

// Called inside the transaction that changes the rows, so a stored bound and the rows it speaks of
// change together or not at all.
int Recorder::Writer::setMeta(const char* key, int64_t value)
{
    return m_setMeta.bind(1, std::string_view(key)).bind(2, value).run();
}

int Recorder::Writer::pragma(const char* name, int64_t& value)
{
    sql::Statement s(m_db.get(), std::string("PRAGMA ") + name);
    const int rc = s.step();
    if (rc != SQLITE_ROW)
        return rc;
    value = s.integer(0);
    return SQLITE_DONE;
}

// Inserts first and then looks the row up, whether it is new or old. The last insert rowid would
// not do, because an ignored insert does not set it.
int Recorder::Writer::idOf(sql::Statement& insert, sql::Statement& select, const std::string& text, int64_t& id)
{
    int rc = insert.bind(1, text).run();
    if (rc != SQLITE_DONE)
        return rc;
    select.bind(1, text);
    rc = select.step();
    if (rc == SQLITE_ROW) {
        id = select.integer(0);
        rc = SQLITE_DONE;
    } else if (rc == SQLITE_DONE) {
        // The row was just inserted or was there before, so finding none is a contradiction; going
        // on would use an id that was never set.
        rc = SQLITE_INTERNAL;
    }
    // A statement must be reset before it can be bound again, and until then it keeps its read
    // open.
    select.reset();
    return rc;
}

int Recorder::Writer::targetId(const std::string& name, int64_t& id)
{
    if (const auto it = m_targets.find(name); it != m_targets.end()) {
        id = it->second;
        return SQLITE_DONE;
    }
    const int rc = idOf(m_insertTarget, m_selectTarget, name, id);
    if (rc == SQLITE_DONE)
        m_targets.emplace(name, id);
    return rc;
}

// An address without a family has no row: id becomes empty and is stored as NULL. On an error id
// keeps its earlier value.
int Recorder::Writer::addressId(const IpAddress& address, std::optional<int64_t>& id)
{
    if (address.family() == IpAddress::Family::None) {
        id.reset();
        return SQLITE_DONE;
    }
    const std::string text = address.text();
    if (const auto it = m_addresses.find(text); it != m_addresses.end()) {
        id = it->second;
        return SQLITE_DONE;
    }
    int64_t found = 0;
    const int rc = idOf(m_insertAddress, m_selectAddress, text, found);
    if (rc == SQLITE_DONE) {
        m_addresses.emplace(text, found);
        id = found;
    }
    return rc;
}

// Finds the series of a probe, making its target, address and series rows as needed. A cache hit
// touches no row at all, which is why writeBatch() gathers times and the destination mark itself
// and updates the series at the end.
int Recorder::Writer::seriesId(const ProbeRecord& probe, int64_t& id)
{
    const std::string key = seriesKey(probe);
    if (const auto it = m_series.find(key); it != m_series.end()) {
        id = it->second;
        return SQLITE_DONE;
    }
    int64_t target = 0;
    int rc = targetId(probe.target, target);
    if (rc != SQLITE_DONE)
        return rc;
    // A probe always names an address; one of no family is kept as the unspecified one.
    std::optional<int64_t> address;
    // SQLite treats NULLs as different from each other in a unique key, so a NULL address would
    // miss the conflict clause and start another series. With a real address here, addressId()
    // sets the id and it can be dereferenced below.
    IpAddress probed = probe.address.family() == IpAddress::Family::None ? IpAddress::fromV4(0) : probe.address;
    if ((rc = addressId(probed, address)) != SQLITE_DONE)
        return rc;
    m_upsertSeries.bind(1, target)
        .bind(2, int64_t{probe.hop})
        .bind(3, *address)
        .bind(4, probeKindText(probe.probe))
        .bind(5, int64_t{probe.destination ? 1 : 0})
        .bind(6, probe.timeMs);
    rc = m_upsertSeries.step();
    if (rc == SQLITE_ROW) {
        id = m_upsertSeries.integer(0);
        rc = m_upsertSeries.step();  // RETURNING: done after its one row
    }
    m_upsertSeries.reset();
    if (rc == SQLITE_DONE)
        m_series.emplace(key, id);
    return rc;
}

// Gives the newest stored route of the target, or an empty one when there is none. The database is
// read once per target; after that writeRoute() keeps the cached copy up to date.
int Recorder::Writer::lastRoute(int64_t target, std::optional<RouteRecord>& route)
{
    if (const auto it = m_lastRoutes.find(target); it != m_lastRoutes.end()) {
        route = it->second;
        return SQLITE_DONE;
    }
    route.reset();
    m_selectLastRoute.bind(1, target);
    int rc = m_selectLastRoute.step();
    if (rc == SQLITE_ROW) {
        RouteRecord r;
        const int64_t id = m_selectLastRoute.integer(0);
        if (!m_selectLastRoute.isNull(1))
            r.destination = IpAddress::parse(m_selectLastRoute.text(1)).value_or(IpAddress{});
        r.probe = parseProbeKind(m_selectLastRoute.text(2)).value_or(ProbeKind{});
        // The id and the texts have been taken out by now, so the statement can be let go before
        // the hops are read.
        m_selectLastRoute.reset();
        m_selectRouteHops.bind(1, id);
        while ((rc = m_selectRouteHops.step()) == SQLITE_ROW) {
            RouteHop hop;
            hop.hop = static_cast<uint16_t>(m_selectRouteHops.integer(0));
            if (!m_selectRouteHops.isNull(1))
                hop.address = IpAddress::parse(m_selectRouteHops.text(1)).value_or(IpAddress{});
            hop.name = m_selectRouteHops.text(2);
            r.hops.push_back(std::move(hop));
        }
        m_selectRouteHops.reset();
        route = std::move(r);
    } else {
        // Reached with no route (SQLITE_DONE, remembered as such below) and with an error, which
        // is passed on and not cached.
        m_selectLastRoute.reset();
    }
    if (rc == SQLITE_DONE)
        m_lastRoutes[target] = route;
    return rc;
}

// Stores a route and its hops if it differs from the target's last one, whatever the time of the
// trace. The comparison is with the last route only: a route that changes from A to B and back to
// A is stored three times.
int Recorder::Writer::writeRoute(const RouteRecord& route)
{
    int64_t target = 0;
    int rc = targetId(route.target, target);
    if (rc != SQLITE_DONE)
        return rc;
    // Only a route that differs from the last one kept: a restart traces the same route again.
    std::optional<RouteRecord> last;
    if ((rc = lastRoute(target, last)) != SQLITE_DONE)
        return rc;
    if (last && sameRoute(*last, route))
        return SQLITE_DONE;
    std::optional<int64_t> destination;
    if ((rc = addressId(route.destination, destination)) != SQLITE_DONE)
        return rc;
    rc = m_insertRoute.bind(1, target).bind(2, route.timeMs).bind(3, destination).bind(4, probeKindText(route.probe)).run();
    if (rc != SQLITE_DONE)
        return rc;
    // Taken before the hops are written: addressId() may insert address rows in the loop, and each
    // of those changes the last insert rowid.
    const int64_t id = sqlite3_last_insert_rowid(m_db.get());
    for (const RouteHop& hop : route.hops) {
        std::optional<int64_t> address;
        if (!hop.address.isUnspecified() && (rc = addressId(hop.address, address)) != SQLITE_DONE)
            return rc;
        rc = m_insertRouteHop.bind(1, id).bind(2, int64_t{hop.hop}).bind(3, address).bind(4, hop.name).run();
        // The low byte of an extended result code is its primary code: a primary key violation is
        // 1555, and 1555 & 0xff is 19, SQLITE_CONSTRAINT.
        if ((rc & 0xff) == SQLITE_CONSTRAINT)
            continue;  // a hop number twice in one record: the first one counts
        if (rc != SQLITE_DONE)
            return rc;
    }
    RouteRecord kept = route;
    // Remembered before the commit, so that a second equal route in the same batch is skipped; if
    // the transaction fails, forgetCaches() drops it.
    m_lastRoutes[target] = std::move(kept);
    return SQLITE_DONE;
}

// Adds one probe to the summary it falls into. The width must suit the table of the statement:
// 60000 for minutes puts time 125000 into the row starting at 120000. Without an rtt the probe
// counts as sent and lost.
int Recorder::Writer::addToSummary(sql::Statement& upsert, int64_t width, int64_t time, int64_t series,
                                   const std::optional<int64_t>& rtt)
{
    return upsert.bind(1, floorTo(time, width)).bind(2, series).bind(3, int64_t{rtt ? 0 : 1}).bind(4, rtt).run();
}

// Writes the routes and then the probes inside the caller's transaction, stopping at the first
// error. It needs the bounds as they were before fold(), because they tell which probes the coming
// fold will pick up and which have missed theirs.
int Recorder::Writer::writeBatch(const std::vector<RouteRecord>& routes, const std::vector<ProbeRecord>& probes,
                                 uint64_t& written)
{
    int rc = SQLITE_DONE;
    for (const RouteRecord& route : routes)
        if ((rc = writeRoute(route)) != SQLITE_DONE)
            return rc;

    // What the batch tells about one series, gathered so that the series row is updated once and
    // not for each probe.
    struct Seen {
        int64_t first;
        int64_t last;
        bool destination;
    };
    std::unordered_map<int64_t, Seen> seen;
    for (const ProbeRecord& probe : probes) {
        int64_t series = 0;
        if ((rc = seriesId(probe, series)) != SQLITE_DONE)
            return rc;
        const std::optional<int64_t> rtt = roundTrip(probe.roundTripMicros);
        int64_t time = probe.timeMs;
        bool stored = false;
        for (int k = 0; k < kSameTimeTries && !stored; ++k, ++time) {
            if ((rc = m_insertProbe.bind(1, time).bind(2, series).bind(3, rtt).run()) != SQLITE_DONE)
                return rc;
            // The change count is 0 when the insert was ignored because the series already has a
            // probe at that time.
            stored = sqlite3_changes(m_db.get()) > 0;
        }
        // No free millisecond within the allowed tries: the probe is passed over and the rest of
        // the batch goes on.
        if (!stored)
            continue;
        // The loop steps time once more after the insert that worked. With 1000 and 1001 taken,
        // the probe is stored at 1002 and time leaves the loop as 1003; the summaries and the
        // series need 1002.
        --time;
        ++written;
        // A probe that comes after its minute (or hour) was folded goes into the summary too.
        if (time < m_bounds.minuteFolded && (rc = addToSummary(m_upsertMinute, kMinuteMs, time, series, rtt)) != SQLITE_DONE)
            return rc;
        // A probe between hourFolded and minuteFolded goes into its minute only. With minutes
        // folded to 10:42 and hours to 10:00, one from 10:30 reaches the hour when the hour is
        // folded from its minutes; adding it here as well would count it twice.
        if (time < m_bounds.hourFolded && (rc = addToSummary(m_upsertHour, kHourMs, time, series, rtt)) != SQLITE_DONE)
            return rc;
        // try_emplace leaves an existing entry alone, so the first probe of a series sets the
        // range and later ones widen it.
        auto [it, fresh] = seen.try_emplace(series, Seen{time, time, probe.destination});
        if (!fresh) {
            it->second.first = std::min(it->second.first, time);
            it->second.last = std::max(it->second.last, time);
            it->second.destination = it->second.destination || probe.destination;
        }
    }
    for (const auto& [series, s] : seen) {
        rc = m_updateSeries.bind(1, series).bind(2, s.first).bind(3, s.last).bind(4, int64_t{s.destination ? 1 : 0}).run();
        if (rc != SQLITE_DONE)
            return rc;
    }
    return SQLITE_DONE;
}

// Whether another whole minute has passed the delay. With minutes folded to 120000, a clock of
// 189999 gives 179999, rounded down to 120000: not yet. At 190000 it gives 180000, and the fold is
// due.
bool Recorder::Writer::foldDue(int64_t nowMs) const
{
    if (!m_boundsKnown)
        return true;
    return floorTo(nowMs - kFoldDelayMs, kMinuteMs) > m_bounds.minuteFolded;
}

// Moves the folded bounds forward over whole minutes and then whole hours. It runs after
// writeBatch(), so the batch's probes beyond the old bound are in the table when their minute is
// added up. A clock set back moves nothing, as a bound only grows.
int Recorder::Writer::fold(int64_t nowMs)
{
    int rc = SQLITE_DONE;
    const int64_t minutes = floorTo(nowMs - kFoldDelayMs, kMinuteMs);
    if (minutes > m_bounds.minuteFolded) {
        if ((rc = m_foldMinutes.bind(1, m_bounds.minuteFolded).bind(2, minutes).run()) != SQLITE_DONE)
            return rc;
        if ((rc = setMeta("minute_folded", minutes)) != SQLITE_DONE)
            return rc;
        m_bounds.minuteFolded = minutes;
    }
    // Derived from the minutes already folded and not from the clock, so an hour is added up only
    // when all its minutes are. This also keeps hourFolded from passing minuteFolded.
    const int64_t hours = floorTo(m_bounds.minuteFolded, kHourMs);
    if (hours > m_bounds.hourFolded) {
        if ((rc = m_foldHours.bind(1, m_bounds.hourFolded).bind(2, hours).run()) != SQLITE_DONE)
            return rc;
        if ((rc = setMeta("hour_folded", hours)) != SQLITE_DONE)
            return rc;
        m_bounds.hourFolded = hours;
    }
    return rc;
}

// Runs after fold(), whose new bounds decide how much may go. Raw probes are cut at whole minutes
// and minute summaries at whole hours, so a coarser row has either all of its finer rows or none.
// Hour summaries have no age limit here.
int Recorder::Writer::pruneByAge(int64_t nowMs)
{
    int rc = SQLITE_DONE;
    // Only what a coarser tier tells already goes.
    const int64_t raw = std::min(floorTo(nowMs - m_settings.rawKeepMs, kMinuteMs), m_bounds.minuteFolded);
    if (raw > m_bounds.rawFrom) {
        if ((rc = m_deleteRaw.bind(1, raw).run()) != SQLITE_DONE || (rc = setMeta("raw_from", raw)) != SQLITE_DONE)
            return rc;
        m_bounds.rawFrom = raw;
    }
    const int64_t minutes = std::min(floorTo(nowMs - m_settings.minuteKeepMs, kHourMs), m_bounds.hourFolded);
    if (minutes > m_bounds.minuteFrom) {
        if ((rc = m_deleteMinutes.bind(1, minutes).run()) != SQLITE_DONE ||
            (rc = setMeta("minute_from", minutes)) != SQLITE_DONE)
            return rc;
        m_bounds.minuteFrom = minutes;
    }
    return rc;
}

// Deletes old rows until the pages in use are below the lower share of the cap, then shrinks the
// file if it is larger than the cap itself.
int Recorder::Writer::pruneBySize()
{
    int64_t pageSize = 0, pages = 0, free = 0;
    int rc = SQLITE_DONE;
    if ((rc = pragma("page_size", pageSize)) != SQLITE_DONE || (rc = pragma("page_count", pages)) != SQLITE_DONE ||
        (rc = pragma("freelist_count", free)) != SQLITE_DONE)
        return rc;
    const int64_t capPages = int64_t(m_settings.sizeCapBytes / uint64_t(std::max<int64_t>(pageSize, 512)));
    // Free pages hold no data, so they do not count as used. For 25600 pages, pruning starts above
    // 24320 in use and goes on until no more than 21760 are. Deleting moves pages to the free list
    // and leaves the page count as it is, so the loop reads only the free count again.
    if (double(pages - free) > kCapHigh * double(capPages)) {
        // The oldest first, and of the same age the finest first: raw probes (their minutes stay),
        // then minute summaries (their hours stay), then hour summaries.
        struct Tier {
            sql::Statement& oldest;
            sql::Statement& remove;
            int64_t width;
            int64_t limit;       // nothing at or after it goes: the next tier does not tell it yet
            const char* metaKey;
            // Points into m_bounds, so the bound in memory moves along with the one in meta.
            int64_t* from;
        };
        // The order is the order of loss: a tier is touched only when the ones before it have
        // nothing more to give. Hour summaries come last because no coarser tier keeps what they
        // tell.
        Tier tiers[] = {
            {m_oldestRaw, m_deleteRaw, kMinuteMs, m_bounds.minuteFolded, "raw_from", &m_bounds.rawFrom},
            {m_oldestMinute, m_deleteMinutes, kHourMs, m_bounds.hourFolded, "minute_from", &m_bounds.minuteFrom},
            {m_oldestHour, m_deleteHours, kHourMs, m_bounds.hourFolded, "hour_from", &m_bounds.hourFrom},
        };
        for (Tier& tier : tiers) {
            while (double(pages - free) > kCapLow * double(capPages)) {
                rc = tier.oldest.step();
                const std::optional<int64_t> oldest = rc == SQLITE_ROW ? tier.oldest.optionalInteger(0) : std::nullopt;
                // Reset before the delete below, so that no read of the same table is still open.
                tier.oldest.reset();
                if (rc != SQLITE_ROW)
                    return rc;
                if (!oldest || *oldest >= tier.limit)
                    break;
                // An eighth of what the tier holds before its limit at a time, whole intervals.
                const int64_t start = floorTo(*oldest, tier.width);
                // With 80 minutes of raw probes before the limit a step is 10 minutes; with 5
                // minutes an eighth rounds down to 0 and the width of one minute is used. The cut
                // therefore lies after the oldest row, each round deletes something, and the loop
                // ends.
                const int64_t step = std::max(tier.width, floorTo((tier.limit - start) / 8, tier.width));
                const int64_t cut = std::min(start + step, tier.limit);
                if ((rc = tier.remove.bind(1, cut).run()) != SQLITE_DONE)
                    return rc;
                // A late probe may be older than the tier's bound; deleting it must not move the
                // bound back.
                if (cut > *tier.from) {
                    if ((rc = setMeta(tier.metaKey, cut)) != SQLITE_DONE)
                        return rc;
                    *tier.from = cut;
                }
                if ((rc = pragma("freelist_count", free)) != SQLITE_DONE)
                    return rc;
            }
        }
    }
    // The file itself back under the cap (a cap lowered since the file grew).
    if (pages > capPages && free > 0) {
        // Only as much as is over the cap, and no more than is free: 30000 pages with a cap of
        // 25600 and 6000 free give back 4400. The rest stays in the file for new rows.
        const int64_t give = std::min(free, pages - capPages);
        sql::Statement vacuum(m_db.get(), "PRAGMA incremental_vacuum(" + std::to_string(give) + ")");
        if ((rc = vacuum.run()) != SQLITE_DONE)
            return rc;
    }
    return SQLITE_DONE;
}

// The steps depend on their order: the bounds are read, the batch is written against them, fold()
// summarizes it, and only then does the pruning delete what the summaries hold. After the first
// error the remaining steps are skipped, and the caller keeps the batch for another try.
CommitOutcome Recorder::Writer::commit(const std::vector<RouteRecord>& routes, const std::vector<ProbeRecord>& probes,
                                       int64_t nowMs, bool force, uint64_t& written, std::string& error, bool& damaged)
{
    written = 0;
    damaged = false;
    // This check keeps a quiet recorder from opening a transaction at every interval. force passes
    // it, so that a flush or the closing goes through the file even with an empty queue.
    if (routes.empty() && probes.empty() && !force && !foldDue(nowMs))
        return CommitOutcome::Idle;  // nothing to write, nothing due
    // The bounds are read again in each transaction, under its write lock, and not carried over
    // from the last one.
    int rc = m_begin.run();
    if (rc == SQLITE_DONE) {
        if (!readTierBounds(m_db.get(), m_bounds, rc))
            m_boundsKnown = false;
        else
            rc = SQLITE_DONE, m_boundsKnown = true;
    }
    if (rc == SQLITE_DONE)
        rc = writeBatch(routes, probes, written);
    if (rc == SQLITE_DONE)
        rc = fold(nowMs);
    if (rc == SQLITE_DONE)
        rc = pruneByAge(nowMs);
    if (rc == SQLITE_DONE)
        rc = pruneBySize();
    if (rc == SQLITE_DONE)
        rc = m_commit.run();
    if (rc == SQLITE_DONE)
        return CommitOutcome::Committed;
    // SQLite may have rolled the transaction back itself (a full disk does).
    if (!sqlite3_get_autocommit(m_db.get()))
        m_rollback.run();
    forgetCaches();
    // Rows counted before the failure were rolled back with the rest.
    written = 0;
    damaged = sql::damaged(rc);
    error = sql::reason(m_db.get(), rc);
    return CommitOutcome::Failed;
}

// ---------------------------------------------------------------------------------------------
// The recorder: the queue and the writer thread.

std::unique_ptr<Recorder> Recorder::open(const RecorderSettings& settings, std::string& error, RecorderSeams seams)
{
    // Without a usable file there is no recorder: null is returned and error comes from
    // openForWriting(). Otherwise the writer thread is already running when this returns.
    sql::Db db = openForWriting(settings.path, error);
    if (!db)
        return nullptr;
    RecorderSettings s = settings;
    s.sizeCapBytes = std::max(s.sizeCapBytes, RecorderSettings::kSmallestSizeCapBytes);
    // Out-of-range settings are moved to the nearest allowed value: an interval of 0 becomes 1 and
    // one of 5000 becomes 1000. A queue limit of 0 would turn away each probe, so it is at least
    // 1.
    s.commitIntervalMs = std::clamp<int64_t>(s.commitIntervalMs, 1, 1000);
    s.queueLimit = std::max<size_t>(s.queueLimit, 1);
    if (!seams.clockMs)
        seams.clockMs = systemClockMs;
    // The writer keeps a reference to the recorder's own copy of the settings.
    std::unique_ptr<Recorder> recorder(new Recorder(s, std::move(seams), nullptr));
    recorder->m_writer = std::make_unique<Writer>(std::move(db), recorder->m_settings);
    // Started last, because run() uses the writer and the settings at once. The bare pointer stays
    // valid, as the destructor joins the thread through close().
    recorder->m_thread = std::thread([r = recorder.get()] { r->run(); });
    return recorder;
}

Recorder::Recorder(const RecorderSettings& settings, RecorderSeams seams, std::unique_ptr<Writer> writer)
    : m_settings(settings), m_seams(std::move(seams)), m_writer(std::move(writer))
{
}

// A std::thread destroyed while still joinable ends the program, so close() has to join it first.
Recorder::~Recorder() { close(); }

void Recorder::onRoute(const RouteRecord& route)
{
    const std::lock_guard lock(m_mutex);
    // Routes are few; a full queue of probes does not keep a changed route out.
    if (m_closed || m_routes.size() >= m_settings.queueLimit)
        return;
    m_routes.push_back(route);
    // Counts routes and probes together; flush() compares this number with m_committedUpTo.
    ++m_accepted;
}

// Called by the probing threads. It waits only for the mutex, which the writer does not hold
// during a transaction, so a slow disk does not hold up probing.
void Recorder::onProbe(const ProbeRecord& probe)
{
    const std::lock_guard lock(m_mutex);
    // The batch the writer holds counts against the limit too. While commits fail, that batch is
    // kept and grows, and without it in the sum memory would have no bound.
    if (m_closed || m_probes.size() + m_inFlight >= m_settings.queueLimit) {
        ++m_stats.dropped;
        return;
    }
    m_probes.push_back(probe);
    ++m_accepted;
}

// The writer thread. Each round takes the queue under the lock, commits without it, and takes the
// lock again to publish the result. A failed batch stays in the local vectors and goes first in
// the next round; stopping makes one last attempt and does not retry.
void Recorder::run()
{
    std::vector<RouteRecord> routes;   // taken and not committed yet
    std::vector<ProbeRecord> probes;
    bool failing = false;              // the last attempt failed
    bool broken = false;               // the file is damaged: nothing more goes into it
    uint64_t droppedAtFailure = 0;     // the drop count when the failure began
    uint64_t droppedReported = 0;      // the drop count last told
    std::optional<std::chrono::steady_clock::time_point> lastBehindReport;
    std::unique_lock lock(m_mutex);
    auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_settings.commitIntervalMs);
    for (;;) {
        // Returns at the deadline as well as on a flush or stop, so each interval has its commit
        // attempt even when nobody wakes the thread.
        m_wake.wait_until(lock, next, [&] { return m_stopping || m_flushWanted; });
        const bool stop = m_stopping;
        const bool force = m_flushWanted || stop;
        m_flushWanted = false;
        // Appended, not assigned: what a failed attempt left over stays in front in its old order.
        routes.insert(routes.end(), std::make_move_iterator(m_routes.begin()), std::make_move_iterator(m_routes.end()));
        probes.insert(probes.end(), std::make_move_iterator(m_probes.begin()), std::make_move_iterator(m_probes.end()));
        m_routes.clear();
        m_probes.clear();
        m_inFlight = probes.size();
        // The accepted count at the moment the queue is emptied: if this attempt succeeds,
        // everything up to here is in the file.
        const uint64_t upTo = m_accepted;
        const uint64_t dropped = m_stats.dropped;
        // Raised under the same lock that emptied the queue; flush() relies on this to know which
        // attempt takes its entries.
        ++m_attemptsStarted;
        lock.unlock();

        // The transaction runs without the lock: the probing threads queue on meanwhile.
        CommitOutcome outcome = CommitOutcome::Idle;
        uint64_t written = 0;
        std::string reason;
        bool damaged = false;
        if (!broken)
            outcome = m_writer->commit(routes, probes, m_seams.clockMs(), force, written, reason, damaged);
        std::string line;
        if (outcome != CommitOutcome::Failed) {
            if (!broken) {
                routes.clear();
                probes.clear();
            }
            const auto now = std::chrono::steady_clock::now();
            if (failing && !broken) {
                failing = false;
                // With 40 drops when the failure began and 55 now, 15 probes were lost to it.
                // Those that waited in the batch are written and do not count.
                const uint64_t lost = dropped - droppedAtFailure;
                line = "the recording '" + m_settings.path + "' is written again; " +
                       (lost == 0 ? std::string("no probe was lost")
                                  : std::to_string(lost) + " probes could not be recorded");
                droppedReported = dropped;
            } else if (dropped > droppedReported && !broken &&
                       (!lastBehindReport || now - *lastBehindReport > std::chrono::minutes(1))) {
                line = "the recording '" + m_settings.path + "' falls behind: " +
                       std::to_string(dropped - droppedReported) + " probes were dropped";
                lastBehindReport = now;
                // Both messages about drops set this, so the same drops are not reported twice.
                droppedReported = dropped;
            }
        } else {
            if (damaged) {
                broken = true;
                line = "the recording '" + m_settings.path + "' is damaged (" + reason +
                       "); recording stopped, probing goes on";
            } else if (!failing) {
                line = "cannot write the recording '" + m_settings.path + "': " + reason +
                       "; probing goes on, the probes wait in memory and are written once the file can be";
            }
            if (!failing) {
                failing = true;
                droppedAtFailure = dropped;
            }
        }
        // Called without the lock, so the callback may ask for lastError() or stats(). It must not
        // call flush() or close(): both wait for this very thread.
        if (!line.empty() && m_seams.report)
            m_seams.report(line);

        lock.lock();
        ++m_attemptsFinished;
        // A damaged file leaves the outcome Idle in later rounds, since commit() is no longer
        // called. The test for broken keeps those rounds from counting as committed and from
        // clearing the error.
        if (outcome != CommitOutcome::Failed && !broken) {
            m_committedUpTo = upTo;
            m_stats.committed += written;
            if (outcome == CommitOutcome::Committed)
                ++m_stats.commits;
            m_error.reset();
        } else if (outcome == CommitOutcome::Failed) {
            m_error = damaged ? "the recording '" + m_settings.path + "' is damaged (" + reason + ")"
                              : "cannot write the recording '" + m_settings.path + "': " + reason;
        }
        if (broken || stop) {
            // Into a damaged file nothing goes; what could not be written at the end is lost.
            m_stats.dropped += probes.size();
            probes.clear();
            routes.clear();
        }
        // After a failure the kept batch still counts as in flight; after a success this is 0.
        m_inFlight = probes.size();
        if (stop) {
            // Set together with the last results and before the wake-up, so whoever waits in
            // flush() or close() finds them final.
            m_closed = true;
            m_done.notify_all();
            return;
        }
        m_done.notify_all();
        next = std::chrono::steady_clock::now() +
               std::chrono::milliseconds(outcome != CommitOutcome::Failed ? m_settings.commitIntervalMs : kRetryMs);
    }
}

// Waits for one attempt that includes everything queued so far and tells whether it got into the
// file. It does not wait for retries: a failed attempt returns false and its batch stays with the
// writer. Once closing has begun, it only says whether an error stands.
bool Recorder::flush()
{
    std::unique_lock lock(m_mutex);
    if (m_stopping || m_closed)
        return !m_error;
    const uint64_t target = m_accepted;
    const uint64_t attempt = m_attemptsStarted + 1;  // the next one takes everything queued now
    m_flushWanted = true;
    m_wake.notify_all();
    // If attempt 7 is still running, it emptied the queue before this call, so the wait is for
    // attempt 8. Counting attempts rather than commits lets a failing file end the wait too.
    m_done.wait(lock, [&] { return m_attemptsFinished >= attempt || m_closed; });
    return m_committedUpTo >= target;
}

// Stops the thread after its last attempt and closes the file. It can be called more than once: a
// later call waits until the thread is done and returns.
void Recorder::close()
{
    std::unique_lock lock(m_mutex);
    if (m_stopping) {
        // Another caller stops it: wait for the end.
        m_done.wait(lock, [&] { return m_closed; });
        return;
    }
    m_stopping = true;
    m_wake.notify_all();
    // The thread needs the mutex to finish its round, so joining with the lock held would wait
    // forever.
    lock.unlock();
    m_thread.join();
    // The last connection to go checkpoints the log into the file and removes it.
    m_writer.reset();
}

// The error stands until a later attempt succeeds, so an empty result means that the last attempt
// did not fail; a damaged file keeps its error for good.
std::optional<std::string> Recorder::lastError() const
{
    const std::lock_guard lock(m_mutex);
    return m_error;
}

RecorderStats Recorder::stats() const
{
    const std::lock_guard lock(m_mutex);
    RecorderStats s = m_stats;
    // Probes only, both queued and held by the writer; waiting routes are not in this number.
    s.waiting = m_probes.size() + m_inFlight;
    return s;
}

// ---------------------------------------------------------------------------------------------

std::string defaultRecordingLocation()
{
    const std::string data = xdgFolder("XDG_DATA_HOME", ".local/share");
    return data.empty() ? std::string() : data + "/tarvelin/monitor.sqlite";
}

// Makes the folder as well as naming the file. The result is empty only when no base folder is
// known; when the folder cannot be made, the path is still returned and error says why. error may
// be null and is left alone on success.
std::string defaultRecordingPath(std::string* error)
{
    const std::string path = defaultRecordingLocation();
    if (path.empty()) {
        if (error)
            *error = "no folder for the recording: neither XDG_DATA_HOME nor a home folder is known (give --record FILE)";
        return {};
    }
    const std::string folder = path.substr(0, path.rfind('/'));
    // Every missing folder on the way, the last one private to the user.
    int why = 0;
    // The search starts at 1 to skip the leading slash: "/home/u/data" is tried as "/home",
    // "/home/u" and then whole. Only the result of the last round counts, because mkdir on an
    // existing parent can fail for other reasons than EEXIST, such as a read-only file system.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? folder : folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            why = errno;
        else
            why = 0;
        if (slash == std::string::npos)
            break;
    }
    // EEXIST was let pass above, but what exists may be a plain file; that is reported as ENOTDIR.
    struct stat st {};
    if (why == 0 && (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        why = ::stat(folder.c_str(), &st) != 0 ? errno : ENOTDIR;
    if (why != 0 && error)
        *error = "cannot make the folder '" + folder + "' for the recording: " + std::strerror(why);
    return path;
}

}  // namespace tarvelin
