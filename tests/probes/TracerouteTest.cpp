// Traceroute against the test network, with both echo backends: the trace's hops and completion
// codes, attempts per hop, aborts, and the window state the command and the trace's events leave
// (the presenter's traceroute() over the window without widgets).
#include "probes/Traceroute.h"

#include "EchoBackendTest.h"
#include "LabScenario.h"
#include "app/CommandIds.h"
#include "results/Columns.h"
#include "shared/Options.h"
#include "shared/RatingScale.h"
#include "support/CoreWindow.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

namespace tarvelin::test {
namespace {

using namespace std::chrono_literals;
using netlab::lab;
using Clock = std::chrono::steady_clock;

constexpr int kTraceButtons[] = {cmd::kPing, cmd::kWhois, cmd::kPoll, cmd::kDnsLookup, cmd::kLinkTest};

// The window without widgets, hearing of the traces' ends after its presenter has (it listens
// second): it records their completion codes so tests can wait for them.
class TraceWindow final : public CoreWindow, public EngineListener {
public:
    explicit TraceWindow(EngineSeams seams) : CoreWindow(std::move(seams)) { engine.addListener(*this); }
    ~TraceWindow() override
    {
        engine.shutdown();  // ends a trace still running before the parts go
        engine.removeListener(*this);
    }

    void onEngineEvent(const EngineEvent& event) override
    {
        const auto* ended = std::get_if<EndedEvent>(&event);
        if (ended == nullptr || ended->kind != OperationKind::Trace)
            return;
        std::lock_guard lock(m_queueMutex);
        m_posted.push_back({ended->op, static_cast<uint16_t>(ended->outcome)});
        m_queued.notify_all();
    }

    // Waits for the next completion and returns its code; the state has handled it by then, and
    // the engine has done with the trace.
    std::optional<uint16_t> handleCompletion(Clock::duration limit = 30s)
    {
        Completion next;
        {
            std::unique_lock lock(m_queueMutex);
            if (!m_queued.wait_for(lock, limit, [this] { return m_handled < m_posted.size(); }))
                return std::nullopt;
            next = m_posted[m_handled++];
        }
        EXPECT_TRUE(engine.wait(next.op, std::chrono::duration_cast<std::chrono::milliseconds>(limit)));
        return next.code;
    }

    bool completionPosted(Clock::duration limit)
    {
        std::unique_lock lock(m_queueMutex);
        return m_queued.wait_for(lock, limit, [this] { return m_handled < m_posted.size(); });
    }
    size_t completionCount()
    {
        std::lock_guard lock(m_queueMutex);
        return m_posted.size();
    }
    bool waitForRows(size_t n, Clock::duration limit = 10s)
    {
        const auto end = Clock::now() + limit;
        while (results().size() < n) {
            if (Clock::now() > end)
                return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

private:
    std::mutex m_queueMutex;
    std::condition_variable m_queued;
    struct Completion {
        OperationId op = 0;
        uint16_t code = 0;
    };
    std::deque<Completion> m_posted;
    size_t m_handled = 0;
};

// Routes of the trace tests (besides the game server's: gw 1, core 2, game 3).
constexpr const char* kFar = "203.0.113.20";        // gw, a silent router, core2, far
constexpr const char* kQuiet = "192.0.2.2";
constexpr const char* kFlakyEnd = "203.0.113.30";   // a router answering on its second attempt
constexpr const char* kFlaky = "192.0.2.3";
constexpr const char* kRefused = "203.0.113.40";    // gw, then a router saying host unreachable
constexpr const char* kLong = "203.0.113.50";       // slow first router, then silent ones
constexpr const char* kSlowGateway = "192.0.2.60";

netlab::Scenario traceScenario()
{
    using namespace netlab;
    Scenario s = probeScenario();
    s.routes.push_back({host(kFar, "far.netlab.test", 3),
                        {router(kGateway, "gw.netlab.test", 1), silentRouter(kQuiet),
                         router("198.51.100.8", "core2.netlab.test", 2)}});
    s.routes.push_back({host(kFlakyEnd, "flakyend.netlab.test"),
                        {router(kFlaky, "flaky.netlab.test", 1, Loss::of({1}))}});
    Node refusing = router("192.0.2.5", "edge.netlab.test", 1);
    refusing.answer = Answer::hostUnreachable();
    s.routes.push_back({host(kRefused, "refused.netlab.test"),
                        {router(kGateway, "gw.netlab.test", 1), refusing, router(kCore)}});
    std::vector<Node> longHops = {router(kSlowGateway, "slowgw.netlab.test", 60)};
    for (int i = 61; i < 66; ++i)
        longHops.push_back(silentRouter("192.0.2." + std::to_string(i)));
    s.routes.push_back({host(kLong, "long.netlab.test"), longHops});
    return s;
}

class TracerouteTest : public EchoBackendTest {
protected:
    void SetUp() override
    {
        EchoBackendTest::SetUp();
        if (IsSkipped())
            return;
        lab().setScenario(traceScenario());
        options.set(OptionId::MaxTimeout, 150);
    }

    // The Traceroute command with host in the host box; the trace it started.
    OperationId start(const std::string& host)
    {
        window.setHostBoxText(host);
        return window.presenter.traceroute();
    }
    // The Traceroute command while a trace runs: the abort.
    void abortTrace() { window.presenter.traceroute(); }
    // Runs a whole trace and handles its completion.
    uint16_t trace(const std::string& host)
    {
        start(host);
        const auto code = window.handleCompletion();
        EXPECT_TRUE(code.has_value()) << "no completion for " << host;
        return code.value_or(0xffff);
    }
    void expectIdleButtons()
    {
        for (int b : kTraceButtons)
            EXPECT_TRUE(window.isButtonEnabled(b)) << "button " << b;
        EXPECT_TRUE(window.isButtonEnabled(cmd::kTraceroute));
        EXPECT_EQ(window.view().buttonImage[cmd::kTraceroute], image::kTraceRoute);
        EXPECT_FALSE(window.engine.traceRunning());
    }

    TraceWindow window{seams()};
    Options& options = window.options;
};
TARVELIN_INSTANTIATE_FOR_BOTH_BACKENDS(TracerouteTest);

struct ExpectedRow {
    std::string name, address, hop;
    bool answered;
};

void expectRows(const std::vector<FakeRow>& rows, const std::vector<ExpectedRow>& expected)
{
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const FakeRow& row = rows[i];
        const ExpectedRow& e = expected[i];
        EXPECT_EQ(row.cells[0], e.name + " ") << "row " << i;
        EXPECT_EQ(row.cells[1], e.address + " ") << "row " << i;
        EXPECT_EQ(row.cells[2], e.hop) << "row " << i;
        if (e.answered) {
            ASSERT_GE(row.cells[3].size(), 3u) << "row " << i;
            EXPECT_EQ(row.cells[3].substr(row.cells[3].size() - 2), "ms") << "row " << i;
            const int t = std::stoi(row.cells[3]);
            EXPECT_EQ(row.icon, ratingIcon(uint32_t(std::max(t, 1)))) << "row " << i;
        } else {
            EXPECT_EQ(row.cells[3], "") << "row " << i << ": a silent hop has no time";
            EXPECT_EQ(row.icon, kNoReplyIcon) << "row " << i;
        }
        for (size_t c = 4; c < 8; ++c)
            EXPECT_EQ(row.cells[c], "") << "row " << i;
    }
}

TEST_P(TracerouteTest, WholeRouteInHopOrder)
{
    window.setRows({{}, {}});
    start("game.netlab.test");
    window.state.batch([&] {
        EXPECT_EQ(window.statusText(), "Performing traceroute ...");
        for (int b : kTraceButtons)
            EXPECT_FALSE(window.isButtonEnabled(b)) << "button " << b;
        EXPECT_TRUE(window.isButtonEnabled(cmd::kTraceroute)) << "it aborts the trace meanwhile";
        EXPECT_EQ(window.view().buttonImage[cmd::kTraceroute], image::kAbortTrace);
        EXPECT_TRUE(window.engine.traceRunning());
        EXPECT_EQ(window.remembered(), (std::vector<std::string>{"game.netlab.test"}));
    });
    EXPECT_EQ(window.handleCompletion(), 0);
    expectRows(window.rows(), {{"gw.netlab.test", kGateway, "1", true},
                             {"core.netlab.test", kCore, "2", true},
                             {"game.netlab.test", kGame, "3", true}});
    EXPECT_GE(std::stoi(window.rows()[2].cells[3]), 5) << "the destination's 5 ms";
    EXPECT_EQ(window.statusText(), "Traceroute successful");
    expectIdleButtons();
    EXPECT_EQ(lab().requestsAt(kGateway), 1u);
    EXPECT_EQ(lab().requestsAt(kCore), 1u);
    // The probes of the TTLs past the destination were in flight with the others: each reached it.
    EXPECT_GE(lab().requestsAt(kGame), 1u);
    EXPECT_EQ(window.completionCount(), 1u);
}

TEST_P(TracerouteTest, HopLimits)
{
    struct Case {
        const char* name;
        uint16_t skipFirst, maxHops;
        std::vector<const char*> hops;  // hop numbers of the rows
        uint16_t code;
    } cases[] = {
        {"SkipFirstTwo", 2, 30, {"2", "3"}, 0},
        {"DestinationAtMaxHops", 1, 3, {"1", "2", "3"}, 0},
        {"HopsRunOut", 1, 2, {"1", "2"}, 11020},
        {"MaxHopsBelowSkipFirstProbesOneHop", 2, 1, {"2"}, 11020},
    };
    for (const Case& c : cases) {
        lab().resetCounters();
        options.set(OptionId::SkipFirst, c.skipFirst);
        options.set(OptionId::MaxHops, c.maxHops);
        EXPECT_EQ(trace("game.netlab.test"), c.code) << c.name;
        ASSERT_EQ(window.rows().size(), c.hops.size()) << c.name;
        for (size_t i = 0; i < c.hops.size(); ++i)
            EXPECT_EQ(window.rows()[i].cells[2], c.hops[i]) << c.name;
        EXPECT_EQ(window.statusText(), c.code == 0 ? "Traceroute successful" : "Maximum hops exceeded") << c.name;
        EXPECT_EQ(lab().requestsAt(kGateway), c.skipFirst == 1 ? 1u : 0u) << c.name;
    }
}

TEST_P(TracerouteTest, HopNumbersStopAtTheLastTtl)
{
    // Nothing answers there; with 1 ms per attempt the six hops 250..255 are quick.
    options.set(OptionId::SkipFirst, 250);
    options.set(OptionId::MaxHops, 300);
    options.set(OptionId::MaxTimeout, 1);
    options.set(OptionId::PingRetries, 1);
    EXPECT_EQ(trace("203.0.113.250"), 11020);
    ASSERT_EQ(window.rows().size(), 6u);
    EXPECT_EQ(window.rows().back().cells[2], "255");
}

TEST_P(TracerouteTest, SilentHopGetsAnEmptyRowAndTheTraceGoesOn)
{
    EXPECT_EQ(trace("far.netlab.test"), 0);
    expectRows(window.rows(), {{"gw.netlab.test", kGateway, "1", true},
                             {"* Unknown Host *", "0.0.0.0", "2", false},
                             {"core2.netlab.test", "198.51.100.8", "3", true},
                             {"far.netlab.test", kFar, "4", true}});
    EXPECT_EQ(lab().requestsAt(kQuiet), 3u) << "PingRetries attempts for a silent hop";
    EXPECT_EQ(lab().requestsAt(kGateway), 1u) << "one for a hop whose TTL ran out";
}

TEST_P(TracerouteTest, HopAnsweredOnTheSecondAttempt)
{
    EXPECT_EQ(trace("flakyend.netlab.test"), 0);
    expectRows(window.rows(), {{"flaky.netlab.test", kFlaky, "1", true},
                             {"flakyend.netlab.test", kFlakyEnd, "2", true}});
    EXPECT_EQ(lab().requestsAt(kFlaky), 2u);
}

TEST_P(TracerouteTest, StoppingStatusEndsTheTraceWithoutItsRow)
{
    EXPECT_EQ(trace("refused.netlab.test"), 11003);
    expectRows(window.rows(), {{"gw.netlab.test", kGateway, "1", true}});
    EXPECT_EQ(window.statusText(), "Destination host unreachable");
    expectIdleButtons();
    // The probes of every TTL from 2 were in flight together and reached it; none went after.
    EXPECT_LE(lab().requestsAt("192.0.2.5"), 16u) << "a stopping answer is not tried again";
}

// A dual-stack lab: names trace over IPv6 unless the setting says IPv4; a silent IPv6 hop shows
// "::" under the unknown-host name and is never polled; an IPv6 unreachable ends the trace.
TEST_P(TracerouteTest, DualStackNamesInEachFamilySetting)
{
    if (!netlab::ipv6Available())
        GTEST_SKIP() << "the test network has no IPv6: " << netlab::ipv6UnavailableReason();
    using netlab::sixOf;
    lab().setScenario(netlab::dualStack(traceScenario()));
    struct Case {
        uint16_t family;
        bool v6;
    } cases[] = {{0, true}, {4, false}, {6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("family setting " + std::to_string(c.family));
        options.setAddressFamily(c.family);
        auto at = [&](const char* v4) { return c.v6 ? sixOf(v4) : std::string(v4); };
        EXPECT_EQ(trace("far.netlab.test"), 0);
        expectRows(window.rows(), {{"gw.netlab.test", at(kGateway), "1", true},
                                   {"* Unknown Host *", c.v6 ? "::" : "0.0.0.0", "2", false},
                                   {"core2.netlab.test", at("198.51.100.8"), "3", true},
                                   {"far.netlab.test", at(kFar), "4", true}});
        ASSERT_EQ(window.results().size(), 4u);
        EXPECT_FALSE(window.results().row(1)->pollable()) << "a silent hop is never polled";
        EXPECT_EQ(trace("refused.netlab.test"), 11003);
        expectRows(window.rows(), {{"gw.netlab.test", at(kGateway), "1", true}});
        EXPECT_EQ(window.statusText(), "Destination host unreachable");
    }
    options.setAddressFamily(0);
}

TEST_P(TracerouteTest, NameThatDoesNotResolve)
{
    EXPECT_EQ(trace("nowhere.netlab.test"), 11021);
    EXPECT_TRUE(window.rows().empty());
    EXPECT_EQ(window.statusText(), "DNS lookup failed");
    expectIdleButtons();
    EXPECT_EQ(lab().totalRequests(), 0u);
}

TEST_P(TracerouteTest, NoReverseLookups)
{
    options.set(OptionId::MiscFlags, 1);
    EXPECT_EQ(trace("game.netlab.test"), 0);
    ASSERT_EQ(window.rows().size(), 3u);
    for (const auto& row : window.rows())
        EXPECT_EQ(row.cells[0], "* Unknown Host * ");
}

TEST_P(TracerouteTest, NoRetriesSendsNothing)
{
    options.set(OptionId::PingRetries, 0);
    EXPECT_EQ(trace("game.netlab.test"), 11011);
    EXPECT_TRUE(window.rows().empty());
    EXPECT_EQ(window.statusText(), "Bad request");
    EXPECT_EQ(lab().totalRequests(), 0u);
}

TEST_P(TracerouteTest, AbortInTheMiddle)
{
    start("long.netlab.test");
    ASSERT_TRUE(window.waitForRows(1));
    ASSERT_TRUE(window.engine.traceRunning());
    const size_t rowsAtAbort = window.rows().size();
    const auto before = Clock::now();
    abortTrace();
    EXPECT_EQ(window.handleCompletion(), 11022);
    EXPECT_LT(Clock::now() - before, 2s) << "within one attempt's time-out";
    EXPECT_EQ(window.statusText(), "Traceroute aborted");
    expectIdleButtons();
    // Hops in order from the first; none after the abort's completion.
    const auto rows = window.rows();
    ASSERT_GE(rows.size(), rowsAtAbort);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].cells[2], std::to_string(i + 1)) << "hops in order from the first";
    EXPECT_EQ(window.completionCount(), 1u);
}

TEST_P(TracerouteTest, AbortOrCloseEndsAHopWaitAtOnceWhateverTheTimeout)
{
    // The slow gateway's row comes, then the worker sits in a silent hop's wait of the longest
    // time-out; an abort (or closing the window) must not sit it out. The rows and the status
    // are those of any abort.
    options.set(OptionId::MaxTimeout, 65535);
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "abort");
        lab().setScenario(traceScenario());
        start("long.netlab.test");
        ASSERT_TRUE(window.waitForRows(1));
        const auto limit = Clock::now() + 10s;
        while (lab().requestsAt("192.0.2.61") == 0 && Clock::now() < limit)
            std::this_thread::sleep_for(2ms);
        ASSERT_GE(lab().requestsAt("192.0.2.61"), 1u) << "hop 2 was never probed";
        const auto before = Clock::now();

        if (close)
            window.engine.shutdown();  // closing the window ends the trace and joins it
        else
            abortTrace();
        EXPECT_LT(Clock::now() - before, 2s);
        EXPECT_EQ(window.handleCompletion(1s), 11022);
        EXPECT_EQ(window.results().size(), 1u);
        // The later hops answered, so hop 2's attempts may have gone early; none after the end.
        const uint32_t sentAtEnd = lab().requestsAt("192.0.2.61");
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(lab().requestsAt("192.0.2.61"), sentAtEnd) << "no attempt after the abort";
        if (!close) {
            EXPECT_EQ(window.statusText(), "Traceroute aborted");
            expectIdleButtons();
        }
        window.results().clear();
    }
}

TEST_P(TracerouteTest, HopsLandWhileTheWindowHoldsItsState)
{
    // The worker never waits for the window: with the window's values held (as the UI thread
    // holds them while it repaints), the first hop still lands in the table, and an abort from
    // there returns.
    start("long.netlab.test");
    window.state.batch([&] { EXPECT_TRUE(window.waitForRows(1)); });
    abortTrace();
    EXPECT_EQ(window.handleCompletion(), 11022);
    EXPECT_EQ(window.statusText(), "Traceroute aborted");
}

TEST_P(TracerouteTest, AbortOnAnEndedTraceReturnsAtOnce)
{
    const OperationId trace = start("game.netlab.test");
    ASSERT_TRUE(window.completionPosted(30s));
    const auto before = Clock::now();
    window.engine.stop(trace);  // the ended trace
    window.engine.stop(trace);
    EXPECT_LT(Clock::now() - before, 1s);
    EXPECT_EQ(window.handleCompletion(), 0) << "its code was already made";
    EXPECT_EQ(window.completionCount(), 1u);
}

TEST_P(TracerouteTest, ClosingTheWindowDuringATraceWaitsForTheWorker)
{
    start("long.netlab.test");
    ASSERT_TRUE(window.waitForRows(1));
    window.engine.shutdown();  // closing the window ends the trace and joins it
    EXPECT_EQ(window.completionCount(), 1u);
    EXPECT_EQ(window.handleCompletion(1s), 11022);
}

TEST_P(TracerouteTest, EmptyHostBoxStartsNothing)
{
    window.setRows({{}, {}});
    window.state.setStatusText("before");
    EXPECT_EQ(start(""), 0u);
    EXPECT_TRUE(window.rows().empty());
    EXPECT_EQ(window.statusText(), "before");
    EXPECT_FALSE(window.engine.traceRunning());
    EXPECT_FALSE(window.completionPosted(200ms));
}

TEST_P(TracerouteTest, ImmediateCompletionOfAStartOnAnotherThreadIsTheFinalState)
{
    // A trace started from another thread (as the Link Test's are); a host that does not
    // resolve completes at once, while the start may still be setting the running state.
    window.setHostBoxText("nowhere.netlab.test");
    std::thread linkTest([this] { window.presenter.traceroute(); });
    EXPECT_EQ(window.handleCompletion(), 11021);
    linkTest.join();
    EXPECT_EQ(window.statusText(), "DNS lookup failed");
    expectIdleButtons();
}

}  // namespace
}  // namespace tarvelin::test
