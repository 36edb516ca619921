// The engine's polling over a window without widgets (its state and presenter), pinging hosts
// of the emulated route for real.
#include "engine/Engine.h"

#include "app/CommandIds.h"
#include "results/Columns.h"
#include "shared/Options.h"
#include "netlab/NetLab.h"
#include "netlab/NetLabTest.h"
#include "results/PollStatistics.h"
#include "support/CoreWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Hosts of the test route, all in the documentation ranges.
const char* const kHosts[] = {"203.0.113.10", "203.0.113.11", "203.0.113.12"};
constexpr const char* kSlowHost = "198.51.100.20";     // answers after 1.5 s
constexpr const char* kSilentHost = "198.51.100.30";   // never answers
constexpr const char* kLossyHost = "198.51.100.40";    // loses every third request

// Waits for a condition with a generous bound; only there to keep a broken engine from hanging.
bool waitFor(const std::function<bool()>& condition, std::chrono::seconds bound = 30s)
{
    const auto deadline = Clock::now() + bound;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class PollEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        NETLAB_REQUIRE();
        netlab::Scenario s;
        for (const char* h : kHosts)
            s.routes.push_back({netlab::host(h, "", 2), {netlab::router("192.0.2.1", "", 1)}});
        s.routes.push_back({netlab::host(kSlowHost, "", 1500), {}});
        s.routes.push_back({netlab::silentHost(kSilentHost), {}});
        s.routes.push_back({netlab::host(kLossyHost, "", 3, netlab::Loss::every(3)), {}});
        netlab::lab().setScenario(s);

        options().set(OptionId::MaxTimeout, 1000);
    }

    void TearDown() override { m_window.engine.stopPolling(); }

    Options& options() { return m_window.options; }

    void addHostRow(const std::string& address)
    {
        m_window.addResultRow("host \t" + address + " \t \t1ms", 0);
    }

    // Sent and received counts of a row, as the Link Test reads them.
    uint32_t sent(int row)
    {
        const auto r = m_window.results().row(size_t(row));
        return r ? r->counts.sent : 0;
    }
    uint32_t received(int row)
    {
        const auto r = m_window.results().row(size_t(row));
        return r ? r->counts.received : 0;
    }

    // Polls rows first..last (-1: to the end) with the user's settings until stopped.
    void pollRange(int first, int last)
    {
        PollRequest request;
        request.settings = options().probeSettings();
        request.firstRow = first;
        request.lastRow = last;
        EXPECT_NE(m_window.engine.poll(request), 0u);
        ASSERT_TRUE(m_window.engine.pollRunning());
    }

    void stopPolling()
    {
        ASSERT_TRUE(m_window.engine.pollRunning());
        m_window.engine.stopPolling();
        EXPECT_FALSE(m_window.engine.pollRunning());
        EXPECT_EQ(m_window.statusText(), "Continuous ping halted");
        EXPECT_EQ(m_window.view().buttonImage[cmd::kPoll], image::kPoll);
    }

    // The emulator saw every counted echo, and at most `stops` more: an echo that was under
    // way when polling stopped is sent but never counted.
    void expectRequests(const char* address, uint32_t counted, uint32_t stops = 1)
    {
        const uint32_t seen = netlab::lab().requestsAt(address);
        EXPECT_GE(seen, counted) << address;
        EXPECT_LE(seen, counted + stops) << address;
    }

    std::vector<std::string> pingStatuses()
    {
        std::vector<std::string> out;
        for (const std::string& s : m_window.statusHistory())
            if (s.rfind("Pinging ", 0) == 0)
                out.push_back(s);
        return out;
    }

    test::CoreWindow m_window;
};

TEST_F(PollEngine, PollsTheWholeListInOrderAndKeepsEachRowsFigures)
{
    for (const char* h : kHosts)
        addHostRow(h);
    pollRange(0, -1);
    EXPECT_EQ(m_window.view().buttonImage[cmd::kPoll], image::kStopPoll);
    ASSERT_TRUE(waitFor([&] { return sent(2) >= 3; }));
    stopPolling();

    // Rows are visited in list order, over and over.
    const std::vector<std::string> statuses = pingStatuses();
    ASSERT_GE(statuses.size(), 9u);
    for (size_t i = 0; i < statuses.size(); ++i)
        EXPECT_EQ(statuses[i], "Pinging " + std::string(kHosts[i % 3]) + " ...") << i;

    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const uint32_t n = sent(row);
        expectRequests(kHosts[row], n);
        EXPECT_EQ(m_window.cell(row, column::kPackets), std::to_string(n) + " / " + std::to_string(n));
        EXPECT_EQ(m_window.cell(row, column::kLoss), "0%");
        EXPECT_FALSE(m_window.cell(row, column::kPingTime).empty());
        EXPECT_FALSE(m_window.cell(row, column::kPingAvg).empty());
        EXPECT_NE(m_window.cell(row, column::kBestWorst).find(" / "), std::string::npos);
        EXPECT_EQ(m_window.iconIndex(row), 0);  // a fast host
        // Visits go round in order: no row is more than one visit ahead of another.
        EXPECT_LE(sent(0) - n, 1u);
    }
    EXPECT_GE(sent(0), sent(1));
    EXPECT_GE(sent(1), sent(2));
}

TEST_F(PollEngine, HopWithoutAnswerIsNeverPingedButPaced)
{
    addHostRow(kHosts[0]);
    m_window.addResultRow("* Unknown Host * \t0.0.0.0 \t2\t*", 7);  // a hop that did not answer
    addHostRow(kHosts[1]);
    const test::FakeRow silentBefore = m_window.rows()[1];
    options().set(OptionId::PingPause, 300);

    const auto start = Clock::now();
    pollRange(0, -1);
    ASSERT_TRUE(waitFor([&] { return sent(2) >= 2; }));
    const auto elapsed = Clock::now() - start;
    stopPolling();

    // A round's echoes leave together and the pause of each row follows the round; the skipped
    // row counts too: three pauses come before the second round, not two.
    EXPECT_GE(elapsed, 3 * 300ms);
    EXPECT_EQ(m_window.rows()[1].cells, silentBefore.cells);
    EXPECT_EQ(m_window.rows()[1].icon, 7);
    for (const std::string& s : m_window.statusHistory())
        EXPECT_EQ(s.find("0.0.0.0"), std::string::npos) << s;
}

// IPv6 rows are polled as IPv4 ones are, losses counted; a silent IPv6 hop ("::") is skipped.
TEST_F(PollEngine, Ipv6RowsWithLossAndASilentHop)
{
    if (!netlab::ipv6Available())
        GTEST_SKIP() << "the test network has no IPv6: " << netlab::ipv6UnavailableReason();
    netlab::Scenario s;
    s.routes.push_back({netlab::host(kHosts[0], "", 2), {}});
    s.routes.push_back({netlab::host(kLossyHost, "", 3, netlab::Loss::every(3)), {}});
    netlab::lab().setScenario(netlab::sixOf(s));
    options().set(OptionId::MaxTimeout, 200);
    const std::string fast = netlab::sixOf(kHosts[0]), lossy = netlab::sixOf(kLossyHost);
    addHostRow(fast);
    m_window.addResultRow("* Unknown Host * \t:: \t2\t0ms", 7);
    addHostRow(lossy);
    const test::FakeRow silentBefore = m_window.rows()[1];

    pollRange(0, -1);
    ASSERT_TRUE(waitFor([&] { return sent(2) >= 6; }));
    stopPolling();

    EXPECT_EQ(received(0), sent(0));
    EXPECT_EQ(m_window.cell(0, column::kLoss), "0%");
    const uint32_t n = sent(2);
    EXPECT_EQ(received(2), n - n / 3) << "every third request lost";
    EXPECT_EQ(m_window.cell(2, column::kLoss),
              std::to_string(int(100 * (1.0 - double(n - n / 3) / double(n)))) + "%");
    expectRequests(lossy.c_str(), n);
    EXPECT_EQ(m_window.rows()[1].cells, silentBefore.cells);
    for (const std::string& status : pingStatuses())
        EXPECT_NE(status, "Pinging :: ...");
    EXPECT_EQ(pingStatuses().front(), "Pinging " + fast + " ...");
}

TEST_F(PollEngine, SingleRowIsPolledAloneOverAndOver)
{
    for (const char* h : kHosts)
        addHostRow(h);
    pollRange(1, 1);
    ASSERT_TRUE(waitFor([&] { return sent(1) >= 4; }));
    stopPolling();

    EXPECT_EQ(netlab::lab().requestsAt(kHosts[0]), 0u);
    EXPECT_EQ(netlab::lab().requestsAt(kHosts[2]), 0u);
    expectRequests(kHosts[1], sent(1));
    EXPECT_EQ(m_window.cell(0, column::kPackets), "");
    EXPECT_EQ(m_window.cell(2, column::kPackets), "");

    // A following whole-list poll takes every row again.
    pollRange(0, -1);
    ASSERT_TRUE(waitFor([&] { return sent(2) >= 1; }));
    stopPolling();
    EXPECT_GE(sent(0), 1u);
}

TEST_F(PollEngine, StopAndRestartContinueTheCounts)
{
    addHostRow(kLossyHost);
    pollRange(0, 0);
    ASSERT_TRUE(waitFor([&] { return sent(0) >= 4; }));
    stopPolling();
    const uint32_t firstRun = sent(0);
    const uint32_t firstReceived = received(0);
    expectRequests(kLossyHost, firstRun);
    EXPECT_EQ(firstReceived, firstRun - firstRun / 3);  // every third request lost
    const std::string bestWorst = m_window.cell(0, column::kBestWorst);

    pollRange(0, 0);
    ASSERT_TRUE(waitFor([&] { return sent(0) >= firstRun + 6; }));
    stopPolling();
    const uint32_t n = sent(0);
    const uint32_t r = received(0);
    expectRequests(kLossyHost, n, 2);
    // The second run went on from the first run's counts, losing one in three again.
    EXPECT_GE(r, firstReceived + 3);
    EXPECT_LE(r, firstReceived + (n - firstRun) - 1);
    // The lost share in whole percent, cut toward zero (two lost of seven: "28%").
    EXPECT_EQ(m_window.cell(0, column::kLoss), std::to_string((n - r) * 100 / n) + "%");
    EXPECT_FALSE(bestWorst.empty());
}

TEST_F(PollEngine, SilentHostCountsLossesAndKeepsItsPingTime)
{
    m_window.addResultRow("quiet \t" + std::string(kSilentHost) + " \t \t5ms", 0);
    options().set(OptionId::MaxTimeout, 100);
    pollRange(0, 0);
    ASSERT_TRUE(waitFor([&] { return sent(0) >= 3; }));
    stopPolling();
    const uint32_t n = sent(0);
    EXPECT_EQ(m_window.cell(0, column::kPackets), "0 / " + std::to_string(n));
    EXPECT_EQ(m_window.cell(0, column::kLoss), "100%");
    EXPECT_EQ(m_window.cell(0, column::kPingTime), "5ms");
    EXPECT_EQ(m_window.cell(0, column::kPingAvg), "");
    EXPECT_EQ(m_window.cell(0, column::kBestWorst), "");
    EXPECT_EQ(m_window.iconIndex(0), 7);
    expectRequests(kSilentHost, n);
}

TEST_F(PollEngine, StopWhileAnEchoIsOutstandingDropsTheLateAnswer)
{
    addHostRow(kSlowHost);
    options().set(OptionId::MaxTimeout, 4000);
    pollRange(0, 0);
    ASSERT_TRUE(waitFor([&] { return netlab::lab().requestsAt(kSlowHost) >= 1; }));

    const auto start = Clock::now();
    stopPolling();
    // At most the rest of the echo, the pause and one idle pass; bounded generously.
    EXPECT_LT(Clock::now() - start, 15s);

    // The answer arrived after the stop: it must never show, not even later.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(m_window.cell(0, column::kPackets), "");
    EXPECT_EQ(m_window.cell(0, column::kLoss), "");
    EXPECT_EQ(m_window.cell(0, column::kPingTime), "1ms");
    EXPECT_EQ(m_window.iconIndex(0), 0);
    EXPECT_EQ(m_window.statusText(), "Continuous ping halted");
    EXPECT_EQ(netlab::lab().requestsAt(kSlowHost), 1u);
}

TEST_F(PollEngine, StopDoesNotSitOutALongPause)
{
    addHostRow(kHosts[0]);
    options().set(OptionId::PingPause, 60000);
    pollRange(0, 0);
    ASSERT_TRUE(waitFor([&] { return sent(0) >= 1; }));  // the row is done, the pause begins
    const auto start = Clock::now();
    stopPolling();
    EXPECT_LT(Clock::now() - start, 20s);
    EXPECT_EQ(sent(0), 1u);
}

TEST_F(PollEngine, RowsAddedWhilePollingAreTakenIn)
{
    addHostRow(kHosts[0]);
    pollRange(0, -1);
    ASSERT_TRUE(waitFor([&] { return sent(0) >= 2; }));
    addHostRow(kHosts[1]);
    addHostRow(kHosts[2]);
    ASSERT_TRUE(waitFor([&] { return sent(2) >= 2; }));
    stopPolling();
    EXPECT_GE(sent(1), 2u);
    expectRequests(kHosts[2], sent(2));
}

// A poll runs with the settings it was started with; settings changed meanwhile apply from the
// next Poll command on.
TEST_F(PollEngine, ChangedSettingsApplyFromTheNextPoll)
{
    addHostRow(kSilentHost);
    options().set(OptionId::MaxTimeout, 3000);
    EXPECT_NE(m_window.presenter.togglePolling(), 0u);
    ASSERT_TRUE(waitFor([&] { return netlab::lab().requestsAt(kSilentHost) >= 1; }));
    options().set(OptionId::MaxTimeout, 50);
    // The running poll keeps its 3 s time-out: no second echo within the first second.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(netlab::lab().requestsAt(kSilentHost), 1u);
    stopPolling();

    // The next poll takes the short time-out: many echoes in little time.
    EXPECT_NE(m_window.presenter.togglePolling(), 0u);
    ASSERT_TRUE(waitFor([&] { return sent(0) >= 10; }, 20s));
    stopPolling();
}

// PingPause 0 never floods a host: each gets at most ten echoes a second, also one listed in two
// rows (they share its ten), while the poll goes on all the time.
TEST_F(PollEngine, NoHostGetsMoreThanTenEchoesASecond)
{
    options().set(OptionId::PingPause, 0);
    addHostRow(kHosts[0]);
    addHostRow(kHosts[1]);
    addHostRow(kHosts[1]);
    pollRange(0, -1);
    const auto start = Clock::now();
    std::this_thread::sleep_for(2s);
    stopPolling();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Ten a second, one more for the round under way when it started; a little room for a
    // round that left as the stop came.
    const auto most = static_cast<uint32_t>(10 * seconds) + 2;
    EXPECT_LE(netlab::lab().requestsAt(kHosts[0]), most);
    // A round sends the twice-listed host two echoes, so rounds come five a second.
    EXPECT_GE(netlab::lab().requestsAt(kHosts[0]), 5u) << "polled all the time, 2 ms a round trip";
    EXPECT_LE(netlab::lab().requestsAt(kHosts[1]), most) << "two rows of one host share its ten";
    EXPECT_GE(netlab::lab().requestsAt(kHosts[1]), 10u);
}

// Without a list there is nothing to poll: no status text, no button change, still idle.
TEST(PollEngineIdle, ToggleOnAnEmptyListDoesNothing)
{
    test::CoreWindow window;
    EXPECT_EQ(window.presenter.togglePolling(), 0u);
    EXPECT_FALSE(window.engine.pollRunning());
    EXPECT_TRUE(window.statusHistory().empty());
    EXPECT_TRUE(window.view().buttonImage.empty());
}

}  // namespace
}  // namespace tarvelin
