// The built program in its report modes, run as a child process on the emulated route without
// any display: each format, the errors and exit codes, no permission to send echoes, Ctrl-C in
// the middle, and the Link Test on the console.
#include "netlab/NetLabTest.h"
#include "report/Csv.h"
#include "report/Program.h"
#include "report/ReportRoute.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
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

// The console's errors: each one line on standard error, in one style, with its exit code.
TEST_F(ReportProgram, ErrorsAndExitCodes)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string errorPart;  // in the one line of standard error
    };
    const std::string settings = m_settings.string();
    const std::vector<std::string> linkTest = {"--link-test", kGameHost, "--settings", settings};
    const auto with = [](std::vector<std::string> args, const std::vector<std::string>& more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const std::vector<Case> cases = {
        // Usage (2): never a window, never an abort, also without a display.
        {"a host without --report", {kGameHost}, 2,
         "unexpected argument 'game.netlab.test': give --report game.netlab.test or --link-test game.netlab.test"},
        {"a host after a window option", {"-platform", "offscreen", kGameHost}, 2, "unexpected argument 'game.netlab.test'"},
        {"unknown option", {"--bogus"}, 2, "unknown option '--bogus' (see tarvelin --help)"},
        {"unknown option with one dash", {"-bogus"}, 2, "unknown option '-bogus'"},
        {"report without host", {"--report"}, 2, "missing value after '--report'"},
        {"report with an empty host", {"--report", " "}, 2, "--report needs a host"},
        {"neither mode", {"--count", "3"}, 2, "give --report HOST or --link-test SERVER"},
        {"unknown format", report(kGameHost, {"--format", "xml"}), 2, "--format wants text, csv or json, not 'xml'"},
        {"zero count", report(kGameHost, {"--count", "0"}), 2, "--count wants a whole number from 1 to 100000, not '0'"},
        {"negative interval", {"--report", kGameHost, "--interval", "-1"}, 2, "--interval wants seconds from 0 to 3600"},
        {"both modes", {"--report", kGameHost, "--link-test", kGameHost}, 2, "--report and --link-test cannot be combined"},
        {"extended with report", report(kGameHost, {"--extended"}), 2, "--extended goes with --link-test"},
        {"duration with report", report(kGameHost, {"--duration", "30"}), 2, "--duration goes with --link-test"},
        {"duration not one of the lengths", with(linkTest, {"--duration", "45"}), 2,
         "--duration wants 30, 120 or 300 seconds, not '45'"},
        {"stray argument", {"--report", kGameHost, "extra"}, 2, "unexpected argument 'extra'"},
        {"window option with its value after =", {"--platform=offscreen"}, 2,
         "'--platform' is a window option of Qt, which takes its value after a blank: --platform <value>"},
        {"window option with a mode", {"--report", kGameHost, "--platform", "offscreen"}, 2,
         "'--platform' is an option of the window; it does not go with --report"},
        {"missing settings file", {"--report", kGameHost, "--settings", "/nonexistent.ini"}, 2,
         "cannot read the settings file '/nonexistent.ini': No such file or directory"},
        {"settings file that is a folder", {"--link-test", kGameHost, "--settings", m_dir.string()}, 2,
         "cannot read the settings file"},
        {"bad probe", report(kGameHost, {"--probe", "udp:0"}), 2, "--probe wants icmp, udp:PORT or tcp:PORT"},
        // The probe settings of the command line: the values the Options dialog takes.
        {"time-out 0", report(kGameHost, {"--timeout", "0"}), 2, "--timeout wants milliseconds from 1 to 65535, not '0'"},
        {"time-out not a number", report(kGameHost, {"--timeout", "soon"}), 2, "not 'soon'"},
        {"time-out without its value", report(kGameHost, {"--timeout"}), 2, "missing value after '--timeout'"},
        {"max hops 256", report(kGameHost, {"--max-hops", "256"}), 2, "--max-hops wants a hop number from 1 to 255, not '256'"},
        {"max hops, short, 0", report(kGameHost, {"-m", "0"}), 2, "--max-hops wants a hop number from 1 to 255, not '0'"},
        {"max hops below the first hop", report(kGameHost, {"--first-hop", "4", "-m", "3"}), 2,
         "--max-hops wants a hop number from 4 to 255, not '3' (the trace starts at hop 4)"},
        {"first hop 0", report(kGameHost, {"--first-hop", "0"}), 2, "--first-hop wants a hop number from 1 to 255, not '0'"},
        {"first hop beyond the file's max hops", report(kGameHost, {"--first-hop", "9"}), 2,
         "--first-hop 9 lies beyond the last hop traced, 8 (give --max-hops as well)"},
        {"numeric with a value", report(kGameHost, {"--numeric=yes"}), 2, "unexpected value after '--numeric'"},
        {"probe settings with the Link Test", with(linkTest, {"-n"}), 2,
         "--numeric goes with --report (the Link Test runs with its own settings)"},
        {"max hops with the Link Test", with(linkTest, {"--max-hops", "9"}), 2, "--max-hops goes with --report"},
        {"format with the Link Test", with(linkTest, {"--format", "csv"}), 2, "--format goes with --report"},
        // Cannot probe (3), the host does not answer (1).
        {"name that does not resolve", report("nowhere.netlab.test"), 3, "nowhere.netlab.test: the name does not resolve"},
        {"link test on a name that does not resolve",
         {"--link-test", "nowhere.netlab.test", "--settings", settings},
         3,
         "nowhere.netlab.test: the name does not resolve"},
        {"link test on an unknown server", {"--link-test", "Antarctica", "--settings", settings}, 3,
         "'Antarctica' is neither a game server nor a host name that resolves; the game servers: Pacific, Great "
         "Lakes and Atlantic"},
        {"report on an unknown server", report("antarctica"), 3, "the game servers: Pacific, Great Lakes and Atlantic"},
        {"link test on a game server named by its region, in any case",
         {"--link-test", "aTLANTIC", "--settings", settings},
         3,
         "atlantic.myrefall.example: the name does not resolve"},
        {"report on a game server named by its region", report("Pacific"), 3,
         "pacific.myrefall.example: the name does not resolve"},
        {"host behind an unreachable report", report(kUnreachable, {"--count", "1"}), 1,
         "198.51.100.50 did not answer (Destination host unreachable)"},
        {"help", {"--help"}, 0, ""},
        {"help, short", {"-h"}, 0, ""},
        {"version", {"--version"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runProgram(c.args);
        EXPECT_EQ(run.signal, 0) << "never an abort: " << run.err;
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (c.errorPart.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.err.rfind("tarvelin: ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
            // One style: a lower-case start after "tarvelin: " (or a quote, an option, a name), no stop.
            EXPECT_FALSE(run.err[10] >= 'A' && run.err[10] <= 'Z') << run.err;
            EXPECT_NE(run.err.substr(run.err.size() - 2), ".\n") << run.err;
        }
        if (c.exitCode == 2) {
            EXPECT_EQ(run.out, "") << "a usage error runs nothing";
        }
    }
    EXPECT_EQ(lab().requestsAt(kGameAddress), 0u) << "no usage error sent anything to the host";
    EXPECT_EQ(runProgram({"--version"}).out, "tarvelin 1.0\n");
}

// --help groups the options and names the game servers that --report and --link-test take.
TEST_F(ReportProgram, HelpGroupsTheOptionsAndNamesTheGameServers)
{
    // A settings file with a server of its own, beside the built-in ones.
    const fs::path withServer = m_dir / "servers.ini";
    std::ofstream(withServer) << "[GameServers]\n0=Lab (game.netlab.test),0\n";
    const ProgramRun run = runProgram({"--help", "--settings", withServer.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string& help = run.out;
    std::vector<size_t> at;
    for (const char* part : {"Usage: tarvelin", "\nModes:\n", "  --report <host>", "\nReport options:\n", "  --format <format>",
                             "\nProbe settings of the report", "  -m, --max-hops <n>", "  -n, --numeric", "  --timeout <ms>",
                             "  --first-hop <n>", "\nLink Test options:\n", "  --extended", "  --settings <file>",
                             "  --platform <name>", "\nGame servers", "  Pacific      pacific.myrefall.example\n",
                             "  Great Lakes  greatlakes.myrefall.example\n", "  Atlantic     atlantic.myrefall.example\n",
                             "  Lab          game.netlab.test\n", "Exit codes:"}) {
        at.push_back(help.find(part));
        EXPECT_NE(at.back(), std::string::npos) << part << " in\n" << help;
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << help;
    for (size_t line = 0, next = 0; line < help.size(); line = next + 1) {
        next = help.find('\n', line);
        EXPECT_LE(next - line, 79u) << help.substr(line, next - line);
    }
}

// The probe settings of the command line go over the settings file's for this run and are
// never written back.
TEST_F(ReportProgram, ProbeSettingsOfTheCommandLineGoOverTheFile)
{
    const std::string before = readFile(m_settings);
    const ProgramRun run =
        runProgram(report(kGameHost, {"--format", "json", "--count", "1", "-m", "3", "-n", "--timeout", "150",
                                      "--first-hop", "1"}));
    EXPECT_EQ(run.exitCode, 1) << "three hops do not reach the game server: " << run.err;
    EXPECT_NE(run.err.find("Maximum hops exceeded"), std::string::npos) << run.err;
    const nlohmann::json doc = nlohmann::json::parse(run.out);
    EXPECT_EQ(doc["settings"]["maxHops"], 3);
    EXPECT_EQ(doc["settings"]["timeoutMs"], 150);
    EXPECT_EQ(doc["settings"]["firstHop"], 1);
    EXPECT_EQ(doc["settings"]["reverseLookups"], false);
    EXPECT_EQ(doc["settings"]["attempts"], 2) << "the file's, not given on the command line";
    ASSERT_EQ(doc["hops"].size(), 3u) << run.out;
    EXPECT_TRUE(doc["hops"][0]["host"].is_null()) << "no reverse lookups: " << doc["hops"][0];
    EXPECT_EQ(doc["hops"][0]["address"], kGateway);
    EXPECT_EQ(doc["hops"][2]["address"], kLossyHop);

    const ProgramRun skipped = runProgram(report(kGameHost, {"--format", "csv", "--count", "1", "--first-hop", "3"}));
    ASSERT_EQ(skipped.exitCode, 0) << skipped.err;
    const auto records = readCsv(skipped.out);
    ASSERT_EQ(records.size(), 3u) << skipped.out;
    EXPECT_EQ(records[1][0], "3");
    EXPECT_EQ(records[1][1], kLongHopName) << "names looked up as the file says";
    EXPECT_EQ(readFile(m_settings), before);
}

// Times in tenths of a millisecond on the test network's 1 ms route: the gateway answers in
// about 1 ms, a host beside it in 0.3 ms, which whole milliseconds would show as 0.
TEST_F(ReportProgram, TimesHaveTenthsOfAMillisecond)
{
    netlab::Scenario s = reportScenario();
    s.routes.push_back({netlab::host("203.0.113.30", "near.netlab.test", 0.3), {}});
    lab().setScenario(s);
    const ProgramRun json = runProgram(report(kGameHost, {"--format", "json", "--count", "3"}));
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json gateway = nlohmann::json::parse(json.out)["hops"][0];
    for (const char* key : {"lastMs", "averageMs", "bestMs", "worstMs"}) {
        EXPECT_TRUE(gateway[key].is_number_float()) << key << ": " << gateway;
        EXPECT_GE(gateway[key].get<double>(), 1.0) << key << ": the emulator never answers early";
        EXPECT_LE(gateway[key].get<double>(), 200.0) << key << ": a generous bound only";
    }
    const ProgramRun near = runProgram({"--report", "203.0.113.30", "--settings", m_settings.string(), "--interval",
                                        "0.05", "--count", "3", "--format", "csv"});
    ASSERT_EQ(near.exitCode, 0) << near.err;
    const auto records = readCsv(near.out);
    ASSERT_EQ(records.size(), 2u) << near.out;
    for (size_t column = 6; column <= 9; ++column) {
        SCOPED_TRACE(records[0][column]);
        const std::string& figure = records[1][column];
        ASSERT_GE(figure.size(), 3u) << figure;
        EXPECT_EQ(figure[figure.size() - 2], '.') << figure << ": one decimal";
        EXPECT_GE(std::stod(figure), 0.3) << "sub-millisecond, not truncated to 0";
    }
    const ProgramRun text = runProgram({"--report", "203.0.113.30", "--settings", m_settings.string(), "--interval",
                                        "0.05", "--count", "2"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_TRUE(std::regex_search(text.out, std::regex(R"(near\.netlab\.test  203\.0\.113\.30    0\.0     2     2 +\d+\.\d  )")))
        << text.out;
}

// Qt's own --platform (one dash or two) starts the window as in any Qt program; the window is
// still up when the test ends it (a usage error would have ended the program at once).
TEST_F(ReportProgram, PlatformOptionStartsTheWindow)
{
    for (const char* dashes : {"--platform", "-platform"}) {
        SCOPED_TRACE(dashes);
        ProgramOptions watch;
        const auto started = std::chrono::steady_clock::now();
        bool ended = false;
        watch.whileRunning = [&](pid_t pid) {
            if (!ended && std::chrono::steady_clock::now() - started > std::chrono::milliseconds(500)) {
                ::kill(pid, SIGTERM);
                ended = true;
            }
        };
        const ProgramRun run = runProgram({dashes, "offscreen"}, watch);
        EXPECT_TRUE(ended) << "the program ended by itself: exit " << run.exitCode << ", " << run.err;
        EXPECT_EQ(run.signal, SIGTERM) << run.err;
        EXPECT_EQ(run.err.find("tarvelin:"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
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

// The monitor polls until it is stopped: a burst of losses at the game server raises an alert on
// standard error and the answers after it clear it; SIGTERM is its normal end, with the report.
TEST_F(ReportProgram, MonitorTellsALossBurstAndItsEndAndStopsAtSigterm)
{
    netlab::Scenario s = reportScenario();
    constexpr const char* kBursty = "203.0.113.40";
    // Requests 40 to 43 to it are lost: the trace's (up to 16 in flight) have gone by then.
    s.routes.push_back({netlab::host(kBursty, "bursty.netlab.test", 1, netlab::Loss::of({40, 41, 42, 43})),
                        {netlab::router(kGateway, "gw.netlab.test", 1)}});
    lab().setScenario(s);
    ProgramOptions stopLater;
    bool sent = false;
    stopLater.whileRunning = [&](pid_t pid) {
        if (!sent && lab().requestsAt(kBursty) >= 60) {
            ::kill(pid, SIGTERM);
            sent = true;
        }
    };
    const ProgramRun run = runProgram(
        {"--monitor", "bursty.netlab.test", "--settings", m_settings.string(), "--interval", "0.05"}, stopLater);
    ASSERT_TRUE(sent) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const size_t alerted = run.err.find("tarvelin: alert: 203.0.113.40: 3 bad probes in a row (3 lost)\n");
    const size_t cleared = run.err.find("tarvelin: cleared: 203.0.113.40 answered 5 probes in a row within 200 ms\n");
    EXPECT_NE(alerted, std::string::npos) << run.err;
    EXPECT_NE(cleared, std::string::npos) << run.err;
    EXPECT_LT(alerted, cleared) << run.err;
    EXPECT_EQ(run.err.find("tarvelin: alert", alerted + 1), std::string::npos) << "one alert for one burst:\n" << run.err;
    // The report of what was measured, its rounds those the host was sent.
    EXPECT_NE(run.out.find("Route to bursty.netlab.test"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("interrupted"), std::string::npos) << run.out;

    // The monitor's own errors.
    const std::vector<std::pair<std::vector<std::string>, std::string>> errors = {
        {{"--monitor", kGameHost, "--count", "3"}, "tarvelin: --count goes with --report (the monitor polls until it is stopped)\n"},
        {{"--monitor", kGameHost, "--alert-ms", "-1"}, "tarvelin: --alert-ms wants milliseconds from 0 to 60000, not '-1'\n"},
        {{"--report", kGameHost, "--alert-ms", "100"}, "tarvelin: --alert-ms goes with --monitor\n"},
        {{"--monitor", kGameHost, "--alert-loss", "101"}, "tarvelin: --alert-loss wants a percentage from 0 to 100, not '101'\n"},
        {{"--report", kGameHost, "--no-notify"}, "tarvelin: --no-notify goes with --monitor\n"},
        {{"--report", kGameHost, "--listen", "9100"}, "tarvelin: --listen goes with --monitor\n"},
        {{"--monitor", kGameHost, "--listen", "127.0.0.1:99999"},
         "tarvelin: --listen wants a port from 0 to 65535, not '99999'\n"},
        {{"--monitor", kGameHost, "--report", kGameHost}, "tarvelin: --monitor does not go with --report or --link-test\n"},
        {{"--monitor", " "}, "tarvelin: --monitor needs a host\n"},
    };
    for (const auto& [args, error] : errors) {
        const ProgramRun bad = runProgram(args);
        EXPECT_EQ(bad.exitCode, 2) << args[0];
        EXPECT_EQ(bad.err, error);
    }
}

// Several hosts at once, each on its own route: a report for each at the stop, in the order they
// were given. A host that cannot be watched ends its watch at once with its error, while the
// others go on until the stop.
TEST_F(ReportProgram, MonitorWatchesSeveralHostsAndReportsEach)
{
    netlab::Scenario s = reportScenario();
    constexpr const char* kOther = "203.0.113.41";
    s.routes.push_back({netlab::host(kOther, "other.netlab.test", 1), {netlab::router(kGateway, "gw.netlab.test", 1)}});
    lab().setScenario(s);
    const auto stopAfter = [&](bool& sent) {
        ProgramOptions options;
        options.whileRunning = [&](pid_t pid) {
            if (!sent && lab().requestsAt(kOther) >= 10 && lab().requestsAt(kGameAddress) >= 10) {
                ::kill(pid, SIGTERM);
                sent = true;
            }
        };
        return options;
    };
    bool sent = false;
    const ProgramRun run = runProgram({"--monitor", "other.netlab.test", "--monitor", kGameHost, "--settings",
                                       m_settings.string(), "--interval", "0.1", "--format", "csv"},
                                      stopAfter(sent));
    ASSERT_TRUE(sent) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const size_t first = run.out.find("other.netlab.test");
    const size_t second = run.out.find(kGameHost);
    EXPECT_LT(first, second) << run.out;
    EXPECT_NE(run.out.find("\r\n\nHop,"), std::string::npos) << "two CSV blocks, a blank line between:\n" << run.out;

    lab().setScenario(s);  // the counters from 0 again
    bool sent2 = false;
    const ProgramRun oneBad = runProgram({"--monitor", "nowhere.netlab.test", "--monitor", "other.netlab.test",
                                          "--settings", m_settings.string(), "--interval", "0.1"},
                                         [&] {
                                             ProgramOptions options;
                                             options.whileRunning = [&](pid_t pid) {
                                                 if (!sent2 && lab().requestsAt(kOther) >= 5) {
                                                     ::kill(pid, SIGTERM);
                                                     sent2 = true;
                                                 }
                                             };
                                             return options;
                                         }());
    ASSERT_TRUE(sent2) << oneBad.err;
    EXPECT_EQ(oneBad.exitCode, 3) << oneBad.err;
    EXPECT_NE(oneBad.err.find("tarvelin: nowhere.netlab.test: the name does not resolve"), std::string::npos) << oneBad.err;
    EXPECT_NE(oneBad.out.find("Route to other.netlab.test"), std::string::npos) << oneBad.out;
    EXPECT_EQ(oneBad.out.find("Route to nowhere"), std::string::npos) << oneBad.out;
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

// The README's examples of the report mode are the program's output: each block that begins with
// "$ tarvelin --report" is run as written (with the test's settings file) on the emulated route,
// and its lines compared with the block's, times and figures with a decimal aside (they vary from
// run to run) and runs of blanks taken as one (the columns widen with them). On a difference the
// program's output is printed, to be put into the README.
TEST_F(ReportProgram, ReadmeExamplesAreTheProgramsOutput)
{
    const std::string readme = readFile(TARVELIN_SOURCE_DIR "/README.md");
    ASSERT_FALSE(readme.empty());
    const auto normalized = [](const std::string& text) {
        std::string out = std::regex_replace(text, std::regex(R"(\r)"), "");
        out = std::regex_replace(out, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)"), "TIME");
        // Figures with a decimal, not the addresses' dotted numbers.
        out = std::regex_replace(out, std::regex(R"(([^\d.]|^)\d+\.\d+(?![\d.]))"), "$1N.N");
        return std::regex_replace(out, std::regex(R"( +)"), " ");
    };
    int examples = 0;
    const std::string opening = "```\n$ tarvelin --report ";
    for (size_t at = readme.find(opening); at != std::string::npos; at = readme.find(opening, at + 1)) {
        const size_t commandStart = at + 4, commandEnd = readme.find('\n', commandStart);
        const size_t blockEnd = readme.find("\n```\n", commandEnd);
        ASSERT_NE(blockEnd, std::string::npos);
        const std::string command = readme.substr(commandStart, commandEnd - commandStart);
        const std::string shown = readme.substr(commandEnd + 1, blockEnd - commandEnd);
        SCOPED_TRACE(command);
        std::vector<std::string> args;
        std::istringstream words(command.substr(std::string("$ tarvelin ").size()));
        for (std::string word; words >> word;)
            args.push_back(word);
        args.insert(args.end(), {"--settings", m_settings.string()});
        lab().setScenario(reportScenario());
        const ProgramRun run = runProgram(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(normalized(shown), normalized(run.out)) << "the program's output:\n" << run.out;
        ++examples;
    }
    EXPECT_EQ(examples, 3) << "text, CSV and JSON";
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
    EXPECT_NE(run.out.find("  slow.netlab.test  203.0.113.40  below average  "), std::string::npos) << "with its finding";
    EXPECT_NE(run.out.find("Traceroute from "), std::string::npos);
    EXPECT_EQ(readFile(m_settings), before);
}

}  // namespace
}  // namespace tarvelin::test
