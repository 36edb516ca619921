// The built program in its report modes, run as a child process on the emulated route without
// any display: each format, the errors and exit codes, no permission to send echoes, Ctrl-C in
// the middle, and the Link Test on the console.
#include "netlab/NetLabTest.h"
#include "report/Csv.h"
#include "report/Program.h"
#include "report/ReportRoute.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace tarvelin::test {
namespace {

namespace fs = std::filesystem;
using netlab::lab;

class ReportProgram : public netlab::LabTest {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        if (IsSkipped())
            return;
        lab().setScenario(reportScenario());
        m_dir = fs::temp_directory_path() / ("tarvelin-report-" + std::to_string(::getpid()));
        m_settings = writeReportSettings(m_dir);
    }
    void TearDown() override
    {
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }
    std::vector<std::string> report(const std::string& host, std::vector<std::string> more = {}) const
    {
        std::vector<std::string> args = {"--report", host, "--settings", m_settings.string(), "--interval", "0.05"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    fs::path m_dir;
    fs::path m_settings;
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(ReportProgram, JsonOfTheRouteHasEveryHopPolledForTheRoundsAskedFor)
{
    const ProgramRun run = runProgram(report(kGameHost, {"--format", "json", "--count", "8"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const nlohmann::json doc = nlohmann::json::parse(run.out);
    EXPECT_EQ(doc["target"], kGameHost);
    EXPECT_EQ(doc["completion"]["code"], 0);
    EXPECT_EQ(doc["rounds"], 8);
    EXPECT_EQ(doc["interrupted"], false);
    EXPECT_EQ(doc["settings"]["timeoutMs"], 200);
    EXPECT_EQ(doc["settings"]["maxHops"], 8);
    const auto& hops = doc["hops"];
    ASSERT_EQ(hops.size(), 4u) << run.out;
    const char* addresses[] = {kGateway, nullptr, kLossyHop, kGameAddress};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hops[i]["hop"], i + 1);
        if (addresses[i] == nullptr) {
            EXPECT_EQ(hops[i]["silent"], true);
            EXPECT_TRUE(hops[i]["address"].is_null());
            EXPECT_TRUE(hops[i]["sent"].is_null());
            continue;
        }
        EXPECT_EQ(hops[i]["address"], addresses[i]);
        EXPECT_EQ(hops[i]["sent"], 8) << "one echo per round, no more";
    }
    EXPECT_EQ(hops[2]["host"], kLongHopName);
    // The trace took the router's first echo; the rounds its 2nd to 9th, of which 4 and 8 go.
    EXPECT_EQ(hops[2]["received"], 6);
    EXPECT_DOUBLE_EQ(hops[2]["lossPercent"].get<double>(), 25.0);
    EXPECT_EQ(hops[3]["host"], kGameHost);
    EXPECT_EQ(hops[3]["received"], 8);
    EXPECT_GE(hops[3]["bestMs"].get<int>(), kGameDelayMs);
    EXPECT_LE(hops[3]["averageMs"].get<int>(), kGameDelayMs + 200) << "a generous bound only";
    EXPECT_EQ(lab().requestsAt(kSilentHop), 2u) << "the silent hop is traced (two attempts), never polled";
}

TEST_F(ReportProgram, TextAndCsvOfTheRoute)
{
    const ProgramRun text = runProgram(report(kGameHost, {"--count", "2"}));
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("Route to game.netlab.test\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("  2  * Unknown Host *"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(std::string("  3  ") + kLongHopName + "  198.51.100.7"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Traceroute successful; 2 of 2 rounds"), std::string::npos) << text.out;

    const ProgramRun csv = runProgram(report(kGameHost, {"--count", "2", "--format", "csv"}));
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    const auto records = readCsv(csv.out);
    ASSERT_EQ(records.size(), 5u) << csv.out;
    EXPECT_EQ(records[0][0], "Hop");
    EXPECT_EQ(records[2], (std::vector<std::string>{"2", "", "", "", "", "", "", "", "", "", "", "", "", "", "icmp"}));
    EXPECT_EQ(records[4][1], kGameHost);
    EXPECT_EQ(records[4][2], kGameAddress);
    EXPECT_EQ(records[4][4], "2");

    const ProgramRun hostile = runProgram(report(kHostileAddress, {"--count", "1", "--format", "csv"}));
    ASSERT_EQ(hostile.exitCode, 0) << hostile.err;
    const auto hostileRecords = readCsv(hostile.out);
    ASSERT_EQ(hostileRecords.size(), 2u) << hostile.out;
    EXPECT_EQ(hostileRecords[1][1], kHostileName);
}

TEST_F(ReportProgram, ErrorsAndExitCodes)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string errorPart;  // in the first line of standard error
    };
    const std::string settings = m_settings.string();
    const std::vector<Case> cases = {
        {"unknown option", {"--bogus"}, 2, "Unknown option 'bogus'"},
        {"report without host", {"--report"}, 2, "Missing value after '--report'"},
        {"unknown format", report(kGameHost, {"--format", "xml"}), 2, "unknown format 'xml'"},
        {"zero count", report(kGameHost, {"--count", "0"}), 2, "--count"},
        {"negative interval", {"--report", kGameHost, "--interval", "-1"}, 2, "--interval"},
        {"both modes", {"--report", kGameHost, "--link-test", kGameHost}, 2, "cannot be combined"},
        {"extended with report", report(kGameHost, {"--extended"}), 2, "--extended goes with --link-test"},
        {"stray argument", {"--report", kGameHost, "extra"}, 2, "unexpected argument 'extra'"},
        {"name that does not resolve", report("nowhere.netlab.test"), 3, "nowhere.netlab.test: the name does not resolve"},
        {"link test on a name that does not resolve",
         {"--link-test", "nowhere.netlab.test", "--settings", settings},
         3,
         "nowhere.netlab.test: the name does not resolve"},
        {"link test on a game server named by its region, in any case",
         {"--link-test", "aTLANTIC", "--settings", settings},
         3,
         "atlantic.myrefall.example: the name does not resolve"},
        {"report on a game server named by its region", report("Pacific"), 3,
         "pacific.myrefall.example: the name does not resolve"},
        {"host behind an unreachable report", report(kUnreachable, {"--count", "1"}), 1,
         "198.51.100.50 did not answer (Destination host unreachable)"},
        {"help", {"--help"}, 0, ""},
        {"version", {"--version"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runProgram(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        const std::string firstLine = run.err.substr(0, run.err.find('\n'));
        if (c.errorPart.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(firstLine.rfind("tarvelin: ", 0), 0u) << firstLine;
            EXPECT_NE(firstLine.find(c.errorPart), std::string::npos) << firstLine;
        }
    }
    EXPECT_NE(runProgram({"--help"}).out.find("--report <host>"), std::string::npos);
    EXPECT_EQ(runProgram({"--version"}).out, "tarvelin 1.0\n");
}

// ping_group_range as the test sets it, put back on every path.
class PingGroupRange final {
public:
    explicit PingGroupRange(const std::string& range)
    {
        std::ifstream(kPath) >> m_saved[0] >> m_saved[1];
        std::ofstream(kPath) << range;
    }
    ~PingGroupRange() { std::ofstream(kPath) << m_saved[0] << ' ' << m_saved[1]; }
    PingGroupRange(const PingGroupRange&) = delete;
    PingGroupRange& operator=(const PingGroupRange&) = delete;

private:
    static constexpr const char* kPath = "/proc/sys/net/ipv4/ping_group_range";
    std::string m_saved[2];
};

TEST_F(ReportProgram, NoPermissionToSendEchoesNamesTheFix)
{
    // An ordinary user (nobody) must be able to reach the program and the settings file.
    ::chmod(m_dir.c_str(), 0755);
    ::chmod(m_settings.c_str(), 0644);
    for (fs::path p = fs::path(TARVELIN_PROGRAM).parent_path(); p != p.root_path(); p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
            GTEST_SKIP() << p << " cannot be entered by other users";
    }
    const PingGroupRange noGroup("1 0");  // the datagram ICMP socket for no group at all
    ProgramOptions asNobody;
    asNobody.uid = 65534;
    asNobody.gid = 65534;
    for (const auto& args : {report(kGameHost, {"--count", "1"}),
                             std::vector<std::string>{"--link-test", kGameHost, "--settings", m_settings.string()}}) {
        const ProgramRun run = runProgram(args, asNobody);
        EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
        EXPECT_NE(run.err.find("net.ipv4.ping_group_range"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
    }
}

TEST_F(ReportProgram, CtrlCInTheMiddlePrintsWhatWasMeasured)
{
    ProgramOptions interrupt;
    bool sent = false;
    // A few rounds have reached the lossy router, which the trace probes once (the game server
    // gets several of the trace's probes in flight): the run is in the middle of its 500.
    const char* watched = kLossyHop;
    interrupt.whileRunning = [&](pid_t pid) {
        if (!sent && lab().requestsAt(watched) >= 4) {
            ::kill(pid, SIGINT);
            sent = true;
        }
    };
    const ProgramRun run = runProgram(report(kGameHost, {"--format", "json", "--count", "500"}), interrupt);
    ASSERT_TRUE(sent);
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
    const nlohmann::json doc = nlohmann::json::parse(run.out);
    EXPECT_EQ(doc["interrupted"], true);
    EXPECT_LT(doc["rounds"].get<int>(), 500);
    ASSERT_EQ(doc["hops"].size(), 4u);
    EXPECT_GE(doc["hops"][3]["sent"].get<int>(), 3);
    EXPECT_EQ(doc["hops"][2]["sent"], lab().requestsAt(kLossyHop) - 1) << "every echo sent is counted, the trace's aside";

    // The Link Test stopped during its 30 echoes: no grade, the reason on standard error.
    lab().resetCounters();
    sent = false;
    watched = kGameAddress;
    const ProgramRun linkTest = runProgram({"--link-test", kGameHost, "--settings", m_settings.string()}, interrupt);
    ASSERT_TRUE(sent);
    EXPECT_EQ(linkTest.exitCode, 130) << linkTest.err;
    EXPECT_EQ(linkTest.out, "");
    EXPECT_EQ(linkTest.err, "tarvelin: interrupted: Link Test stopped\n");
}

TEST_F(ReportProgram, LinkTestPrintsGradeAndVerdictAndLeavesTheSettingsFileAlone)
{
    const std::string before = readFile(m_settings);
    const ProgramRun run = runProgram({"--link-test", kGameHost, "--settings", m_settings.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The verdict with the figures behind the grade (a 20 ms server, nothing lost).
    EXPECT_TRUE(std::regex_match(run.out, std::regex(R"(Grade: excellent \(0\)\nLink to game\.netlab\.test is excellent: )"
                                                     R"(2\d ms average, \d+ ms worst, 0 % lost, jitter \d+\.\d ms\.\n)")))
        << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_GE(lab().requestsAt(kGameAddress), 31u) << "the Ping's echo and the 30 of the grade";
    EXPECT_EQ(readFile(m_settings), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1) << "nothing written beside it";
}

}  // namespace
}  // namespace tarvelin::test

namespace tarvelin::test {
namespace {

// The README's examples: the emulated route in each format (run by hand with
// --gtest_also_run_disabled_tests).
TEST_F(ReportProgram, DISABLED_ReadmeExamples)
{
    for (const char* format : {"text", "csv", "json"}) {
        lab().setScenario(reportScenario());
        const ProgramRun run = runProgram(report(kGameHost, {"--format", format, "--count", "10", "--interval", "0.2"}));
        std::cout << "---- " << format << " (exit " << run.exitCode << ")\n" << run.out << run.err;
    }
}

// The extended diagnostics on the console: a server answering in 360 ms is graded below average,
// and --extended lists the weak host and prints the report. Slow (30 echoes and 15 more at
// 360 ms each), so left out of the regular runs; run by hand with
// --gtest_also_run_disabled_tests.
TEST_F(ReportProgram, DISABLED_LinkTestExtendedOnASlowServer)
{
    netlab::Scenario s = reportScenario();
    s.routes.push_back({netlab::host("203.0.113.40", "slow.netlab.test", 360), {netlab::router("192.0.2.41", "edge.netlab.test", 1)}});
    lab().setScenario(s);
    const std::string before = readFile(m_settings);
    const ProgramRun run = runProgram({"--link-test", "slow.netlab.test", "--extended", "--settings", m_settings.string()});
    std::cout << run.out << run.err;
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out.rfind("Grade: below average (3)\nLink to slow.netlab.test is below average: 36", 0), 0u);
    EXPECT_NE(run.out.find("  slow.netlab.test  203.0.113.40  below average\n"), std::string::npos);
    EXPECT_NE(run.out.find("Traceroute from "), std::string::npos);
    EXPECT_EQ(readFile(m_settings), before);
}

}  // namespace
}  // namespace tarvelin::test
