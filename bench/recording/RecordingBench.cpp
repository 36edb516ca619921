// Recording benchmark: what the monitor's recording costs on the disk and in time.
//
//  - A day of 30 hops at a probe a hop a second (2.59 million probes), written through the
//    Recorder at full speed on a test clock (a commit every recorded minute): the database's
//    size against the size cap, bytes a probe, and the time it took; held against the same
//    probes in one plain SQLite table (a row a probe, target and address as text, no summaries)
//    written in the same transactions with the same settings, in the same run.
//  - The same day under a cap of 32 MiB: the bound holds, the raw probes make room.
//  - Commits at the monitor's own pace (15 probes each, on the disk before the next): the time a
//    commit takes against the plain table's.
//  - The timeline's data for the whole route from the recording over the last hour (raw probes),
//    the day (minute summaries) and a week (hour summaries), against the live window's, built
//    from the rows' in-memory histories fed the same day.
//  - The day printed as CSV (tarvelin --recording FILE --format csv).
//
// One process: the figures are sizes and times of the disk and the reads, not of a program's
// CPU and memory. The files go to --dir (default: the working folder, a real disk, where the
// commits' fsync costs what it costs a user; /tmp may be a tmpfs).
#include "../common/BenchSupport.h"

#include "recording/Recorder.h"
#include "recording/RecordingExport.h"
#include "recording/RecordingTimelineSource.h"
#include "results/CellText.h"
#include "results/PollStatistics.h"
#include "results/Timeline.h"

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <streambuf>

#include <sys/stat.h>

namespace tarvelin::bench {

namespace {

constexpr int kHops = 30;
constexpr int64_t kStart = 1'799'020'800'000;  // 2027-01-04T00:00:00Z
constexpr int64_t kMinuteMs = 60'000;
constexpr int64_t kHourMs = 3'600'000;
constexpr int64_t kDayMs = 86'400'000;
constexpr size_t kBuckets = 400;   // a chart some 800 pixels wide

double mib(double bytes) { return bytes / (1024.0 * 1024.0); }

uint64_t fileBytes(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

IpAddress hopAddress(int hop)
{
    return *IpAddress::parse(hop < kHops ? "192.0.2." + std::to_string(hop) : std::string("203.0.113.30"));
}

// The round trip of probe n of hop h: a few ms a hop with some noise, every 200th lost.
std::optional<uint32_t> roundTrip(uint64_t n, int hop)
{
    if ((n * 2654435761u) % 200 == 0)
        return std::nullopt;
    return uint32_t(hop * 1000 + (n * 7919) % 3000);
}

void removeRecording(const std::string& path)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(path + suffix);
}

// The database's size as its pages count it (the log's committed pages included).
uint64_t databaseBytes(const std::string& path)
{
    sqlite3* db = nullptr;
    uint64_t bytes = 0;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size", -1, &s,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            bytes = uint64_t(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return bytes;
}

// Bytes a row of a table takes in its pages (SQLite's dbstat table); 0 when it cannot tell.
double bytesPerRow(const std::string& path, const std::string& table)
{
    sqlite3* db = nullptr;
    double out = 0;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        const std::string query = "SELECT (SELECT sum(pgsize) FROM dbstat WHERE name = '" + table +
                                  "') * 1.0 / (SELECT count(*) FROM " + table + ")";
        if (sqlite3_prepare_v2(db, query.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            out = sqlite3_column_double(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

struct Written {
    double seconds = 0;
    uint64_t bytes = 0;      // the database (its pages)
    uint64_t walBytes = 0;   // the log beside it when the writer had finished
    uint64_t probes = 0;
};

// A day of the route through the Recorder, a commit every recorded minute.
Written writeDay(const std::string& path, uint64_t capBytes)
{
    removeRecording(path);
    std::atomic<int64_t> now{kStart};
    RecorderSettings settings;
    settings.path = path;
    settings.sizeCapBytes = capBytes;
    RecorderSeams seams;
    seams.clockMs = [&] { return now.load(); };
    std::string error;
    auto recorder = Recorder::open(settings, error, seams);
    if (!recorder) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    Written w;
    const auto start = Clock::now();
    uint64_t n = 0;
    for (int64_t t = kStart; t < kStart + kDayMs; t += 1000) {
        for (int hop = 1; hop <= kHops; ++hop, ++n) {
            ProbeRecord p;
            p.target = "game.example";
            p.hop = uint16_t(hop);
            p.address = hopAddress(hop);
            p.destination = hop == kHops;
            p.timeMs = t + hop;
            p.roundTripMicros = roundTrip(n, hop);
            recorder->onProbe(p);
        }
        now = t + 1000;
        if ((t - kStart) % kMinuteMs == 0)
            recorder->flush();
    }
    recorder->flush();
    w.seconds = msSince(start) / 1000.0;
    w.walBytes = fileBytes(path + "-wal");
    w.probes = recorder->stats().committed;
    recorder.reset();
    w.bytes = databaseBytes(path);
    return w;
}

// The same day in one plain table, the same transactions, WAL and synchronous FULL.
Written writePlainDay(const std::string& path)
{
    removeRecording(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                 "CREATE TABLE probe (time INTEGER, target TEXT, hop INTEGER, address TEXT, rtt INTEGER);"
                 "CREATE INDEX probe_time ON probe (time);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO probe VALUES (?1, ?2, ?3, ?4, ?5)", -1, &insert, nullptr);
    Written w;
    const auto start = Clock::now();
    uint64_t n = 0;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int64_t t = kStart; t < kStart + kDayMs; t += 1000) {
        for (int hop = 1; hop <= kHops; ++hop, ++n) {
            const std::string address = hopAddress(hop).text();
            sqlite3_bind_int64(insert, 1, t + hop);
            sqlite3_bind_text(insert, 2, "game.example", -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 3, hop);
            sqlite3_bind_text(insert, 4, address.c_str(), -1, SQLITE_TRANSIENT);
            if (const auto rtt = roundTrip(n, hop))
                sqlite3_bind_int64(insert, 5, *rtt);
            else
                sqlite3_bind_null(insert, 5);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            ++w.probes;
        }
        if ((t - kStart) % kMinuteMs == 0) {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    w.seconds = msSince(start) / 1000.0;
    w.walBytes = fileBytes(path + "-wal");
    sqlite3_finalize(insert);
    sqlite3_close(db);
    w.bytes = databaseBytes(path);
    return w;
}

// Commits at the monitor's pace: 15 probes (half a second of 30 hops) each, on the disk before
// the next. Milliseconds a commit, the median of `commits`.
double recorderCommitMs(const std::string& path, int commits)
{
    removeRecording(path);
    RecorderSettings settings;
    settings.path = path;
    std::string error;
    auto recorder = Recorder::open(settings, error);
    if (!recorder)
        return -1;
    std::vector<double> ms;
    const int64_t t0 = wallClockMs();
    for (int c = 0; c < commits; ++c) {
        for (int k = 0; k < 15; ++k) {
            ProbeRecord p;
            p.target = "game.example";
            p.hop = uint16_t(1 + (c * 15 + k) % kHops);
            p.address = hopAddress(p.hop);
            p.timeMs = t0 + c * 500 + k;
            p.roundTripMicros = 5000;
            recorder->onProbe(p);
        }
        const auto start = Clock::now();
        recorder->flush();
        ms.push_back(msSince(start));
    }
    return median(ms);
}

double plainCommitMs(const std::string& path, int commits)
{
    removeRecording(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                 "CREATE TABLE probe (time INTEGER, target TEXT, hop INTEGER, address TEXT, rtt INTEGER);"
                 "CREATE INDEX probe_time ON probe (time);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO probe VALUES (?1, 'game.example', ?2, ?3, 5000)", -1, &insert, nullptr);
    std::vector<double> ms;
    const int64_t t0 = wallClockMs();
    for (int c = 0; c < commits; ++c) {
        const auto start = Clock::now();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int k = 0; k < 15; ++k) {
            const int hop = 1 + (c * 15 + k) % kHops;
            const std::string address = hopAddress(hop).text();
            sqlite3_bind_int64(insert, 1, t0 + c * 500 + k);
            sqlite3_bind_int(insert, 2, hop);
            sqlite3_bind_text(insert, 3, address.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        ms.push_back(msSince(start));
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return median(ms);
}

// The live window's rows: 30 hop rows, each fed the same day of echoes.
std::vector<ResultRow> liveRows()
{
    std::vector<ResultRow> rows;
    for (int hop = 1; hop <= kHops; ++hop)
        rows.push_back(makeHopRow("", hopAddress(hop), uint16_t(hop), 1));
    uint64_t n = 0;
    for (int64_t t = kStart; t < kStart + kDayMs; t += 1000)
        for (int hop = 1; hop <= kHops; ++hop, ++n) {
            const auto rtt = roundTrip(n, hop);
            ResultRow& row = rows[size_t(hop - 1)];
            PollVisit v = applyEchoMicros(row.counts, rtt.has_value(), rtt.value_or(0));
            v.timeMs = t + hop;
            applyVisit(row, v);
        }
    return rows;
}

struct Frames {
    double hour = 0, day = 0, week = 0;
};

// The median time of building the whole route's timeline data over the last hour, day, week.
template <typename Build>
Frames frames(Build build, int repeats)
{
    const int64_t end = kStart + kDayMs;
    Frames f;
    for (auto [span, into] : {std::pair{kHourMs, &f.hour}, std::pair{kDayMs, &f.day}, std::pair{7 * kDayMs, &f.week}}) {
        std::vector<double> ms;
        for (int i = 0; i < repeats; ++i) {
            const auto start = Clock::now();
            const TimelineData d = build(end - span, end);
            ms.push_back(msSince(start));
            if (d.lanes.size() != size_t(kHops))
                std::fprintf(stderr, "note: %zu lanes instead of %d\n", d.lanes.size(), kHops);
        }
        *into = median(ms);
    }
    return f;
}

// Counts what is written to it and keeps nothing.
class CountingBuffer final : public std::streambuf {
public:
    uint64_t bytes = 0;

protected:
    int overflow(int c) override
    {
        ++bytes;
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        bytes += uint64_t(n);
        return n;
    }
};

int run(int runs, const std::string& dir)
{
    const std::string recording = dir + "/recording_bench.sqlite";
    const std::string plain = dir + "/recording_bench_plain.sqlite";
    std::vector<double> bytes, walBytes, writeSeconds, plainBytes, plainSeconds, sizeRatio, timeRatio;
    std::vector<double> cappedBytes, cappedRawHours, commitMs, plainCommit, hourMs, dayMs, weekMs, liveHour, liveDay,
        csvSeconds, csvBytes, yearBytes;
    const uint64_t cap = RecorderSettings::kDefaultSizeCapBytes;
    const uint64_t smallCap = 32ull << 20;
    for (int r = 0; r < runs; ++r) {
        const Written p = writePlainDay(plain);
        const Written w = writeDay(recording, cap);
        bytes.push_back(double(w.bytes));
        walBytes.push_back(double(w.walBytes));
        writeSeconds.push_back(w.seconds);
        plainBytes.push_back(double(p.bytes));
        plainSeconds.push_back(p.seconds);
        sizeRatio.push_back(double(w.bytes) / double(p.bytes));
        timeRatio.push_back(w.seconds / p.seconds);
        // A monitor that runs a year holds a day of raw probes, 31 days of minutes and a year of
        // hours: projected from what a row of each takes here.
        const double minuteRow = bytesPerRow(recording, "minute");
        const double hourRow = bytesPerRow(recording, "hour");
        yearBytes.push_back(double(w.bytes) + kHops * (31.0 * 1440 * minuteRow + 365.0 * 24 * hourRow));
        std::printf("run %d: day written in %.2f s, %.1f MiB (+%.1f MiB log), %.1f bytes a probe; plain table %.2f s, "
                    "%.1f MiB\n       a minute summary %.1f bytes, an hour summary %.1f bytes: a year %.1f MiB\n",
                    r + 1, w.seconds, mib(double(w.bytes)), mib(double(w.walBytes)), double(w.bytes) / double(w.probes),
                    p.seconds, mib(double(p.bytes)), minuteRow, hourRow, mib(yearBytes.back()));

        // Reading it back: the timeline's data from the recording and from live histories.
        {
            std::string error;
            auto source = RecordingTimelineSource::open(recording, error);
            if (!source) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            const Frames f = frames([&](int64_t from, int64_t to) { return source->build(from, to, kBuckets, -1); }, 5);
            hourMs.push_back(f.hour);
            dayMs.push_back(f.day);
            weekMs.push_back(f.week);
            std::string readError;
            auto reader = RecordingReader::open(recording, readError);
            CountingBuffer counted;
            std::ostream sink(&counted);
            const auto start = Clock::now();
            writeRecordingCsv(*reader, "", INT64_MIN, INT64_MAX, sink);
            csvSeconds.push_back(msSince(start) / 1000.0);
            csvBytes.push_back(double(counted.bytes));
        }
        {
            const std::vector<ResultRow> rows = liveRows();
            const Frames f = frames([&](int64_t from, int64_t to) { return buildTimeline(rows, from, to, kBuckets); }, 5);
            liveHour.push_back(f.hour);
            liveDay.push_back(f.day);
            std::printf("       timeline data: hour %.1f ms, day %.1f ms, week %.1f ms; live histories: hour %.1f ms, "
                        "day %.1f ms; CSV of the day %.2f s, %.0f MiB\n",
                        hourMs.back(), dayMs.back(), weekMs.back(), f.hour, f.day, csvSeconds.back(), mib(csvBytes.back()));
        }

        const Written capped = writeDay(recording, smallCap);
        cappedBytes.push_back(double(capped.bytes));
        {
            // How far back the raw probes still reach.
            int64_t oldestRaw = INT64_MAX;
            sqlite3* db = nullptr;
            sqlite3_open_v2(recording.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, "SELECT min(time) FROM probe", -1, &s, nullptr);
            if (sqlite3_step(s) == SQLITE_ROW)
                oldestRaw = sqlite3_column_int64(s, 0);
            sqlite3_finalize(s);
            sqlite3_close(db);
            cappedRawHours.push_back(double(kStart + kDayMs - oldestRaw) / double(kHourMs));
        }
        std::printf("       under a 32 MiB cap: %.1f MiB, raw probes of the last %.1f hours\n", mib(cappedBytes.back()),
                    cappedRawHours.back());

        commitMs.push_back(recorderCommitMs(recording, 120));
        plainCommit.push_back(plainCommitMs(plain, 120));
        std::printf("       a commit of 15 probes: %.2f ms, plain table %.2f ms\n", commitMs.back(), plainCommit.back());
    }
    removeRecording(recording);
    removeRecording(plain);

    std::printf("\n");
    const double day = median(bytes);
    addTableRow({"Recording after 24 h of 30 hops at 1 probe/s", format("%.1f MiB", mib(day)),
                 format("size cap %.0f MiB", mib(double(cap))), format("%.2fx cap", day / double(cap)), "<= 1x cap",
                 day <= double(cap)});
    addTableRow({"Projected after a year of the same (tiers full)", format("%.1f MiB", mib(median(yearBytes))),
                 format("size cap %.0f MiB", mib(double(cap))), format("%.2fx cap", median(yearBytes) / double(cap)),
                 "<= 1x cap", median(yearBytes) <= double(cap)});
    addTableRow({"Recording of the day against a plain table", format("%.1f B/probe", day / (double(kHops) * 86400)),
                 "plain " + format("%.1f B/probe", median(plainBytes) / (double(kHops) * 86400)),
                 format("%.2fx", median(sizeRatio)), "< 1x", median(sizeRatio) < 1});
    addTableRow({"The day under a 32 MiB cap", format("%.1f MiB", mib(median(cappedBytes))), "cap 32 MiB",
                 format("%.2fx cap", median(cappedBytes) / double(smallCap)), "<= 1x cap",
                 median(cappedBytes) <= double(smallCap)});
    addTableRow({"Writing the day at full speed", format("%.2f s", median(writeSeconds)),
                 "plain table " + format("%.2f s", median(plainSeconds)), format("%.2fx", median(timeRatio)), "<= 2x",
                 median(timeRatio) <= 2});
    addTableRow({"A commit of 15 probes (half a second)", format("%.2f ms", median(commitMs)),
                 "plain table " + format("%.2f ms", median(plainCommit)),
                 format("%.2fx", median(commitMs) / median(plainCommit)), "<= 50 ms", median(commitMs) <= 50});
    addTableRow({"Timeline data, 30 hops, last hour (raw)", format("%.1f ms", median(hourMs)),
                 "live " + format("%.1f ms", median(liveHour)), format("%.2fx live", median(hourMs) / median(liveHour)),
                 "<= 100 ms", median(hourMs) <= 100});
    addTableRow({"Timeline data, 30 hops, last day (minutes)", format("%.1f ms", median(dayMs)),
                 "live " + format("%.1f ms", median(liveDay)), format("%.2fx live", median(dayMs) / median(liveDay)),
                 "<= 100 ms", median(dayMs) <= 100});
    addTableRow({"Timeline data, 30 hops, last week", format("%.1f ms", median(weekMs)), "-", "-", "<= 100 ms",
                 median(weekMs) <= 100});
    addTableRow({"The day as CSV (--format csv)", format("%.2f s", median(csvSeconds)),
                 format("%.0f MiB", mib(median(csvBytes))), "-", "-", false, false});
    return 0;
}

}  // namespace

}  // namespace tarvelin::bench

int main(int argc, char** argv)
{
    using namespace tarvelin::bench;
    int runs = 3;
    std::string dir = ".";
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc)
            dir = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    if (!parseIntOptions(int(rest.size()), rest.data(), {{"--runs", &runs}})) {
        std::fprintf(stderr, "usage: %s [--runs N] [--dir FOLDER]\n", argv[0]);
        return 2;
    }
    return run(runs, dir);
}
