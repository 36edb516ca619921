// What the console says while it runs: the report's progress lines name the hop the trace waits
// for (also while a silent hop times out) and the round of polling; the Link Test's name its
// step, and the grade is told as soon as the basic test has it, before any question.
#include "console/LinkTestVerb.h"
#include "console/ReportVerb.h"
#include "engine/LinkTestRun.h"
#include "netlab/NetLabTest.h"
#include "report/ReportRoute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace tarvelin::test {
namespace {

using namespace std::chrono_literals;
using netlab::lab;

class ConsoleProgress : public netlab::LabTest {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        if (!IsSkipped())
            lab().setScenario(reportScenario());
    }
    // Lines as a progress display gets them, from any thread; a repeated line is kept once.
    void note(const std::string& line)
    {
        const std::lock_guard lock(m_mutex);
        if (m_lines.empty() || m_lines.back() != line)
            m_lines.push_back(line);
    }
    std::vector<std::string> lines()
    {
        const std::lock_guard lock(m_mutex);
        return m_lines;
    }

    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

TEST_F(ConsoleProgress, ReportNamesTheHopItWaitsForThenTheRound)
{
    RouteReportRequest request;
    request.host = kGameHost;
    request.settings.timeoutMs = 200;
    request.settings.attempts = 2;
    request.settings.maxHops = 8;
    request.count = 2;
    request.interval = 0ms;
    const std::atomic<bool> stop{false};
    const RouteReport report = runRouteReport(request, stop, [&](const std::string& line) { note(line); });
    ASSERT_EQ(report.hops.size(), 4u);
    const std::vector<std::string> expected = {
        "Tracing route to game.netlab.test: hop 1 of at most 8",
        "Tracing route to game.netlab.test: hop 2 of at most 8",  // the silent hop, for its time-out
        "Tracing route to game.netlab.test: hop 3 of at most 8",
        "Tracing route to game.netlab.test: hop 4 of at most 8",
        "Polling 4 hops: round 1 of 2",
        "Polling 4 hops: round 2 of 2",
        "Looking up the networks of the hops",
    };
    EXPECT_EQ(lines(), expected);
}

TEST_F(ConsoleProgress, LinkTestNamesItsStepAndTellsTheGradeFirst)
{
    ConsoleLinkTestRequest request;
    request.hostBoxText = kGameHost;
    int graded = 0;
    bool asked = false;
    request.graded = [&](const ConsoleLinkTestResult& result) {
        ++graded;
        EXPECT_TRUE(result.graded);
        EXPECT_EQ(formatLinkTestGrade(result).rfind("Grade: excellent (0)\nLink to game.netlab.test is excellent: ", 0), 0u)
            << formatLinkTestGrade(result);
        note("graded");
    };
    request.ask = [&](const std::string&) { return asked = true; };
    request.progress = [&](const std::string& line) { note(line); };
    const std::atomic<bool> stop{false};
    const ConsoleLinkTestResult result = runConsoleLinkTest(request, stop);
    EXPECT_EQ(graded, 1);
    EXPECT_FALSE(asked) << "a satisfactory grade asks nothing";
    EXPECT_EQ(formatLinkTestGrade(result) + formatLinkTestDiagnostics(result), formatLinkTestResult(result));
    EXPECT_EQ(formatLinkTestDiagnostics(result), "");
    std::vector<std::string> expected = {"Link Test of game.netlab.test: pinging"};
    const std::string of = " of " + std::to_string(kLinkTestBasicEchoes);
    for (int echo = 1; echo <= kLinkTestBasicEchoes; ++echo)
        expected.push_back("Link Test of game.netlab.test: echo " + std::to_string(echo) + of);
    expected.push_back("graded");
    EXPECT_EQ(lines(), expected);
}

// --duration: ten echoes a second for the length asked, the progress counting to its echoes.
// Stopped after a few of them (the whole test would take its 30 s).
TEST_F(ConsoleProgress, LongerLinkTestCountsToItsEchoes)
{
    ConsoleLinkTestRequest request;
    request.hostBoxText = kGameHost;
    request.duration = 30s;
    std::atomic<bool> stop{false};
    request.progress = [&](const std::string& line) {
        note(line);
        if (line == "Link Test of game.netlab.test: echo 3 of 300")
            stop = true;
    };
    const ConsoleLinkTestResult result = runConsoleLinkTest(request, stop);
    EXPECT_TRUE(result.interrupted);
    const std::vector<std::string> seen = lines();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Link Test of game.netlab.test: echo 3 of 300"), seen.end())
        << (seen.empty() ? "no progress" : seen.back());
}

// A poor grade asks its question after the grade was told. Slow (a server 360 ms away, 30
// echoes), so left out of the regular runs; run by hand with --gtest_also_run_disabled_tests.
TEST_F(ConsoleProgress, DISABLED_PoorGradeIsToldBeforeTheQuestion)
{
    netlab::Scenario s = reportScenario();
    s.routes.push_back({netlab::host("203.0.113.40", "slow.netlab.test", 360), {netlab::router("192.0.2.41", "edge.netlab.test", 1)}});
    lab().setScenario(s);
    ConsoleLinkTestRequest request;
    request.hostBoxText = "slow.netlab.test";
    request.graded = [&](const ConsoleLinkTestResult&) { note("graded"); };
    request.ask = [&](const std::string& question) {
        note("asked: " + question.substr(0, 20));
        return false;
    };
    const std::atomic<bool> stop{false};
    const ConsoleLinkTestResult result = runConsoleLinkTest(request, stop);
    EXPECT_GT(result.rating, 2);
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_EQ(lines()[0], "graded");
    EXPECT_EQ(lines()[1].rfind("asked: ", 0), 0u);
}

}  // namespace
}  // namespace tarvelin::test
