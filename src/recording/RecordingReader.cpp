// Reading a recording back: targets, lanes, routes, and the probes of a range from the right tier.
#include "recording/RecordingReader.h"

#include <algorithm>
#include <limits>

namespace tarvelin {

using namespace recording;

namespace {

// The series of one target, or of all of them, as a condition on a column.
std::string seriesFilter(const std::string& column, const std::string& target, int parameter)
{
    // An empty target leaves the condition out, and ?N with it, so callers bind that parameter
    // only when the target is not empty.
    if (target.empty())
        return {};
    // The text starts with AND, so the query before it must already have a WHERE. Only the column
    // and the parameter number are spliced in; the target's name is bound. seriesFilter("series",
    // "a", 3) gives " AND series IN (... t.name = ?3)".
    return " AND " + column + " IN (SELECT s.id FROM series s JOIN target t ON t.id = s.target WHERE t.name = ?" +
           std::to_string(parameter) + ")";
}

// Reads a round trip column, where NULL stands for no answer and must stay distinct from a round
// trip of 0.
std::optional<uint32_t> micros(const sql::Statement& s, int column)
{
    if (s.isNull(column))
        return std::nullopt;
    // Clamped before the cast, which would wrap: 5,000,000,000 becomes 4,294,967,295 instead of
    // 705,032,704, and a negative value becomes 0.
    return static_cast<uint32_t>(std::clamp<int64_t>(s.integer(column), 0, std::numeric_limits<uint32_t>::max()));
}

// A read transaction: every query inside sees the file as it was at the first one.
class ReadTransaction final {
public:
    // A plain BEGIN is deferred in SQLite: the snapshot is taken by the first query, not here. A
    // constructor has no return value, so the code is kept for result().
    explicit ReadTransaction(sqlite3* db) : m_db(db) { m_rc = sql::exec(db, "BEGIN"); }
    ~ReadTransaction()
    {
        // Without a transaction of its own there is nothing to commit. SQLite refuses a BEGIN
        // inside an open transaction, so a nested guard leaves the commit to the outer one.
        // Declare the guard before the statements of a method: they are then destroyed before this
        // runs.
        if (m_rc == SQLITE_OK)
            sql::exec(m_db, "COMMIT");
    }
    // A copy would commit the same transaction a second time.
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    int result() const { return m_rc; }

private:
    sqlite3* m_db;
    int m_rc;
};

}  // namespace

std::optional<double> RecordedSummary::averageMicros() const
{
    // Covers both no answers (a division by zero) and more lost than sent, where the unsigned
    // difference would wrap. Otherwise 10 sent, 2 lost and a sum of 34,568 give 34,568 / 8 =
    // 4,321.
    if (sent <= lost)
        return std::nullopt;
    return static_cast<double>(sumMicros) / static_cast<double>(sent - lost);
}

std::unique_ptr<RecordingReader> RecordingReader::open(const std::string& path, std::string& error)
{
    sql::Db db = openForReading(path, error);
    if (!db)
        return nullptr;
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<RecordingReader>(new RecordingReader(path, std::move(db)));
}

// The result is false in both cases, so that a caller can end with "rc == SQLITE_DONE || fail(rc)"
// and set the message on the way out.
bool RecordingReader::fail(int rc)
{
    if (sql::damaged(rc))
        m_error = "the recording '" + m_path + "' is damaged (" + sqlite3_errstr(rc) + ")";
    else
        m_error = "cannot read the recording '" + m_path + "': " + sql::reason(m_db.get(), rc);
    return false;
}

bool RecordingReader::targets(std::vector<std::string>& out)
{
    out.clear();
    sql::Statement s(m_db.get(), "SELECT name FROM target ORDER BY name");
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        out.push_back(s.text(0));
    // SQLITE_DONE is the one regular end of the loop. After a failure the rows read so far stay in
    // out.
    return rc == SQLITE_DONE || fail(rc);
}

bool RecordingReader::lanes(const std::string& target, std::vector<RecordedLane>& out)
{
    out.clear();
    // Two queries follow, the names and then the series; one snapshot keeps a writer's commit from
    // falling between them.
    const ReadTransaction read(m_db.get());
    // The names the routes gave each address, the newest last.
    std::map<std::string, std::string> names;
    {
        // Empty names are left out so that a newer route without a name does not wipe out one an
        // older route gave. The id settles the order of routes with the same time.
        sql::Statement s(m_db.get(), "SELECT a.text, h.name FROM route_hop h JOIN route r ON r.id = h.route "
                                     "JOIN address a ON a.id = h.address JOIN target t ON t.id = r.target "
                                     "WHERE h.name <> ''" + std::string(target.empty() ? "" : " AND t.name = ?1") +
                                         " ORDER BY r.time, r.id");
        if (!target.empty())
            s.bind(1, target);
        int rc;
        // Each row overwrites the one before, so the newest name remains. The key is the address
        // alone: with an empty target, a name found along one target's route also serves the
        // others' lanes.
        while ((rc = s.step()) == SQLITE_ROW)
            names[s.text(0)] = s.text(1);
        if (rc != SQLITE_DONE)
            return fail(rc);
    }
    sql::Statement s(m_db.get(), "SELECT s.id, t.name, s.hop, a.text, s.probe, s.destination, s.first_time, s.last_time "
                                 "FROM series s JOIN target t ON t.id = s.target JOIN address a ON a.id = s.address" +
                                     std::string(target.empty() ? "" : " WHERE t.name = ?1") +
                                     " ORDER BY t.name, s.hop, s.first_time, s.id");
    if (!target.empty())
        s.bind(1, target);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        RecordedLane lane;
        lane.id = s.integer(0);
        lane.target = s.text(1);
        lane.hop = static_cast<uint16_t>(s.integer(2));
        const std::string address = s.text(3);
        // Text that does not parse gives a default address rather than failing the whole list. The
        // name is looked up by the text as stored, so it does not depend on the parse.
        lane.address = IpAddress::parse(address).value_or(IpAddress{});
        if (const auto it = names.find(address); it != names.end())
            lane.name = it->second;
        lane.probe = parseProbeKind(s.text(4)).value_or(ProbeKind{});
        lane.destination = s.integer(5) != 0;
        lane.firstMs = s.integer(6);
        lane.lastMs = s.integer(7);
        out.push_back(std::move(lane));
    }
    return rc == SQLITE_DONE || fail(rc);
}

bool RecordingReader::routes(const std::string& target, std::vector<RecordedRoute>& out)
{
    out.clear();
    const ReadTransaction read(m_db.get());
    // An empty target is not "every target" here: it is compared like any other name. The LEFT
    // JOIN keeps routes whose destination is NULL.
    sql::Statement s(m_db.get(), "SELECT r.id, r.time, a.text, r.probe FROM route r JOIN target t ON t.id = r.target "
                                 "LEFT JOIN address a ON a.id = r.destination WHERE t.name = ?1 ORDER BY r.time, r.id");
    s.bind(1, target);
    // Prepared once and run again for each route. Its LEFT JOIN keeps the silent hops, which have
    // no address row.
    sql::Statement hops(m_db.get(), "SELECT h.hop, a.text, h.name FROM route_hop h LEFT JOIN address a ON a.id = h.address "
                                    "WHERE h.route = ?1 ORDER BY h.hop");
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        RecordedRoute route;
        route.timeMs = s.integer(1);
        if (!s.isNull(2))
            route.destination = IpAddress::parse(s.text(2)).value_or(IpAddress{});
        route.probe = parseProbeKind(s.text(3)).value_or(ProbeKind{});
        hops.bind(1, s.integer(0));
        int hrc;
        while ((hrc = hops.step()) == SQLITE_ROW) {
            RouteHop hop;
            hop.hop = static_cast<uint16_t>(hops.integer(0));
            if (!hops.isNull(1))
                hop.address = IpAddress::parse(hops.text(1)).value_or(IpAddress{});
            hop.name = hops.text(2);
            route.hops.push_back(std::move(hop));
        }
        // SQLite refuses to bind a statement that has been stepped and not reset, so this must
        // come before the next route's bind. The step's own code is in hrc already.
        hops.reset();
        if (hrc != SQLITE_DONE)
            return fail(hrc);
        out.push_back(std::move(route));
    }
    return rc == SQLITE_DONE || fail(rc);
}

bool RecordingReader::span(const std::string& target, std::optional<std::pair<int64_t, int64_t>>& out)
{
    out.reset();
    const ReadTransaction read(m_db.get());
    TierBounds bounds;
    int rc = SQLITE_OK;
    if (!readTierBounds(m_db.get(), bounds, rc))
        return fail(rc);
    sql::Statement s(m_db.get(), "SELECT min(s.first_time), max(s.last_time) FROM series s JOIN target t ON t.id = s.target" +
                                     std::string(target.empty() ? "" : " WHERE t.name = ?1"));
    if (!target.empty())
        s.bind(1, target);
    // An aggregate without GROUP BY gives exactly one row, even over no series, so anything but a
    // row is a failure.
    if ((rc = s.step()) != SQLITE_ROW)
        return fail(rc);
    // min() over no rows is NULL: no series matched, which is a success with out left empty.
    if (s.isNull(0))
        return true;
    // What is older than the hour summaries' start was pruned.
    const int64_t last = s.integer(1);
    // With probes from 1,000 to 9,000 and hourFrom at 5,000, the span is 5,000 to 9,000. Had the
    // last probe been at 3,000, the outer min gives 3,000, so first never passes last.
    const int64_t first = std::min(std::max(s.integer(0), bounds.hourFrom), last);
    out = std::make_pair(first, last);
    return true;
}

// The table name goes into the SQL as it is, so it must be a fixed name from the code; visit
// passes "hour" or "minute". No transaction is opened here, as visit holds one around all its
// stretches.
bool RecordingReader::visitSummaries(const char* table, int64_t width, const std::string& target, int64_t from,
                                     int64_t to, const std::function<void(const RecordedSummary&)>& summary)
{
    // Stretches that are empty or turned around are normal in visit's table and simply tell
    // nothing.
    if (from >= to)
        return true;
    // Only the start is compared, so a summary that began before from is missed unless the caller
    // has floored from to the width.
    sql::Statement s(m_db.get(), std::string("SELECT start, series, sent, lost, min_rtt, max_rtt, sum_rtt FROM ") + table +
                                     " WHERE start >= ?1 AND start < ?2" + seriesFilter("series", target, 3) +
                                     " ORDER BY start, series");
    s.bind(1, from).bind(2, to);
    if (!target.empty())
        s.bind(3, target);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        RecordedSummary r;
        r.startMs = s.integer(0);
        r.lane = s.integer(1);
        r.widthMs = width;
        r.sent = static_cast<uint32_t>(s.integer(2));
        r.lost = static_cast<uint32_t>(s.integer(3));
        r.minMicros = micros(s, 4);
        r.maxMicros = micros(s, 5);
        // A negative sum would turn into a huge unsigned one.
        r.sumMicros = static_cast<uint64_t>(std::max<int64_t>(s.integer(6), 0));
        // Calling an empty std::function throws; with this check a caller may pass none for the
        // kind it does not want.
        if (summary)
            summary(r);
    }
    return rc == SQLITE_DONE || fail(rc);
}

bool RecordingReader::visitProbes(const std::string& target, int64_t from, int64_t to,
                                  const std::function<void(const RecordedProbe&)>& probe)
{
    if (from >= to)
        return true;
    // The order is that of the table's primary key (time, series), which also gives probes of the
    // same moment a fixed order.
    sql::Statement s(m_db.get(), "SELECT time, series, rtt FROM probe WHERE time >= ?1 AND time < ?2" +
                                     seriesFilter("series", target, 3) + " ORDER BY time, series");
    s.bind(1, from).bind(2, to);
    if (!target.empty())
        s.bind(3, target);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        RecordedProbe r;
        r.timeMs = s.integer(0);
        r.lane = s.integer(1);
        r.roundTripMicros = micros(s, 2);
        if (probe)
            probe(r);
    }
    return rc == SQLITE_DONE || fail(rc);
}

bool RecordingReader::visit(const std::string& target, int64_t fromMs, int64_t toMs, int64_t resolutionMs,
                            const std::function<void(const RecordedSummary&)>& summary,
                            const std::function<void(const RecordedProbe&)>& probe)
{
    fromMs = std::max<int64_t>(fromMs, 0);  // nothing is older than the epoch (and floors stay in range)
    if (toMs <= fromMs)
        return true;
    const ReadTransaction read(m_db.get());
    if (read.result() != SQLITE_OK)
        return fail(read.result());
    // Read inside the transaction, so the bounds belong to the same state as the rows. Bounds from
    // before a writer's commit could tell a moment twice or not at all.
    TierBounds b;
    int rc = SQLITE_OK;
    if (!readTierBounds(m_db.get(), b, rc))
        return fail(rc);
    // Each tier tells [its start, its end): raw [rawFrom, ...), minutes [minuteFrom,
    // minuteFolded), hours [hourFrom, hourFolded). The tier wanted takes its own stretch, the
    // coarser ones what lies before it, the finer ones what came after.
    struct Stretch {
        int tier;  // 0 raw, 1 minutes, 2 hours
        int64_t from;
        int64_t to;
    };
    constexpr int64_t kEnd = std::numeric_limits<int64_t>::max();
    std::vector<Stretch> stretches;
    // Each stretch starts where the one before ends, so no moment is told twice. With hours folded
    // up to 10:00 and minutes up to 12:34, hour detail takes hours before 10:00, minutes until
    // 12:34 and raw probes after. In a new recording all bounds are 0, which leaves only the raw
    // stretch.
    if (resolutionMs >= kHourMs) {
        stretches = {{2, b.hourFrom, b.hourFolded}, {1, b.hourFolded, b.minuteFolded}, {0, b.minuteFolded, kEnd}};
    } else if (resolutionMs >= kMinuteMs) {
        stretches = {{2, b.hourFrom, b.minuteFrom}, {1, b.minuteFrom, b.minuteFolded}, {0, b.minuteFolded, kEnd}};
    } else {
        // Here the finest tier goes as far back as it is kept: raw from rawFrom on, minutes only
        // before that, hours only before minuteFrom.
        stretches = {{2, b.hourFrom, b.minuteFrom}, {1, b.minuteFrom, b.rawFrom}, {0, b.rawFrom, kEnd}};
    }
    for (const Stretch& st : stretches) {
        // Where a coarser tier's stretch would reach over a finer one's, the finer one counts.
        const int64_t to = std::min(st.to, toMs);
        bool ok = true;
        // Probes are single moments, so their range is cut exactly at fromMs, without flooring.
        if (st.tier == 0) {
            ok = visitProbes(target, std::max(st.from, fromMs), to, probe);
        } else {
            // For fromMs 90,000 and minutes, the floor is 60,000, so the summary of 60,000 to
            // 120,000 is told whole. At the other end, toMs 150,000 still takes the one starting
            // at 120,000, which reaches past it.
            const int64_t width = st.tier == 2 ? kHourMs : kMinuteMs;
            // Summaries that reach into the range from before it count too.
            ok = visitSummaries(st.tier == 2 ? "hour" : "minute", width, target, std::max(st.from, floorTo(fromMs, width)),
                                to, summary);
        }
        // What the callbacks were given before the failure is not taken back.
        if (!ok)
            return false;
    }
    return true;
}

bool RecordingReader::extract(const std::string& target, int64_t fromMs, int64_t toMs, int64_t resolutionMs,
                              std::map<int64_t, HistoryExtract>& out)
{
    out.clear();
    // Whole milliseconds, cut and not rounded: 4,999 gives 4, and 999 gives 0.
    const auto ms = [](uint32_t us) { return us / 1000; };
    return visit(
        target, fromMs, toMs, resolutionMs,
        [&](const RecordedSummary& r) {
            HistorySummary s;
            s.startMs = r.startMs;
            s.widthMs = static_cast<uint32_t>(r.widthMs);
            s.sent = r.sent;
            s.lost = r.lost;
            if (r.minMicros)
                s.minMs = ms(*r.minMicros);
            if (r.maxMicros)
                s.maxMs = ms(*r.maxMicros);
            // The sum is divided once, not probe by probe: three round trips of 1,900 give 5,700 /
            // 1000 = 5, where cutting each first would give 3.
            s.sumMs = r.sumMicros / 1000;
            // The entry is made at a lane's first summary or sample, so a lane with nothing in the
            // range has none in out.
            HistoryExtract& e = out[r.lane];
            e.summaries.push_back(s);
            // Counts probes, not entries: a summary adds all it sent, a sample below adds one.
            e.recorded += r.sent;
        },
        [&](const RecordedProbe& r) {
            HistorySample s;
            s.timeMs = r.timeMs;
            // Needed beside the round trip, as 0 ms stands both for a lost probe and for an answer
            // in under a millisecond.
            s.answered = r.roundTripMicros.has_value();
            s.roundTripMs = r.roundTripMicros ? ms(*r.roundTripMicros) : 0;
            HistoryExtract& e = out[r.lane];
            e.samples.push_back(s);
            ++e.recorded;
        });
}

uint64_t RecordingReader::dataVersion()
{
    // SQLite's value means something only against an earlier one from the same connection, so
    // compare results of one reader, for change and not for order. A failed query gives 0.
    sql::Statement s(m_db.get(), "PRAGMA data_version");
    return s.step() == SQLITE_ROW ? static_cast<uint64_t>(s.integer(0)) : 0;
}

}  // namespace tarvelin
