// The built program's monitor recording for real on the emulated route: killed with SIGKILL while
// it records, nothing it probed a second before is missing and the file opens; started again, it
// goes on in the same file; a recording it cannot write stops it before it probes.
#include "recording/RecordingReader.h"

#include "netlab/NetLab.h"
#include "netlab/NetLabTest.h"
#include "report/Program.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

namespace tarvelin::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr const char* kGame = "203.0.113.70";

// The probes the recording holds of the game server itself.
size_t destinationProbes(const std::string& path)
{
    std::string error;
    const auto reader = RecordingReader::open(path, error);
    if (!reader)
        return 0;
    std::vector<RecordedLane> lanes;
    if (!reader->lanes("", lanes))
        return 0;
    size_t n = 0;
    reader->visit("", INT64_MIN, INT64_MAX, 0, {}, [&](const RecordedProbe& p) {
        for (const RecordedLane& lane : lanes)
            if (lane.id == p.lane && lane.address.text() == kGame)
                ++n;
    });
    return n;
}

std::string integrity(const std::string& path)
{
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return result;
}

class MonitorRecording : public netlab::LabTest {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        if (IsSkipped())
            return;
        netlab::Scenario s;
        s.routes.push_back({netlab::host(kGame, "game.netlab.test", 2), {netlab::router("192.0.2.71", "gw.netlab.test", 1)}});
        netlab::lab().setScenario(s);
        m_dir = fs::temp_directory_path() / ("tarvelin-monitor-recording-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        m_settings = (m_dir / "TARVELIN.INI").string();
        std::FILE* f = std::fopen(m_settings.c_str(), "w");
        std::fputs("[Options]\nMaxTimeout=500\nPingRetries=1\n", f);
        std::fclose(f);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    std::vector<std::string> monitor(const std::string& file) const
    {
        return {"--monitor", "game.netlab.test", "--record", file, "--interval", "0.1", "--no-notify", "--settings",
                m_settings};
    }

    fs::path m_dir;
    std::string m_settings;
};

TEST_F(MonitorRecording, LosesNothingOlderThanASecondAtSigkillAndGoesOnAfterARestart)
{
    const std::string file = (m_dir / "monitor.sqlite").string();
    // Polling has begun once the recording holds a probe of the game server; from then on every
    // request the server counts is a poll probe, answered in 2 ms.
    std::optional<uint32_t> atStart, secondBeforeKill;
    std::optional<Clock::time_point> killAt;
    bool killed = false;
    ProgramOptions options;
    options.whileRunning = [&](pid_t pid) {
        if (!atStart) {
            if (fs::exists(file) && destinationProbes(file) > 0)
                atStart = netlab::lab().requestsAt(kGame);
            return;
        }
        if (!secondBeforeKill && netlab::lab().requestsAt(kGame) >= *atStart + 20) {
            secondBeforeKill = netlab::lab().requestsAt(kGame);
            killAt = Clock::now() + 1100ms;
        } else if (killAt && !killed && Clock::now() >= *killAt) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
    };
    const ProgramRun run = runProgram(monitor(file), options);
    ASSERT_TRUE(killed) << run.err;
    EXPECT_EQ(run.signal, SIGKILL) << run.err;
    EXPECT_EQ(integrity(file), "ok");
    const size_t kept = destinationProbes(file);
    // At least the probes between polling's start and a second before the kill.
    EXPECT_GE(kept, size_t(*secondBeforeKill - *atStart)) << run.err;

    // Started again, it appends to the same file.
    bool stopped = false;
    const uint32_t before = netlab::lab().requestsAt(kGame);
    ProgramOptions again;
    again.whileRunning = [&](pid_t pid) {
        if (!stopped && netlab::lab().requestsAt(kGame) >= before + 10) {
            ::kill(pid, SIGTERM);
            stopped = true;
        }
    };
    const ProgramRun restarted = runProgram(monitor(file), again);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(restarted.exitCode, 0) << restarted.err;
    EXPECT_GT(destinationProbes(file), kept) << restarted.err;
    EXPECT_EQ(integrity(file), "ok");
}

// A recording that cannot be written (a folder in its place, a folder that is not there, another
// program's file) is a one-line error before any probe is sent; --no-record records nothing.
TEST_F(MonitorRecording, ThatCannotBeWrittenStopsTheMonitorBeforeItProbes)
{
    const std::string foreign = (m_dir / "other.db").string();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    struct Case {
        std::string file;
        std::string error;
    };
    const Case cases[] = {
        {m_dir.string(), "cannot write the recording '" + m_dir.string() + "'"},
        {(m_dir / "missing" / "r.sqlite").string(), "cannot write the recording '" + (m_dir / "missing" / "r.sqlite").string() + "'"},
        {foreign, "'" + foreign + "' is not a Tarvelin recording"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        netlab::lab().setScenario({});  // counters from 0; nothing answers
        const ProgramRun run = runProgram(monitor(c.file));
        EXPECT_EQ(run.exitCode, 3) << run.err;
        EXPECT_EQ(run.err.rfind("tarvelin: " + c.error, 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_EQ(netlab::lab().requestsAt(kGame) + netlab::lab().requestsAt("192.0.2.71"), 0u);
    }

    const std::vector<std::pair<std::vector<std::string>, std::string>> usage = {
        {{"--report", "game.netlab.test", "--record", "x"}, "tarvelin: --record goes with --monitor\n"},
        {{"--monitor", "game.netlab.test", "--record", "x", "--no-record"},
         "tarvelin: --record and --no-record cannot be combined\n"},
    };
    for (const auto& [args, error] : usage) {
        const ProgramRun bad = runProgram(args);
        EXPECT_EQ(bad.exitCode, 2);
        EXPECT_EQ(bad.err, error);
    }
}

}  // namespace
}  // namespace tarvelin::test
