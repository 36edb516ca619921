// The recorder and the reader in one process: what is written reads back (also after a restart),
// the tiers tell every probe exactly once while days pass on a test clock, the size cap prunes
// the oldest raw probes first and keeps the file bounded, a full disk and unwritable places give
// a clear error without losing what was committed, the queue stays bounded, and a reader reads
// while the recorder writes and from a read-only folder.
#include "recording/Recorder.h"
#include "recording/RecordingReader.h"

#include "RecordingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>

namespace tarvelin::test {
namespace {

struct Totals {
    uint64_t sent = 0;
    uint64_t lost = 0;
    uint64_t summaries = 0;
    uint64_t raw = 0;
    uint32_t minMicros = UINT32_MAX;
    uint32_t maxMicros = 0;
};

Totals totalsOf(RecordingReader& reader, const std::string& target, int64_t from, int64_t to, int64_t resolution)
{
    Totals t;
    EXPECT_TRUE(reader.visit(
        target, from, to, resolution,
        [&](const RecordedSummary& s) {
            t.sent += s.sent;
            t.lost += s.lost;
            ++t.summaries;
            if (s.minMicros)
                t.minMicros = std::min(t.minMicros, *s.minMicros);
            if (s.maxMicros)
                t.maxMicros = std::max(t.maxMicros, *s.maxMicros);
        },
        [&](const RecordedProbe& p) {
            ++t.sent;
            ++t.raw;
            if (!p.roundTripMicros)
                ++t.lost;
            else {
                t.minMicros = std::min(t.minMicros, *p.roundTripMicros);
                t.maxMicros = std::max(t.maxMicros, *p.roundTripMicros);
            }
        }))
        << reader.error();
    return t;
}

std::unique_ptr<Recorder> openRecorder(const RecorderSettings& settings, TestClock* clock = nullptr,
                                       std::function<void(const std::string&)> report = {})
{
    std::string error;
    RecorderSeams seams;
    if (clock)
        seams.clockMs = clock->seam();
    seams.report = std::move(report);
    auto recorder = Recorder::open(settings, error, seams);
    EXPECT_TRUE(recorder) << error;
    return recorder;
}

std::unique_ptr<RecordingReader> openReader(const std::string& path)
{
    std::string error;
    auto reader = RecordingReader::open(path, error);
    EXPECT_TRUE(reader) << error;
    return reader;
}

// A round trip that varies with the probe, every 97th lost.
std::optional<uint32_t> roundTripOf(uint64_t n)
{
    if (n % 97 == 0)
        return std::nullopt;
    return static_cast<uint32_t>(1000 + (n * 7919) % 40000);
}

// ---- What is written reads back ----

TEST(Recorder, WhatIsWrittenReadsBackAndARestartAppends)
{
    TempDir dir;
    RecorderSettings settings;
    settings.path = dir.file("monitor.sqlite");
    TestClock clock;
    {
        auto recorder = openRecorder(settings, &clock);
        ASSERT_TRUE(recorder);
        recorder->onRoute(routeOf("game.example", 3, kDay0));
        recorder->onProbe(probeOf("game.example", 1, 3, kDay0 + 10, 1234));
        recorder->onProbe(probeOf("game.example", 2, 3, kDay0 + 11, std::nullopt));
        recorder->onProbe(probeOf("game.example", 3, 3, kDay0 + 12, 20500));
        // Two probes of one host in the same millisecond are both kept.
        recorder->onProbe(probeOf("game.example", 3, 3, kDay0 + 12, 20600));
        recorder->onProbe(probeOf("other.example", 1, 1, kDay0 + 13, 999));
        EXPECT_TRUE(recorder->flush());
        EXPECT_EQ(recorder->stats().committed, 5u);
        EXPECT_FALSE(recorder->lastError());
    }
    {
        // The same route traced again after the restart is not kept twice; a changed one is.
        auto recorder = openRecorder(settings, &clock);
        ASSERT_TRUE(recorder);
        recorder->onRoute(routeOf("game.example", 3, kDay0 + 5000));
        RouteRecord changed = routeOf("game.example", 3, kDay0 + 9000);
        changed.hops[1].address = *IpAddress::parse("198.51.100.2");
        recorder->onRoute(changed);
        recorder->onProbe(probeOf("game.example", 1, 3, kDay0 + 9010, 1300));
        ProbeRecord moved = probeOf("game.example", 2, 3, kDay0 + 9011, 3300);
        moved.address = *IpAddress::parse("198.51.100.2");
        recorder->onProbe(moved);
        recorder->close();
        EXPECT_EQ(recorder->stats().committed, 2u);
    }

    auto reader = openReader(settings.path);
    ASSERT_TRUE(reader);
    std::vector<std::string> targets;
    ASSERT_TRUE(reader->targets(targets));
    EXPECT_EQ(targets, (std::vector<std::string>{"game.example", "other.example"}));

    std::vector<RecordedRoute> routes;
    ASSERT_TRUE(reader->routes("game.example", routes));
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[0].timeMs, kDay0);
    EXPECT_EQ(routes[0].hops, routeOf("game.example", 3, 0).hops);
    EXPECT_EQ(routes[1].hops[1].address.text(), "198.51.100.2");
    EXPECT_EQ(routes[1].destination.text(), "203.0.113.30");

    // A lane per (hop, address): hop 2 has two since the route changed.
    std::vector<RecordedLane> lanes;
    ASSERT_TRUE(reader->lanes("game.example", lanes));
    ASSERT_EQ(lanes.size(), 4u);
    EXPECT_EQ(lanes[0].hop, 1);
    EXPECT_EQ(lanes[0].name, "gw.example");
    EXPECT_EQ(lanes[1].address.text(), "192.0.2.2");
    EXPECT_EQ(lanes[2].address.text(), "198.51.100.2");
    EXPECT_EQ(lanes[2].hop, 2);
    EXPECT_TRUE(lanes[3].destination);
    EXPECT_EQ(lanes[3].firstMs, kDay0 + 12);
    EXPECT_EQ(lanes[3].lastMs, kDay0 + 13);
    EXPECT_EQ(probeKindText(lanes[3].probe), "icmp");

    std::vector<RecordedProbe> probes;
    ASSERT_TRUE(reader->visit("game.example", kDay0, kDay0 + kMinute, 0, {},
                              [&](const RecordedProbe& p) { probes.push_back(p); }));
    ASSERT_EQ(probes.size(), 6u);
    EXPECT_EQ(probes[0].timeMs, kDay0 + 10);
    EXPECT_EQ(probes[0].roundTripMicros, 1234u);
    EXPECT_FALSE(probes[1].roundTripMicros);
    EXPECT_EQ(probes[3].timeMs, kDay0 + 13);  // the second of the same millisecond
    EXPECT_EQ(probes[3].roundTripMicros, 20600u);
    EXPECT_EQ(probes[5].lane, lanes[2].id);

    std::optional<std::pair<int64_t, int64_t>> span;
    ASSERT_TRUE(reader->span("", span));
    ASSERT_TRUE(span);
    EXPECT_EQ(span->first, kDay0 + 10);
    EXPECT_EQ(span->second, kDay0 + 9011);

    // The file says what it is, and the shell's views read it.
    Peek peek(settings.path);
    EXPECT_EQ(peek.number("PRAGMA application_id"), 0x5452564C);
    EXPECT_EQ(peek.number("PRAGMA user_version"), 1);
    EXPECT_EQ(peek.text("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(peek.text("SELECT time || ' ' || target || ' ' || hop || ' ' || address || ' ' || rtt_ms FROM probe_view "
                        "ORDER BY time LIMIT 1"),
              "2027-01-04T00:00:00.010Z game.example 1 192.0.2.1 1.234");
}

// ---- Tiers ----

// Three hops probed every ten seconds for three days on the test clock, raw probes kept two
// hours and minutes a day: the hours hold everything older, and every probe is told once
// whatever the detail asked for.
TEST(Recorder, TiersTellEveryProbeOnceWhileDaysPass)
{
    TempDir dir;
    RecorderSettings settings;
    settings.path = dir.file("tiers.sqlite");
    settings.rawKeepMs = 2 * kHour;
    settings.minuteKeepMs = kDay;
    TestClock clock;
    auto recorder = openRecorder(settings, &clock);
    ASSERT_TRUE(recorder);
    constexpr int kHops = 3;
    const int64_t end = kDay0 + 3 * kDay;
    Totals fed;
    uint64_t n = 0;
    for (int64_t t = kDay0; t < end; t += 10'000) {
        for (int hop = 1; hop <= kHops; ++hop, ++n) {
            const auto rtt = roundTripOf(n);
            recorder->onProbe(probeOf("game.example", hop, kHops, t + hop, rtt));
            ++fed.sent;
            if (!rtt) {
                ++fed.lost;
            } else {
                fed.minMicros = std::min(fed.minMicros, *rtt);
                fed.maxMicros = std::max(fed.maxMicros, *rtt);
            }
        }
        clock.now = t + 10'000;
        if ((t - kDay0) % (10 * kMinute) == 0) {
            ASSERT_TRUE(recorder->flush());
        }
    }
    ASSERT_TRUE(recorder->flush());

    Peek peek(settings.path);
    const int64_t now = clock.now;
    EXPECT_EQ(peek.number("SELECT value FROM meta WHERE key = 'raw_from'"), (now - 2 * kHour) / kMinute * kMinute);
    EXPECT_EQ(peek.number("SELECT value FROM meta WHERE key = 'minute_from'"), (now - kDay) / kHour * kHour);
    EXPECT_EQ(peek.number("SELECT min(time) FROM probe"), (now - 2 * kHour) / kMinute * kMinute + 1);
    EXPECT_EQ(peek.number("SELECT min(start) FROM hour"), kDay0);
    EXPECT_EQ(peek.number("SELECT count(*) FROM hour"), (3 * 24 - 1) * kHops);
    // A minute summary holds its minute's six probes of each hop.
    EXPECT_EQ(peek.number("SELECT min(sent) FROM minute"), 6);
    EXPECT_EQ(peek.number("SELECT max(sent) FROM minute"), 6);

    auto reader = openReader(settings.path);
    ASSERT_TRUE(reader);
    for (int64_t resolution : {int64_t{0}, kMinute, 10 * kMinute, kHour, kDay}) {
        SCOPED_TRACE(resolution);
        const Totals told = totalsOf(*reader, "game.example", kDay0, end, resolution);
        EXPECT_EQ(told.sent, fed.sent);
        EXPECT_EQ(told.lost, fed.lost);
        EXPECT_EQ(told.minMicros, fed.minMicros);
        EXPECT_EQ(told.maxMicros, fed.maxMicros);
    }
    // The finest there is: raw for the last two hours, minutes for the day before, hours before.
    const Totals fine = totalsOf(*reader, "game.example", kDay0, end, 0);
    EXPECT_EQ(fine.raw, uint64_t(2 * 360 * kHops));
    // Asking for hours: the last hour is not folded into one yet (its last minute not even into a
    // minute): 71 hours, 59 minutes and 6 raw probes of each hop.
    const Totals coarse = totalsOf(*reader, "game.example", kDay0, end, kHour);
    EXPECT_EQ(coarse.raw, uint64_t(6 * kHops));
    EXPECT_EQ(coarse.summaries, uint64_t((71 + 59) * kHops));

    // A range inside the first day, long since only hours: the hour summaries reaching into it.
    const Totals middle = totalsOf(*reader, "game.example", kDay0 + 12 * kHour + 5 * kMinute, kDay0 + 13 * kHour, 0);
    EXPECT_EQ(middle.summaries, uint64_t(kHops));
    EXPECT_EQ(middle.sent, uint64_t(360 * kHops));

    // A probe that comes in after its hour was folded and its minutes pruned still counts.
    recorder->onProbe(probeOf("game.example", 1, kHops, kDay0 + kDay + 5, 777));
    ASSERT_TRUE(recorder->flush());
    const Totals late = totalsOf(*reader, "game.example", kDay0, end, 0);
    EXPECT_EQ(late.sent, fed.sent + 1);
    EXPECT_EQ(late.minMicros, 777u);

    std::optional<std::pair<int64_t, int64_t>> span;
    ASSERT_TRUE(reader->span("game.example", span));
    ASSERT_TRUE(span);
    EXPECT_EQ(span->first, kDay0 + 1);
    EXPECT_EQ(span->second, end - 10'000 + kHops);
}

// The extract the timeline buckets: milliseconds, summaries before samples.
TEST(Recorder, ExtractGivesTheTimelineSummariesThenSamples)
{
    TempDir dir;
    RecorderSettings settings;
    settings.path = dir.file("extract.sqlite");
    settings.rawKeepMs = kHour;
    TestClock clock;
    auto recorder = openRecorder(settings, &clock);
    ASSERT_TRUE(recorder);
    for (int64_t t = kDay0; t < kDay0 + 3 * kHour; t += 1000)
        recorder->onProbe(probeOf("game.example", 1, 1, t, t % 60'000 == 0 ? std::nullopt : std::optional<uint32_t>(4321)));
    clock.now = kDay0 + 3 * kHour;
    ASSERT_TRUE(recorder->flush());
    auto reader = openReader(settings.path);
    ASSERT_TRUE(reader);
    std::map<int64_t, HistoryExtract> extract;
    ASSERT_TRUE(reader->extract("game.example", kDay0, kDay0 + 3 * kHour, 10'000, extract));
    ASSERT_EQ(extract.size(), 1u);
    const HistoryExtract& e = extract.begin()->second;
    // Two hours of minutes (the raw probes of the last hour kept), then the last hour raw.
    ASSERT_EQ(e.summaries.size(), 120u);
    EXPECT_EQ(e.summaries.front().startMs, kDay0);
    EXPECT_EQ(e.summaries.front().widthMs, 60'000u);
    EXPECT_EQ(e.summaries.front().sent, 60u);
    EXPECT_EQ(e.summaries.front().lost, 1u);
    EXPECT_EQ(e.summaries.front().minMs, 4u);
    EXPECT_EQ(e.summaries.front().sumMs, 59u * 4321u / 1000u);
    ASSERT_EQ(e.samples.size(), 3600u);
    EXPECT_EQ(e.samples.front().timeMs, kDay0 + 2 * kHour);
    EXPECT_FALSE(e.samples.front().answered);
    EXPECT_EQ(e.samples[1].roundTripMs, 4u);
    EXPECT_EQ(e.recorded, 3u * 3600u);
}

// ---- The size cap ----

// A cap of 1 MiB: the raw probes go first (their minutes stay), then minutes (their hours stay),
// then the oldest hours; the file stays under the cap at every step and the counts of what is
// kept are whole.
TEST(Recorder, SizeCapPrunesTheOldestAndTheFinestFirst)
{
    TempDir dir;
    RecorderSettings settings;
    settings.path = dir.file("capped.sqlite");
    settings.sizeCapBytes = 1 << 20;
    TestClock clock;
    auto recorder = openRecorder(settings, &clock);
    ASSERT_TRUE(recorder);
    constexpr int kHops = 30;
    uint64_t fed = 0;
    int64_t t = kDay0;
    // Feeds [t, until) every step ms a hop, flushing every simulated hour; the file's size is
    // looked at after every flush.
    uint64_t largest = 0;
    const auto feed = [&](int64_t until, int64_t step) {
        for (; t < until; t += step) {
            for (int hop = 1; hop <= kHops; ++hop, ++fed)
                recorder->onProbe(probeOf("game.example", hop, kHops, t + hop, roundTripOf(fed)));
            clock.now = t + step;
            if ((t - kDay0) % kHour == 0) {
                ASSERT_TRUE(recorder->flush());
                largest = std::max({largest, databaseBytes(settings.path), fileBytes(settings.path)});
            }
        }
        ASSERT_TRUE(recorder->flush());
        largest = std::max({largest, databaseBytes(settings.path), fileBytes(settings.path)});
        // The log beside it is cut back after each checkpoint.
        EXPECT_LE(fileBytes(settings.path + "-wal"), 5u << 20);
    };

    // Half a day at a probe every ten seconds: some 5 MB of raw probes.
    feed(kDay0 + 12 * kHour, 10'000);
    {
        Peek peek(settings.path);
        EXPECT_LE(largest, settings.sizeCapBytes);
        EXPECT_GT(peek.number("SELECT value FROM meta WHERE key = 'raw_from'"), kDay0 + 6 * kHour);
        EXPECT_EQ(peek.number("SELECT min(start) FROM minute"), kDay0);
        auto reader = openReader(settings.path);
        EXPECT_EQ(totalsOf(*reader, "", kDay0, t, 0).sent, fed);
    }
    // Ten days at a probe every two minutes: the minutes outgrow the cap.
    feed(kDay0 + 10 * kDay, 2 * kMinute);
    {
        Peek peek(settings.path);
        EXPECT_LE(largest, settings.sizeCapBytes);
        EXPECT_GT(peek.number("SELECT min(start) FROM minute"), kDay0 + kDay);
        EXPECT_EQ(peek.number("SELECT min(start) FROM hour"), kDay0);
        auto reader = openReader(settings.path);
        EXPECT_EQ(totalsOf(*reader, "", kDay0, t, 0).sent, fed);
    }
    // Ninety days at a probe an hour: the hours outgrow it; the newest stay.
    feed(kDay0 + 100 * kDay, kHour);
    {
        Peek peek(settings.path);
        EXPECT_LE(largest, settings.sizeCapBytes);
        const int64_t oldestHour = peek.number("SELECT min(start) FROM hour");
        EXPECT_GT(oldestHour, kDay0 + 10 * kDay);
        EXPECT_EQ(peek.number("SELECT value FROM meta WHERE key = 'hour_from'"), oldestHour);
        auto reader = openReader(settings.path);
        // The last thirty days are whole.
        EXPECT_EQ(totalsOf(*reader, "", t - 30 * kDay, t, 0).sent, uint64_t(30 * 24 * kHops));
        std::optional<std::pair<int64_t, int64_t>> span;
        ASSERT_TRUE(reader->span("game.example", span));
        ASSERT_TRUE(span);
        EXPECT_EQ(span->first, oldestHour);
        EXPECT_EQ(peek.text("PRAGMA integrity_check"), "ok");
    }
    EXPECT_EQ(recorder->stats().dropped, 0u);
}

// A cap lowered between two runs: the next run gives the room back.
TEST(Recorder, ALoweredCapShrinksTheFile)
{
    TempDir dir;
    RecorderSettings settings;
    settings.path = dir.file("lowered.sqlite");
    settings.sizeCapBytes = 64 << 20;
    TestClock clock;
    {
        auto recorder = openRecorder(settings, &clock);
        ASSERT_TRUE(recorder);
        for (int64_t t = kDay0; t < kDay0 + 6 * kHour; t += 1000) {
            for (int hop = 1; hop <= 10; ++hop)
                recorder->onProbe(probeOf("game.example", hop, 10, t + hop, 5000));
            clock.now = t + 1000;
            if (t % kHour == 0) {
                ASSERT_TRUE(recorder->flush());
            }
        }
        ASSERT_TRUE(recorder->flush());
    }
    ASSERT_GT(databaseBytes(settings.path), 3u << 20);
    settings.sizeCapBytes = 2 << 20;
    auto recorder = openRecorder(settings, &clock);
    ASSERT_TRUE(recorder);
    ASSERT_TRUE(recorder->flush());
    recorder->close();  // the last connection checkpoints the log into the file
    EXPECT_LE(databaseBytes(settings.path), settings.sizeCapBytes);
    EXPECT_LE(fileBytes(settings.path), settings.sizeCapBytes);
    Peek peek(settings.path);
    EXPECT_EQ(peek.text("PRAGMA integrity_check"), "ok");
    auto reader = openReader(settings.path);
    EXPECT_EQ(totalsOf(*reader, "", kDay0, kDay0 + 6 * kHour, 0).sent, uint64_t(6 * 3600 * 10));
}

// ---- Errors ----

struct OpenCase {
    const char* name;
    std::function<std::string(const TempDir&)> make;  // makes the place, returns the path
    std::string writeError;                           // what Recorder::open says, "%s" the path
    std::string readError;                            // what RecordingReader::open says
};

std::string expand(std::string text, const std::string& path)
{
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void makeDatabase(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST(Recorder, FilesItCannotUseGiveAClearError)
{
    const std::vector<OpenCase> cases = {
        {"a folder that is not there",
         [](const TempDir& d) { return d.file("missing/monitor.sqlite"); },
         "cannot write the recording '%s': No such file or directory",
         "cannot read the recording '%s': No such file or directory"},
        {"a folder",
         [](const TempDir& d) { return d.path(); },
         "cannot write the recording '%s': ",  // SQLite's own word for it follows
         "cannot read the recording '%s': Is a directory"},
        {"a text file",
         [](const TempDir& d) {
             writeText(d.file("notes.txt"), std::string(4096, 'x'));
             return d.file("notes.txt");
         },
         "'%s' is not a Tarvelin recording (not an SQLite database)",
         "'%s' is not a Tarvelin recording (not an SQLite database)"},
        {"another program's database",
         [](const TempDir& d) {
             makeDatabase(d.file("other.sqlite"), "CREATE TABLE songs (title TEXT)");
             return d.file("other.sqlite");
         },
         "'%s' is not a Tarvelin recording (another program's SQLite database)",
         "'%s' is not a Tarvelin recording (another program's SQLite database)"},
        {"a newer schema",
         [](const TempDir& d) {
             makeDatabase(d.file("newer.sqlite"),
                          "CREATE TABLE meta (key TEXT); PRAGMA application_id = 1414682188; PRAGMA user_version = 9");
             return d.file("newer.sqlite");
         },
         "'%s' is a recording of a newer Tarvelin (schema 9; this one knows 1)",
         "'%s' is a recording of a newer Tarvelin (schema 9; this one knows 1)"},
        {"an empty file (reading)",
         [](const TempDir& d) {
             writeText(d.file("empty.sqlite"), "");
             return d.file("empty.sqlite");
         },
         "", "'%s' is not a Tarvelin recording (an empty file)"},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = c.make(dir);
        std::string error;
        RecorderSettings settings;
        settings.path = path;
        auto recorder = Recorder::open(settings, error);
        if (c.writeError.empty()) {
            EXPECT_TRUE(recorder) << error;
        } else {
            EXPECT_FALSE(recorder);
            EXPECT_EQ(error.substr(0, expand(c.writeError, path).size()), expand(c.writeError, path)) << error;
            EXPECT_GT(error.size(), expand(c.writeError, path).size() - 1);
        }
        recorder.reset();
        if (c.writeError.empty())
            writeText(path, "");  // the recorder made it a recording: empty again
        error.clear();
        EXPECT_FALSE(RecordingReader::open(path, error));
        EXPECT_EQ(error, expand(c.readError, path));
    }
}

// A read-only folder (for root a read-only mount, as permissions do not stop root): no new
// recording there, and an old one there is not written either; reading works.
TEST(Recorder, AReadOnlyFolderIsAClearErrorAndStillReads)
{
    TempDir dir;
    const std::string folder = dir.file("ro");
    std::filesystem::create_directories(folder);
    RecorderSettings settings;
    settings.path = folder + "/old.sqlite";
    TestClock clock;
    {
        auto recorder = openRecorder(settings, &clock);
        ASSERT_TRUE(recorder);
        recorder->onProbe(probeOf("game.example", 1, 1, kDay0, 1500));
    }
    ReadOnlyFolder readOnly(folder);
    if (!readOnly.why().empty())
        GTEST_SKIP() << readOnly.why();
    const std::string reason = ::geteuid() == 0 ? "Read-only file system" : "Permission denied";
    for (const std::string name : {"new.sqlite", "old.sqlite"}) {
        SCOPED_TRACE(name);
        std::string error;
        RecorderSettings s = settings;
        s.path = folder + "/" + name;
        EXPECT_FALSE(Recorder::open(s, error));
        EXPECT_EQ(error, "cannot write the recording '" + s.path + "': " + reason);
    }
    // No writer about and no -shm beside it: read as it lies.
    auto reader = openReader(settings.path);
    ASSERT_TRUE(reader);
    EXPECT_EQ(totalsOf(*reader, "", kDay0, kDay0 + 1, 0).sent, 1u);
}

// The disk fills up while recording: a clear error once, probing (handing in) goes on, nothing
// committed is lost, the waiting probes are written once there is room again.
TEST(Recorder, AFullDiskKeepsWhatWasCommittedAndWritesOnWhenThereIsRoom)
{
    TempDir dir;
    const std::string mount = dir.file("disk");
    SmallDisk disk(mount, "size=3m,mode=0700");
    if (!disk.why().empty())
        GTEST_SKIP() << disk.why();
    RecorderSettings settings;
    settings.path = mount + "/monitor.sqlite";
    TestClock clock;
    std::mutex linesMutex;
    std::vector<std::string> lines;
    auto recorder = openRecorder(settings, &clock, [&](const std::string& line) {
        const std::lock_guard lock(linesMutex);
        lines.push_back(line);
    });
    ASSERT_TRUE(recorder);
    uint64_t handed = 0;
    int64_t t = kDay0;
    const auto hand = [&](int count) {
        for (int i = 0; i < count; ++i, ++handed, t += 100)
            recorder->onProbe(probeOf("game.example", 1 + int(handed % 10), 10, t, roundTripOf(handed)));
        clock.now = t;
    };
    hand(2000);
    ASSERT_TRUE(recorder->flush());
    const uint64_t committedBefore = recorder->stats().committed;
    ASSERT_EQ(committedBefore, handed);

    ASSERT_TRUE(disk.fillUp(mount + "/filler"));
    bool failed = false;
    for (int round = 0; round < 200 && !failed; ++round) {
        hand(2000);
        failed = !recorder->flush();
    }
    ASSERT_TRUE(failed) << "the full disk never stopped a commit";
    ASSERT_TRUE(recorder->lastError());
    EXPECT_EQ(*recorder->lastError(), "cannot write the recording '" + settings.path + "': disk full");
    {
        const std::lock_guard lock(linesMutex);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "cannot write the recording '" + settings.path +
                                "': disk full; probing goes on, the probes wait in memory and are written once the file can be");
    }
    // What was committed is there and the file is whole, read by another connection meanwhile.
    {
        auto reader = openReader(settings.path);
        ASSERT_TRUE(reader);
        EXPECT_GE(totalsOf(*reader, "", kDay0, t, 0).sent, committedBefore);
        Peek peek(settings.path);
        EXPECT_EQ(peek.text("PRAGMA quick_check"), "ok");
    }
    hand(500);  // probing goes on
    EXPECT_GT(recorder->stats().waiting, 0u);

    std::filesystem::remove(mount + "/filler");
    EXPECT_TRUE(recorder->flush());
    EXPECT_FALSE(recorder->lastError());
    recorder->close();
    EXPECT_EQ(recorder->stats().dropped, 0u);
    {
        const std::lock_guard lock(linesMutex);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], "the recording '" + settings.path + "' is written again; no probe was lost");
    }
    auto reader = openReader(settings.path);
    ASSERT_TRUE(reader);
    EXPECT_EQ(totalsOf(*reader, "", kDay0, t, 0).sent, handed);
    Peek peek(settings.path);
    EXPECT_EQ(peek.text("PRAGMA integrity_check"), "ok");
}

// ---- The queue ----

// A writer far behind drops probes with a count rather than holding them all.
TEST(Recorder, TheQueueIsBoundedAndCountsWhatItDrops)
{
    TempDir dir;
    RecorderSettings settings;
    settings.path = dir.file("bounded.sqlite");
    settings.queueLimit = 100;
    settings.commitIntervalMs = 1000;
    TestClock clock;
    std::vector<std::string> lines;
    std::mutex linesMutex;
    auto recorder = openRecorder(settings, &clock, [&](const std::string& line) {
        const std::lock_guard lock(linesMutex);
        lines.push_back(line);
    });
    ASSERT_TRUE(recorder);
    for (int i = 0; i < 1000; ++i)
        recorder->onProbe(probeOf("game.example", 1, 1, kDay0 + i, 1000));
    ASSERT_TRUE(recorder->flush());
    const RecorderStats stats = recorder->stats();
    EXPECT_EQ(stats.committed + stats.dropped, 1000u);
    EXPECT_GE(stats.dropped, 800u);
    EXPECT_EQ(stats.waiting, 0u);
    const std::lock_guard lock(linesMutex);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "the recording '" + settings.path + "' falls behind: " + std::to_string(stats.dropped) +
                            " probes were dropped");
}

// ---- Reading while writing ----

TEST(Recorder, AReaderReadsWhileTheRecorderWrites)
{
    TempDir dir;
    RecorderSettings settings;
    settings.path = dir.file("live.sqlite");
    TestClock clock;
    auto recorder = openRecorder(settings, &clock);
    ASSERT_TRUE(recorder);
    recorder->onProbe(probeOf("game.example", 1, 1, kDay0, 1000));
    ASSERT_TRUE(recorder->flush());
    auto reader = openReader(settings.path);
    ASSERT_TRUE(reader);
    EXPECT_EQ(totalsOf(*reader, "", kDay0, kDay0 + kHour, 0).sent, 1u);
    const uint64_t version = reader->dataVersion();
    EXPECT_EQ(reader->dataVersion(), version);
    recorder->onProbe(probeOf("game.example", 1, 1, kDay0 + 1000, 1000));
    ASSERT_TRUE(recorder->flush());
    EXPECT_NE(reader->dataVersion(), version);
    EXPECT_EQ(totalsOf(*reader, "", kDay0, kDay0 + kHour, 0).sent, 2u);
}

// ---- The default place ----

struct PathCase {
    const char* name;
    std::optional<std::string> xdg;  // XDG_DATA_HOME, relative to the test's folder when not absolute
    std::string expected;            // relative to the test's folder
};

TEST(Recorder, TheDefaultPathFollowsXdgDataHome)
{
    const std::vector<PathCase> cases = {
        {"set", std::string("/data"), "data/tarvelin/monitor.sqlite"},
        {"unset", std::nullopt, "home/.local/share/tarvelin/monitor.sqlite"},
        {"relative (ignored)", std::string("relative/data"), "home/.local/share/tarvelin/monitor.sqlite"},
    };
    const char* oldHome = std::getenv("HOME");
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    const std::string savedXdg = oldXdg ? oldXdg : "";
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ::setenv("HOME", dir.file("home").c_str(), 1);
        if (!c.xdg)
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", ((*c.xdg)[0] == '/' ? dir.path() + *c.xdg : *c.xdg).c_str(), 1);
        std::string error;
        EXPECT_EQ(defaultRecordingPath(&error), dir.file(c.expected));
        EXPECT_EQ(error, "");
        struct stat st {};
        ASSERT_EQ(::stat(std::filesystem::path(dir.file(c.expected)).parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // A folder that cannot be made.
    {
        TempDir dir;
        writeText(dir.file("file"), "x");
        ::setenv("XDG_DATA_HOME", dir.file("file").c_str(), 1);
        std::string error;
        EXPECT_EQ(defaultRecordingPath(&error), dir.file("file/tarvelin/monitor.sqlite"));
        EXPECT_EQ(error, "cannot make the folder '" + dir.file("file/tarvelin") + "' for the recording: Not a directory");
    }
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
    if (oldXdg)
        ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace tarvelin::test
