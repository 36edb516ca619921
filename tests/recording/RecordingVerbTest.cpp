// `tarvelin --recording FILE`: the times --since and --until take, and the built program printing
// a recording whose older part is minute summaries, in each format, over a range and for one
// target; its usage errors one line each with exit code 2.
#include "console/RecordingVerb.h"
#include "recording/Recorder.h"

#include "RecordingTestSupport.h"
#include "report/Program.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace tarvelin::test {
namespace {

// One row of the table below. The text goes to parseRecordingTime as it stands, and its whole
// optional result is compared with ms, so a refused text must give no value at all, not zero.
struct TimeCase {
    const char* text;
    std::optional<int64_t> ms;  // none: refused
};

// Local time is central European here: an hour ahead of UTC in January, two in July.
TEST(RecordingTime, SinceAndUntilTakeIsoTimesAndTimesBackFromNow)
{
    // getenv returns a pointer into the environment, which the setenv below may overwrite, so the
    // value is copied first. After that, old only tells whether TZ was set at all.
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    // Noon UTC, 13:00 local. The parser is handed this time and does not read the clock, so the
    // times counted back from now have exact answers.
    const int64_t now = kDay0 + 12 * kHour;
    // A text with a zone ignores TZ: 18:00 at -05 is 23:00 UTC, and 18:00 at +01:00 is 17:00 UTC.
    // One without a zone is local and follows the date's own offset: 12:00 on 1 July is 10:00 UTC,
    // while the bare date 2027-01-04 is 23:00 UTC on the day before.
    const std::vector<TimeCase> cases = {
        {"now", now},
        {"-90s", now - 90'000},
        {"-30m", now - 30 * kMinute},
        {"-2h", now - 2 * kHour},
        {"-1d", now - kDay},
        {"-1w", now - 7 * kDay},
        {"2027-01-04T18:00Z", kDay0 + 18 * kHour},
        {"2027-01-04T18:00:30Z", kDay0 + 18 * kHour + 30'000},
        {"2027-01-04T18:00:30.25Z", kDay0 + 18 * kHour + 30'250},
        {"2027-01-04T18:00:30.123456Z", kDay0 + 18 * kHour + 30'123},
        {"2027-01-04 18:00Z", kDay0 + 18 * kHour},
        {"2027-01-04T18:00+01:00", kDay0 + 17 * kHour},
        {"2027-01-04T18:00+0100", kDay0 + 17 * kHour},
        {"2027-01-04T18:00-05", kDay0 + 23 * kHour},
        {"2027-01-04T18:00", kDay0 + 17 * kHour},              // local: UTC+1 in winter
        {"2027-01-04", kDay0 - kHour},                         // local midnight
        {"2027-07-01T12:00", 1'814'443'200'000 - 2 * kHour},   // local: UTC+2 in summer
        {"2028-02-29T00:00Z", 1'835'395'200'000},              // a leap day
        {"2027-02-29T00:00Z", std::nullopt},
        {"2027-13-01", std::nullopt},
        {"2027-01-04T24:00Z", std::nullopt},
        {"2027-01-04T18", std::nullopt},
        {"2027-01-04T18:00Zulu", std::nullopt},
        {"2027-1-4", std::nullopt},
        {"-2", std::nullopt},
        {"-h", std::nullopt},
        {"-2y", std::nullopt},
        {"+2h", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    // The trace names the text in a failure message; without it a mismatch would show two numbers
    // and no hint of the row.
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseRecordingTime(c.text, now), c.ms);
    }
    // An unset TZ and an empty one both leave saved empty, so old decides between setting and
    // unsetting. The environment belongs to the whole process, and without this the tests that run
    // later would inherit the central European zone.
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// Three hours of three hops every ten seconds from 2027-01-04T00:00Z, raw probes kept an hour:
// the first two hours are minute summaries, the last one raw; one lost probe a minute on hop 2;
// and one probe of another target.
class RecordingProgram : public ::testing::Test {
protected:
    // Runs once for the suite. The tests only read the recording, so they can share it and run in
    // any order.
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        s_path = s_dir->file("monitor.sqlite");
        RecorderSettings settings;
        settings.path = s_path;
        // Together with the clock set to 03:00 further down, this puts the border between minute
        // summaries and raw probes at 02:00.
        settings.rawKeepMs = kHour;
        // The function from seam() keeps a pointer to this clock. It is declared before the
        // recorder so that it is destroyed after it.
        TestClock clock;
        std::string error;
        RecorderSeams seams;
        seams.clockMs = clock.seam();
        auto recorder = Recorder::open(settings, error, seams);
        ASSERT_TRUE(recorder) << error;
        // The route gives hop 1 its name, gw.example. The other hops have an empty name, which the
        // tests expect as null in JSON and as a blank in the text table.
        recorder->onRoute(routeOf("game.example", 3, kDay0));
        // 1080 rounds, 360 an hour. Each probe is stamped its hop number in milliseconds after the
        // round, so no two probes of a round share a time and their printed order is fixed.
        for (int64_t t = kDay0; t < kDay0 + 3 * kHour; t += 10'000)
            for (int hop = 1; hop <= 3; ++hop) {
                // kDay0 is a whole minute, so this hits the first of the six rounds in each
                // minute: hop 2 loses 1 of 6, or 180 of its 1080 probes.
                const bool lost = hop == 2 && t % kMinute == 0;
                // The round trip is the same for all answered probes of a hop: 1250, 2250 and 3250
                // microseconds. Best, average and worst therefore agree in each summary.
                recorder->onProbe(probeOf("game.example", hop, 3, t + hop,
                                          lost ? std::nullopt : std::optional<uint32_t>(hop * 1000 + 250)));
            }
        // Written last but timed in the first minute, so the output must be ordered by time and
        // not by arrival. As hop 1 of 1 it is the destination, hence the address 203.0.113.30.
        recorder->onProbe(probeOf("other.example", 1, 1, kDay0 + 5, 7777));
        // The clock has stood at midnight until here. It has to move before close(), the
        // recorder's last work on the file, or the first two hours would not be older than the
        // hour that raw probes are kept.
        clock.now = kDay0 + 3 * kHour;
        recorder->close();
        // Asked after close(), so that the check covers the whole of the writing.
        ASSERT_FALSE(recorder->lastError());
    }
    static void TearDownTestSuite()
    {
        // Deleting the TempDir removes the folder with all that the tests put into it.
        delete s_dir;
        s_dir = nullptr;
    }
    // The text table prints times with their offset, and --since without a zone means local time,
    // so the expected output holds in one zone only.
    void SetUp() override { ::setenv("TZ", "UTC0", 1); }

    // Runs the program on the shared recording; print({}) passes --recording and the file alone.
    static ProgramRun print(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--recording", s_path});
        return runProgram(args);
    }

    // Splits text at each end mark. A final mark adds no empty entry, and a last line without one
    // is still returned, so a test that cares about the final line end has to check it separately.
    static std::vector<std::string> lines(const std::string& text, const std::string& end = "\n")
    {
        std::vector<std::string> out;
        // next is set in the body before the step reads it. Without a further mark it becomes the
        // text's size, which takes at past the end and stops the loop.
        for (size_t at = 0, next; at < text.size(); at = next + end.size()) {
            next = text.find(end, at);
            if (next == std::string::npos)
                next = text.size();
            out.push_back(text.substr(at, next - at));
        }
        return out;
    }

    static inline TempDir* s_dir = nullptr;
    static inline std::string s_path;
};

TEST_F(RecordingProgram, CsvHasALineAProbeAndASummaryLineWhereOnlySummariesAreKept)
{
    const ProgramRun run = print({"--format", "csv"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> l = lines(run.out, "\r\n");
    ASSERT_GT(l.size(), 2u);
    // Both kinds of row share these columns: a summary leaves round_trip_ms empty, and a raw probe
    // leaves everything from seconds on empty.
    EXPECT_EQ(l[0], "time,target,hop,address,round_trip_ms,seconds,sent,lost,best_ms,average_ms,worst_ms");
    // Summaries of the first two hours, in time order; the lost probe counted.
    EXPECT_EQ(l[1], "2027-01-04T00:00:00.000Z,game.example,1,192.0.2.1,,60,6,0,1.250,1.250,1.250");
    // The lost probe counts as sent and lost but not in the times: the average is over the five
    // answers, so it stays 2.250.
    EXPECT_EQ(l[2], "2027-01-04T00:00:00.000Z,game.example,2,192.0.2.2,,60,6,1,2.250,2.250,2.250");
    // Within one minute the rows go by target and then by hop, so this one follows the three of
    // game.example.
    EXPECT_EQ(l[4], "2027-01-04T00:00:00.000Z,other.example,1,203.0.113.30,,60,1,0,7.777,7.777,7.777");
    // 120 minutes of three hops, and the one minute of other.example: 361. The header is entry 0,
    // so this is also the index of the last summary.
    const size_t summaries = 120 * 3 + 1;
    EXPECT_EQ(l[summaries], "2027-01-04T01:59:00.000Z,game.example,3,203.0.113.30,,60,6,0,3.250,3.250,3.250");
    // Then every probe of the last hour, a lost one without its round trip.
    EXPECT_EQ(l[summaries + 1], "2027-01-04T02:00:00.001Z,game.example,1,192.0.2.1,1.250,,,,,,");
    // A lost probe has no round trip, and its empty seconds column is what tells it from a
    // summary.
    EXPECT_EQ(l[summaries + 2], "2027-01-04T02:00:00.002Z,game.example,2,192.0.2.2,,,,,,,");
    EXPECT_EQ(l.size(), 1 + summaries + 360 * 3);
    // lines() would accept a last line without its end, so that is checked here.
    EXPECT_EQ(run.out.substr(run.out.size() - 2), "\r\n");
}

TEST_F(RecordingProgram, ARangeAndATargetNarrowWhatIsPrinted)
{
    const ProgramRun run =
        print({"--format", "csv", "--since", "2027-01-04T02:30Z", "--until", "2027-01-04T02:31Z", "--target", "game.example"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> l = lines(run.out, "\r\n");
    // One minute is six rounds of three hops. The round at 02:31 is stamped from 02:31:00.001 on
    // and falls outside.
    ASSERT_EQ(l.size(), 1 + 18u);
    EXPECT_EQ(l[1], "2027-01-04T02:30:00.001Z,game.example,1,192.0.2.1,1.250,,,,,,");
    EXPECT_EQ(l[18], "2027-01-04T02:30:50.003Z,game.example,3,203.0.113.30,3.250,,,,,,");
    // Where only minutes are kept, the minutes that reach into the range.
    const ProgramRun older = print({"--format", "csv", "--since", "2027-01-04T00:10:30Z", "--until", "2027-01-04T00:12Z",
                                    "--target", "game.example"});
    const std::vector<std::string> o = lines(older.out, "\r\n");
    // The minute of 00:10 began before --since but reaches past it, so it is printed whole. The
    // minute of 00:12 begins where the range ends and is left out.
    ASSERT_EQ(o.size(), 1 + 2 * 3u);
    EXPECT_EQ(o[1].substr(0, 24), "2027-01-04T00:10:00.000Z");
    EXPECT_EQ(o[6].substr(0, 24), "2027-01-04T00:11:00.000Z");
    // Nothing in the range: the header alone.
    const ProgramRun none = print({"--format", "csv", "--since", "2026-01-01", "--until", "2026-01-02"});
    // An empty range is a valid answer, not a usage error.
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, "time,target,hop,address,round_trip_ms,seconds,sent,lost,best_ms,average_ms,worst_ms\r\n");
}

TEST_F(RecordingProgram, JsonHasTheTargetsRoutesLanesSummariesAndProbes)
{
    // Starts one minute before the raw probes do, so a single minute of summaries and the full raw
    // hour are both in the output.
    const ProgramRun run = print({"--format", "json", "--since", "2027-01-04T01:59Z"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // parse throws on anything that is not valid JSON, which fails the test.
    const nlohmann::json j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["program"], "Tarvelin");
    EXPECT_EQ(j["recording"], s_path);
    EXPECT_EQ(j["since"], "2027-01-04T01:59:00.000Z");
    EXPECT_TRUE(j["until"].is_null());
    ASSERT_EQ(j["targets"].size(), 2u);
    const nlohmann::json& game = j["targets"][0];
    EXPECT_EQ(game["target"], "game.example");
    ASSERT_EQ(game["routes"].size(), 1u);
    // The route was recorded at midnight, before --since, and is still listed: here the range
    // narrows summaries and probes only.
    EXPECT_EQ(game["routes"][0]["time"], "2027-01-04T00:00:00.000Z");
    EXPECT_EQ(game["routes"][0]["destination"], "203.0.113.30");
    EXPECT_EQ(game["routes"][0]["hops"][0], nlohmann::json::parse(R"({"hop": 1, "address": "192.0.2.1", "host": "gw.example"})"));
    EXPECT_TRUE(game["routes"][0]["hops"][1]["host"].is_null());
    ASSERT_EQ(game["lanes"].size(), 3u);
    EXPECT_EQ(game["lanes"][2], nlohmann::json::parse(
                                    R"({"hop": 3, "address": "203.0.113.30", "host": null, "destination": true, "probe": "icmp"})"));
    ASSERT_EQ(game["summaries"].size(), 3u);
    EXPECT_EQ(game["summaries"][1], nlohmann::json::parse(R"({"time": "2027-01-04T01:59:00.000Z", "seconds": 60, "hop": 2,
        "address": "192.0.2.2", "sent": 6, "lost": 1, "bestMs": 2.25, "averageMs": 2.25, "worstMs": 2.25})"));
    ASSERT_EQ(game["probes"].size(), 360 * 3u);
    // Probes come in time order, three to a round. Entry 1 is hop 2 at 02:00, the first round of a
    // minute and so a lost one; its round trip is null, not 0.
    EXPECT_EQ(game["probes"][1], nlohmann::json::parse(
                                     R"({"time": "2027-01-04T02:00:00.002Z", "hop": 2, "address": "192.0.2.2", "roundTripMs": null})"));
    EXPECT_EQ(game["probes"][2]["roundTripMs"], 3.25);
    // The other target has nothing in this range: empty arrays.
    EXPECT_EQ(j["targets"][1]["summaries"].size(), 0u);
    EXPECT_EQ(j["targets"][1]["probes"].size(), 0u);
}

TEST_F(RecordingProgram, TextIsAHopTablePerTarget)
{
    const ProgramRun run = print({});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The whole output is compared, column widths included. Halves round up: 1.250 shows as 1.3,
    // where a plain printf would commonly give 1.2. Hop 2 has 180 lost of 1080, 16.7 percent. The
    // first target ends at its last raw round; the second is known only as a minute summary, so it
    // ends with that minute's last second.
    EXPECT_EQ(run.out, "Recording " + s_path + "\n"
                       "\n"
                       "game.example, 2027-01-04T00:00:00+00:00 to 2027-01-04T02:59:50+00:00\n"
                       "Hop  Host        Address       Loss%  Sent  Recv  Avg  Best  Worst  Probe\n"
                       "  1  gw.example  192.0.2.1       0.0  1080  1080  1.3   1.3    1.3  icmp\n"
                       "  2              192.0.2.2      16.7  1080   900  2.3   2.3    2.3  icmp\n"
                       "  3              203.0.113.30    0.0  1080  1080  3.3   3.3    3.3  icmp\n"
                       "\n"
                       "other.example, 2027-01-04T00:00:00+00:00 to 2027-01-04T00:00:59+00:00\n"
                       "Hop  Host  Address       Loss%  Sent  Recv  Avg  Best  Worst  Probe\n"
                       "  1        203.0.113.30    0.0     1     1  7.8   7.8    7.8  icmp\n"
                       "\n"
                       "Times in ms\n");
}

// Names from outside (a reverse name with a terminal's escape sequence and bytes that are no
// UTF-8) reach no terminal as they are and leave the JSON valid.
TEST(RecordingProgramNames, HostileNamesAreMadeHarmless)
{
    TempDir dir;
    const std::string path = dir.file("hostile.sqlite");
    {
        // The inner block ends the recorder's life before the program reads the file.
        RecorderSettings settings;
        settings.path = path;
        TestClock clock;
        std::string error;
        RecorderSeams seams;
        seams.clockMs = clock.seam();
        auto recorder = Recorder::open(settings, error, seams);
        ASSERT_TRUE(recorder) << error;
        RouteRecord route = routeOf("game.example", 2, kDay0);
        // An escape sequence that would set a terminal's title, then two bytes that cannot occur
        // in UTF-8. The dot also ends the last hex escape, which would otherwise take in the e of
        // example.
        route.hops[0].name = "evil\x1b]0;owned\x07\xff\xfe.example";
        recorder->onRoute(route);
        recorder->onProbe(probeOf("game.example", 1, 2, kDay0 + 1, 1000));
    }
    const ProgramRun text = runProgram({"--recording", path});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.out.find('\x07'), std::string::npos);
    // The escape byte has become U+FFFD, which is EF BF BD in UTF-8. What followed it stays as
    // plain visible text.
    EXPECT_NE(text.out.find("evil\xef\xbf\xbd]0;owned"), std::string::npos) << text.out;
    const ProgramRun json = runProgram({"--recording", path, "--format", "json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    // The parser also rejects invalid UTF-8, so the two stray bytes must have been replaced for
    // this to pass.
    const nlohmann::json j = nlohmann::json::parse(json.out);
    const std::string host = j["targets"][0]["lanes"][0]["host"];
    EXPECT_EQ(host.substr(0, 4), "evil");
    EXPECT_NE(host.find("\xef\xbf\xbd"), std::string::npos);
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;  // "%s" stands for the recording, "%d" for the test's folder
    std::string error;              // standard error, "%s"/"%d" as above
};

TEST_F(RecordingProgram, UsageErrorsAreOneLineAndExitCode2)
{
    // The temporary stream is closed at the end of the statement, so the words are in the file
    // before the program runs.
    std::ofstream(s_dir->file("notes.txt")) << "not a database, only words\n";
    const std::vector<UsageCase> cases = {
        {"a file that is not there", {"--recording", "%d/missing.sqlite"},
         "tarvelin: cannot read the recording '%d/missing.sqlite': No such file or directory\n"},
        {"a file that is no recording", {"--recording", "%d/notes.txt"},
         "tarvelin: '%d/notes.txt' is not a Tarvelin recording (not an SQLite database)\n"},
        {"no file", {"--recording", ""}, "tarvelin: --recording needs a file\n"},
        {"a time it does not take", {"--recording", "%s", "--since", "tomorrow"},
         "tarvelin: --since wants a time like 2027-01-04T18:00 (local time), 2027-01-04T18:00Z or -2h, not 'tomorrow'\n"},
        {"until before since", {"--recording", "%s", "--since", "2027-01-04T02:00Z", "--until", "2027-01-04T01:00Z"},
         "tarvelin: --since must come before --until\n"},
        {"a target it does not hold", {"--recording", "%s", "--target", "nowhere.example"},
         "tarvelin: the recording has no target 'nowhere.example' (its targets: game.example, other.example)\n"},
        {"a format it does not know", {"--recording", "%s", "--format", "xml"},
         "tarvelin: --format wants text, csv or json, not 'xml'\n"},
        {"with the report", {"--recording", "%s", "--report", "game.example"},
         "tarvelin: --report does not go with --recording\n"},
        {"with a probe setting", {"--recording", "%s", "--timeout", "100"},
         "tarvelin: --timeout does not go with --recording\n"},
        {"a range without a recording", {"--until", "-1h"}, "tarvelin: --until goes with --recording\n"},
        {"a stray argument", {"--recording", "%s", "extra"}, "tarvelin: unexpected argument 'extra' (see tarvelin --help)\n"},
        {"a window option", {"--recording", "%s", "-platform", "offscreen"},
         "tarvelin: '-platform' is an option of the window; it does not go with --recording\n"},
    };
    // Puts the real paths in place of the marks, in arguments and expected messages alike, since
    // the folder's name differs from run to run. Each mark is two characters long, and the search
    // starts over after each replacement, so a path must not contain the mark it replaces.
    const auto fill = [&](std::string text) {
        for (const auto& [mark, value] : {std::pair{std::string("%s"), s_path}, std::pair{std::string("%d"), s_dir->path()}})
            for (size_t at; (at = text.find(mark)) != std::string::npos;)
                text.replace(at, 2, value);
        return text;
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(fill(a));
        // Not through print(), which would add --recording: the cases bring their own, and one
        // tests its absence.
        const ProgramRun run = runProgram(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, fill(c.error));
        // Messages go to standard error alone, so a script that reads the output gets no error
        // text as data.
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace tarvelin::test
