// The Link Test's sequence over the engine and the window's presenter (no widgets), on the
// emulated route: the verdict's box and status per rating and mode, the extended diagnostics
// (the weak hosts kept in route order, the report, the diagnosis), a route that ends on silent
// hops, a trace that finds nothing, the bounded waits running out, Stop Test at each long wait,
// the program closing, and dialogs that throw. A resolver of the test's own stands in where the
// route cannot: a name that stops resolving, a reverse lookup that never answers.
#include "app/CommandIds.h"
#include "diagnosis/DiagnosticReport.h"
#include "engine/Engine.h"
#include "netlab/NetLab.h"
#include "netlab/NetLabTest.h"
#include "probes/NameService.h"
#include "results/Columns.h"
#include "shared/CancelSignal.h"
#include "shared/Options.h"
#include "support/CoreWindow.h"
#include "UserProbeSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using netlab::host;
using netlab::router;
using netlab::silentRouter;
using test::kUserSettings;

// Servers rated by their delay alone (no loss): 2 average, 3 below average, 6 extremely poor;
// quiet answers the Ping and no echo after it (7, no reply); lossy answers in 20 ms and loses
// every tenth echo (poor, by its loss alone).
constexpr const char* kFast = "fast.netlab.test";
constexpr const char* kLossy = "lossy.netlab.test";
// 20 ms, with a burst of three lost echoes after the first ten seconds (each holds polling for
// its 1.5 s time-out).
constexpr const char* kBursty = "bursty.netlab.test";
constexpr const char* kAverage = "average.netlab.test";
constexpr const char* kBelow = "below.netlab.test";
constexpr const char* kPoor = "poor.netlab.test";
constexpr const char* kQuiet = "quiet.netlab.test";
// Below average, behind a route of every kind of hop (see scenario()).
constexpr const char* kRoute = "route.netlab.test";
constexpr const char* kRouteGateway = "192.0.2.112";  // hop 2, the first one traced
// Below average, behind silent hops only; the trace ends on them.
constexpr const char* kDark = "dark.netlab.test";
// Below average; a name the resolver of the test forgets after the Ping.
constexpr const char* kGone = "gone.netlab.test";
// Below average at 360 ms (a basic poll of 10.8 s), behind a hop that answers its trace and no
// echo after it: each of the 15 rounds of the hop poll waits out the 900 ms time-out (13.5 s).
constexpr const char* kStall = "stall.netlab.test";

netlab::Scenario scenario()
{
    netlab::Scenario s;
    s.routes.push_back({host("203.0.113.101", kFast, 2), {}});
    s.routes.push_back({host("203.0.113.102", kAverage, 300), {}});
    s.routes.push_back({host("203.0.113.103", kBelow, 400), {}});
    s.routes.push_back({host("203.0.113.106", kPoor, 700), {}});
    std::vector<uint32_t> afterThePing;
    for (uint32_t n = 2; n <= 60; ++n)
        afterThePing.push_back(n);
    s.routes.push_back({host("203.0.113.107", kQuiet, 5, netlab::Loss::of(afterThePing)), {}});
    // Request 1 is the Ping; of the 30 poll echoes the 10th, 20th and 30th request are lost.
    s.routes.push_back({host("203.0.113.108", kLossy, 20, netlab::Loss::every(10)), {}});
    std::vector<uint32_t> burst;
    for (uint32_t n = 101; n <= 103; ++n)
        burst.push_back(n);
    s.routes.push_back({host("203.0.113.109", kBursty, 20, netlab::Loss::of(burst)), {}});

    // Hop 1 is never probed (the Link Test starts at hop 2). Then a good gateway, an average hop,
    // a below-average one, an extremely poor one and a silent one; the next router answers with a
    // parameter problem, which ends the trace there: five rows, the last one silent.
    netlab::Node wall = router("192.0.2.118", "wall.netlab.test", 1);
    wall.answer = netlab::Answer::parameterProblem();
    s.routes.push_back({host("203.0.113.110", kRoute, 400),
                        {router("192.0.2.111", "first.netlab.test", 1), router(kRouteGateway, "gw.netlab.test", 1),
                         router("198.51.100.113", "avg.netlab.test", 300),
                         router("198.51.100.114", "weak.netlab.test", 400),
                         router("198.51.100.115", "bad.netlab.test", 700), silentRouter("192.0.2.117"), wall}});

    netlab::Node darkWall = router("192.0.2.124", "", 1);
    darkWall.answer = netlab::Answer::parameterProblem();
    s.routes.push_back({host("203.0.113.120", kDark, 400),
                        {router("192.0.2.121", "", 1), silentRouter("192.0.2.122"), silentRouter("192.0.2.123"),
                         darkWall}});

    s.routes.push_back({host("203.0.113.130", kGone, 400), {router("192.0.2.131", "", 1)}});
    s.routes.push_back({host("203.0.113.140", kStall, 360),
                        {router("192.0.2.141", "", 1), router("192.0.2.142", "", 1),
                         router("198.51.100.143", "mute.netlab.test", 1, netlab::Loss::of(afterThePing))}});
    return s;
}

// The system's resolver (the lab's hosts file), but for a name that resolves only once and an
// address whose reverse lookup never answers: its wait ends only when the lookup is called off.
class ScriptedNames final : public NameService {
public:
    NameLookupAnswer lookupName(std::string_view name, AddressFamily family, const CancelSignal* cancel) override
    {
        if (name == onceOnly && m_lookedUp.exchange(true))
            return {};
        return systemNameService().lookupName(name, family, cancel);
    }
    AddressLookupAnswer lookupAddress(const IpAddress& address, const CancelSignal* cancel) override
    {
        if (address.text() != neverAnswers)
            return systemNameService().lookupAddress(address, cancel);
        hanging = true;
        while (cancel != nullptr && !cancel->waitFor(20ms)) {
        }
        hanging = false;
        return {std::nullopt, true};
    }

    // Set before the Link Test starts.
    std::string onceOnly;
    std::string neverAnswers;
    std::atomic<bool> hanging{false};

private:
    std::atomic<bool> m_lookedUp{false};
};

// Waits for a condition with a generous bound; only there to keep a broken engine from hanging.
bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds bound = 30s)
{
    const auto deadline = Clock::now() + bound;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The user's answers for a Link Test the engine runs directly: yes to the extended diagnostics.
class Answers final : public LinkTestAnswers {
public:
    void cannotStart(const LinkTestFailure&, const CancelSignal&) override { ++failures; }
    bool verdict(const LinkTestVerdict& v, const CancelSignal&) override
    {
        const std::lock_guard lock(mutex);
        verdicts.push_back(v);
        return yes.load();
    }
    void results(const LinkTestResults& shown, const CancelSignal&) override
    {
        const std::lock_guard lock(mutex);
        resultsShown = shown;
    }

    std::mutex mutex;
    std::vector<LinkTestVerdict> verdicts;
    std::optional<LinkTestResults> resultsShown;
    std::atomic<int> failures{0};
    std::atomic<bool> yes{true};
};

EngineSeams seamsWith(NameService& names)
{
    EngineSeams seams;
    seams.names = &names;
    return seams;
}

// A window without widgets over the engine, with the user's settings in its Options record.
struct SequenceWindow {
    explicit SequenceWindow(bool advanced, LinkTestDialogs* dialogs = nullptr)
        : window(seamsWith(names), dialogs)
    {
        test::setProbeSettings(window.options, kUserSettings);
        window.options.set(OptionId::Advanced, advanced ? 1 : 0);
    }

    // Stop Test's button or the Link Test command, as the window runs it.
    OperationId pressLinkTest(const std::string& hostBox)
    {
        window.setHostBoxText(hostBox);
        return window.presenter.linkTest();
    }

    ScriptedNames names;  // before the window: its engine resolves through it
    test::CoreWindow window;
};

// After every Link Test: the user's settings as they were, the controls and menu items given
// back, no poll left running.
void expectRestored(test::CoreWindow& window)
{
    EXPECT_EQ(window.options.probeSettings(), kUserSettings) << "the user's settings are never changed";
    for (int command : cmd::kCommandButtons)
        EXPECT_TRUE(window.isButtonEnabled(command)) << command;
    const WindowState::View view = window.view();
    EXPECT_TRUE(view.resultListEnabled);
    EXPECT_TRUE(view.hostBoxEnabled);
    EXPECT_TRUE(view.menuItemEnabled.at(cmd::kAdvanced));
    if (window.options.advanced())
        EXPECT_TRUE(view.menuItemEnabled.at(cmd::kSettings));
    else
        EXPECT_EQ(view.menuItemEnabled.count(cmd::kSettings), 0u) << "simple mode leaves Settings... alone";
    EXPECT_FALSE(window.engine.pollRunning()) << "polling the test started is stopped";
    EXPECT_FALSE(window.engine.traceRunning());
}

class LinkTestSequence : public netlab::LabTest {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        if (IsSkipped())
            return;
        netlab::lab().setScenario(scenario());
    }

    // Runs a Link Test on host in the engine directly; wait limit 0: the real bounds.
    OperationId runEngineTest(SequenceWindow& w, const std::string& hostName, std::chrono::milliseconds waitLimit)
    {
        LinkTestRequest request;
        request.host = hostName;
        request.waitLimit = waitLimit;
        const OperationId op = w.window.engine.linkTest(request, answers);
        EXPECT_NE(op, 0u);
        EXPECT_TRUE(w.window.finish(op, 180s)) << "the Link Test did not end";
        expectRestored(w.window);
        return op;
    }

    Answers answers;
};

// ---- The verdict ---------------------------------------------------------------------------

struct VerdictCase {
    const char* label;
    const char* host;
    bool advanced;
    std::optional<LinkTestDialogs::Box> box;
    const char* verdict;  // a regular expression: the emulated times vary by a millisecond
    const char* cause;    // the line under the verdict in a box that asks; empty: none
};

// Each server rated once, in both modes where it matters; No to the extended diagnostics. The
// cases run at once (each its own window and engine): the slowest takes 45 s of lost echoes.
TEST_F(LinkTestSequence, VerdictBoxAndStatusLinePerRatingAndMode)
{
    const VerdictCase cases[] = {
        {"AverageInSimpleModeGetsOk", kAverage, false, LinkTestDialogs::Box::Ok,
         R"(Link to average\.netlab\.test is average: 30\d ms average, 3\d+ ms worst, 0 % lost, jitter \d+\.\d ms\.  )", ""},
        {"AverageInAdvancedModeGetsNoBox", kAverage, true, std::nullopt,
         R"(Link to average\.netlab\.test is average: 30\d ms average, 3\d+ ms worst, 0 % lost, jitter \d+\.\d ms\.  )", ""},
        {"BelowAverageAsks", kBelow, true, LinkTestDialogs::Box::YesNoInformation,
         R"(Link to below\.netlab\.test is below average: 40\d ms average, 4\d+ ms worst, 0 % lost, jitter \d+\.\d ms\.  )",
         R"(What made it below average: the time \(40\d ms average\)\.)"},
        {"ExtremelyPoorAsks", kPoor, false, LinkTestDialogs::Box::YesNoInformation,
         R"(Link to poor\.netlab\.test is extremely poor: 70\d ms average, 7\d+ ms worst, 0 % lost, jitter \d+\.\d ms\.  )",
         R"(What made it extremely poor: the time \(70\d ms average\)\.)"},
        {"NoReplyAsks", kQuiet, true, LinkTestDialogs::Box::YesNoInformation,
         R"(Link to quiet\.netlab\.test is unreachable \(no reply\): none of 30 echoes answered\.  )", ""},
        // Fast, but every tenth echo lost: poor, and the loss is what made it so.
        {"LossyAsks", kLossy, false, LinkTestDialogs::Box::YesNoInformation,
         R"(Link to lossy\.netlab\.test is poor: 2\d ms average, \d+ ms worst, 10 % lost, jitter \d+\.\d ms\.  )",
         R"(What made it poor: the loss \(10 % lost\)\.)"},
    };
    std::vector<std::unique_ptr<SequenceWindow>> windows;
    std::vector<OperationId> ops;
    for (const VerdictCase& c : cases) {
        windows.push_back(std::make_unique<SequenceWindow>(c.advanced));
        windows.back()->window.dialogs.answer = false;
        ops.push_back(windows.back()->pressLinkTest(c.host));
        EXPECT_NE(ops.back(), 0u) << c.label;
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const VerdictCase& c = cases[i];
        SCOPED_TRACE(c.label);
        test::CoreWindow& window = windows[i]->window;
        ASSERT_TRUE(window.finish(ops[i], 120s)) << "the Link Test did not end";
        expectRestored(window);
        const std::string status = window.statusText();
        EXPECT_TRUE(std::regex_match(status, std::regex(c.verdict))) << status;
        const std::vector<test::ScriptedDialogs::BoxShown>& boxes = window.dialogs.boxes;
        ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(boxes[0].caption, "Link Test Results");
            EXPECT_EQ(boxes[0].kind, *c.box);
            const std::string& text = boxes[0].text;
            // The box says what the status line says, then (when it asks) the figure that made
            // the grade poor, an empty line and the question.
            const bool asks = *c.box == LinkTestDialogs::Box::YesNoInformation;
            const std::string cause = *c.cause ? std::string(c.cause) + "\n" : std::string();
            const std::string question = asks ? "\nThere are many reasons[\\s\\S]*" : "";
            EXPECT_TRUE(std::regex_match(text, std::regex(std::string(c.verdict) + "\n" + cause + question))) << text;
            EXPECT_EQ(text.rfind(status + "\n", 0), 0u) << text;
        }
        EXPECT_FALSE(window.dialogs.results.has_value());
        // The basic test's row stays, named by the Link Test's reverse lookup (the user's
        // settings have them off) and polled 30 times.
        ASSERT_EQ(window.rowCount(), 1);
        EXPECT_EQ(window.cell(0, column::kHostName), std::string(c.host) + " ");
        EXPECT_EQ(window.results().row(0)->counts.sent, 30u);
    }
}

// The longer basic test: ten echoes a second for 30 s, and the verdict says in how many of its
// seconds the link was bad: the loss burst's three echoes hold polling for 4.5 s, five seconds
// give or take the ones it straddles.
TEST_F(LinkTestSequence, LongerTestCountsTheBadSeconds)
{
    SequenceWindow w(false);
    answers.yes = false;
    LinkTestRequest request;
    request.host = kBursty;
    request.duration = 30s;
    const auto start = Clock::now();
    const OperationId op = w.window.engine.linkTest(request, answers);
    ASSERT_NE(op, 0u);
    ASSERT_TRUE(w.window.finish(op, 120s)) << "the Link Test did not end";
    const auto took = Clock::now() - start;
    expectRestored(w.window);

    EXPECT_GE(took, 30s) << "it runs for its 30 s";
    EXPECT_LT(took, 40s);
    // Ten a second but for the 4.5 s the lost echoes held it.
    const uint32_t sent = w.window.results().row(0)->counts.sent;
    EXPECT_GE(sent, 240u);
    EXPECT_LE(sent, 270u);
    EXPECT_LE(netlab::lab().requestsAt("203.0.113.109"), 1 + sent + 1) << "the Ping, the polled echoes, one at the end";
    ASSERT_EQ(answers.verdicts.size(), 1u);
    const LinkTestVerdict& v = answers.verdicts[0];
    EXPECT_EQ(v.ratingName, "good") << "3 lost of about 260: over 1 %";
    ASSERT_TRUE(v.figures.seconds.has_value());
    EXPECT_EQ(*v.figures.seconds, 30u);
    EXPECT_GE(v.figures.badSeconds, 4u);
    EXPECT_LE(v.figures.badSeconds, 6u);
    const std::regex verdict(R"(Link to bursty\.netlab\.test is good: 2\d ms average, \d+ ms worst, 1 % lost, )"
                             R"(jitter \d+\.\d ms, bad in [456] of 30 seconds \(\d+ %\)\.  )");
    EXPECT_TRUE(std::regex_match(w.window.statusText(), verdict)) << w.window.statusText();
}

// The window's Link Test runs as long as the Options record says: 30 s are 300 echoes on the
// progress bar. Stop Test ends it at once.
TEST_F(LinkTestSequence, TheWindowsTestRunsAsLongAsTheOptionsSay)
{
    SequenceWindow w(false);
    w.window.options.setLinkTestSeconds(30);
    const OperationId op = w.pressLinkTest(kFast);
    ASSERT_NE(op, 0u);
    EXPECT_TRUE(waitUntil([&] { return w.window.results().size() == 1 && w.window.view().progressMaximum == 300; }, 10s))
        << w.window.view().progressMaximum;
    w.pressLinkTest(kFast);  // Stop Test
    ASSERT_TRUE(w.window.finish(op, 10s));
    expectRestored(w.window);
    EXPECT_EQ(w.window.statusText(), "Link Test stopped");
}

// ---- The extended diagnostics ---------------------------------------------------------------

// Yes to the extended diagnostics over a route of every kind of hop: the hop poll waits for the
// last hop it probes (not for the silent one after it), the report counts the hops from the
// first one traced, the diagnosis covers the whole route, and the list keeps the hosts rated
// below average or worse (3 to 6) in route order.
TEST_F(LinkTestSequence, ExtendedDiagnosticsWaitOnTheLastProbedRowAndKeepTheWeakHosts)
{
    SequenceWindow w(false);
    runEngineTest(w, kRoute, 0ms);
    test::CoreWindow& window = w.window;

    ASSERT_EQ(answers.verdicts.size(), 1u);
    EXPECT_EQ(answers.verdicts[0].rating, 3);
    EXPECT_TRUE(answers.verdicts[0].poor);
    ASSERT_TRUE(answers.resultsShown.has_value()) << window.statusText();
    const LinkTestResults& results = *answers.resultsShown;
    EXPECT_EQ(results.host, kRoute);
    const ReportParts parts = parseReport(results.report);
    EXPECT_EQ(parts.hopFigure, 2 + 5) << "the first hop traced and the five hops found";
    EXPECT_NE(results.report.find("rating of below average,"), std::string::npos);
    EXPECT_NE(results.report.find("to * Unknown Host * (0.0.0.0):\r\n"), std::string::npos)
        << "the route ends at its last row";
    EXPECT_NE(results.report.find("\r\nFinding: "), std::string::npos);
    EXPECT_EQ(results.diagnosis.hops.size(), 5u) << "the diagnosis is of the whole route, before the weeding";

    // Average (2), silent (7) and good hops go; below average (3) and extremely poor (6) stay.
    std::vector<std::string> kept;
    for (const ResultRow& row : results.weakHosts)
        kept.push_back(cellText(row, column::kHostName));
    EXPECT_EQ(kept, (std::vector<std::string>{"weak.netlab.test ", "bad.netlab.test "}));
    std::vector<int> ratings;
    for (const ResultRow& row : results.weakHosts)
        ratings.push_back(row.icon);
    EXPECT_EQ(ratings, (std::vector<int>{3, 6}));
    EXPECT_EQ(window.rowCount(), 2) << "the list holds the weak hosts too";

    // Every hop that answers was polled 15 times, the silent one never, hop 1 never probed.
    // The trace may try a slow hop again before its first answer (a later hop answered long
    // before): up to its three attempts, then the 15 rounds.
    EXPECT_GE(netlab::lab().requestsAt("198.51.100.115"), 1u + 15u) << "traced, polled 15 times";
    EXPECT_LE(netlab::lab().requestsAt("198.51.100.115"), 3u + 15u) << "traced, polled 15 times";
    EXPECT_EQ(netlab::lab().requestsAt("192.0.2.117"), 3u) << "the silent hop: traced, never polled";
    EXPECT_EQ(netlab::lab().requestsAt("192.0.2.111"), 0u) << "the Link Test's trace starts at hop 2";
    EXPECT_EQ(window.view().progressMaximum, 5 + 15);
    EXPECT_EQ(window.statusText().rfind("Link to route.netlab.test is below average: 40", 0), 0u)
        << "the verdict, not the halted poll, is the last word: " << window.statusText();
}

TEST_F(LinkTestSequence, RouteOfSilentHopsIsNotPolled)
{
    SequenceWindow w(false);
    runEngineTest(w, kDark, 0ms);
    ASSERT_TRUE(answers.resultsShown.has_value()) << w.window.statusText();
    EXPECT_EQ(parseReport(answers.resultsShown->report).hopFigure, 2 + 2);
    EXPECT_TRUE(answers.resultsShown->weakHosts.empty());
    EXPECT_EQ(netlab::lab().requestsAt("192.0.2.122"), 3u) << "traced, never polled";
    EXPECT_EQ(netlab::lab().requestsAt("192.0.2.123"), 3u) << "traced, never polled";
}

// The trace finds nothing (the name no longer resolves): the test ends with the trace's outcome.
TEST_F(LinkTestSequence, TraceWithoutRowsEndsTheTestWithItsOutcome)
{
    SequenceWindow w(false);
    w.names.onceOnly = kGone;
    runEngineTest(w, kGone, 0ms);
    EXPECT_EQ(answers.verdicts.size(), 1u);
    EXPECT_FALSE(answers.resultsShown.has_value());
    EXPECT_EQ(w.window.rowCount(), 0);
    EXPECT_EQ(w.window.statusText(), "DNS lookup failed");
}

// ---- Bounded waits ---------------------------------------------------------------------------

// The waits run out: the basic poll of an average server past 400 ms; the trace, whose reverse
// lookup of hop 2 never answers; the hop poll, whose 15 rounds wait out a mute hop (13.5 s). The
// 16 s and 12.2 s limits let the basic polls of the below-average servers (30 echoes of 400 and
// 360 ms) end in time.
struct BoundCase {
    const char* label;
    const char* host;
    std::chrono::milliseconds limit;
    bool hangingReverseLookup;
    const char* status;
};

class BoundedWait : public LinkTestSequence, public testing::WithParamInterface<BoundCase> {};

TEST_P(BoundedWait, EndsWithItsReason)
{
    SequenceWindow w(false);
    if (GetParam().hangingReverseLookup)
        w.names.neverAnswers = kRouteGateway;
    runEngineTest(w, GetParam().host, GetParam().limit);
    EXPECT_EQ(w.window.statusText(), GetParam().status);
    EXPECT_FALSE(answers.resultsShown.has_value());
    EXPECT_FALSE(w.names.hanging.load()) << "the hanging lookup was called off";
}

INSTANTIATE_TEST_SUITE_P(
    Waits, BoundedWait,
    testing::Values(BoundCase{"BasicPoll", kAverage, 400ms, false, "Link Test stopped: polling did not end in time."},
                    BoundCase{"Trace", kRoute, 16s, true, "Link Test stopped: the traceroute did not end in time."},
                    BoundCase{"HopPoll", kStall, 12200ms, false, "Link Test stopped: polling did not end in time."}),
    [](const testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.label); });

// ---- Stop Test, the program closing, dialogs that throw -----------------------------------

// The program closes while the basic poll waits: the test ends at once and says nothing more.
TEST_F(LinkTestSequence, ShutdownEndsAWaitAtOnce)
{
    SequenceWindow w(true);
    const OperationId op = w.pressLinkTest(kAverage);
    ASSERT_NE(op, 0u);
    LinkTestRequest request;
    request.host = kFast;
    EXPECT_EQ(w.window.engine.linkTest(request, answers), 0u) << "one Link Test at a time";
    ASSERT_TRUE(waitUntil([&] { return netlab::lab().requestsAt("203.0.113.102") >= 3; }));
    const auto start = Clock::now();
    w.window.engine.shutdown();
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_FALSE(w.window.engine.linkTestRunning());
    EXPECT_FALSE(w.window.engine.pollRunning());
    EXPECT_EQ(w.window.options.probeSettings(), kUserSettings);
    const std::vector<std::string> said = w.window.statusHistory();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(w.window.statusHistory(), said) << "nothing is said after the shutdown";
    for (const std::string& s : said)
        EXPECT_NE(s, "Link Test stopped") << "closing is no stop";
}

// Stop Test at each long wait: the wait ends at once, everything comes back and the StatusLine
// says so.
struct StopCase {
    const char* label;
    bool hangingReverseLookup;  // the trace never ends
    int rowsBeforeStop;         // 1: the basic poll; more: the hops' poll
    bool pollingBeforeStop;
    const char* firstRow;       // its Host Name cell meanwhile
};

class StopTest : public LinkTestSequence, public testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, EndsAtOnceAndGivesEverythingBack)
{
    SequenceWindow w(true);
    test::CoreWindow& window = w.window;
    if (GetParam().hangingReverseLookup)
        w.names.neverAnswers = kRouteGateway;
    const OperationId op = w.pressLinkTest(kRoute);
    ASSERT_NE(op, 0u);
    const auto reached = [&] {
        if (GetParam().hangingReverseLookup)
            return w.names.hanging.load() && window.engine.traceRunning();
        return window.engine.pollRunning() == GetParam().pollingBeforeStop &&
               window.rowCount() >= GetParam().rowsBeforeStop && window.results().row(0) &&
               window.results().row(0)->counts.sent >= 1;
    };
    ASSERT_TRUE(waitUntil(reached, 60s)) << window.statusText();

    // Meanwhile the test's own button offers Stop Test; the other commands are off.
    WindowState::View view = window.view();
    EXPECT_EQ(view.buttonImage.at(cmd::kLinkTest), image::kStopTest);
    EXPECT_TRUE(window.isButtonEnabled(cmd::kLinkTest));
    for (int command : {cmd::kPing, cmd::kTraceroute, cmd::kPoll, cmd::kDnsLookup, cmd::kWhois})
        EXPECT_FALSE(window.isButtonEnabled(command)) << command;
    // The user's settings stay as they are; the echoes have the Link Test's own: the rows are
    // named by reverse lookups, and the trace starts at hop 2.
    EXPECT_EQ(window.options.probeSettings(), kUserSettings);
    EXPECT_EQ(window.cell(0, column::kHostName), GetParam().firstRow);
    EXPECT_EQ(netlab::lab().requestsAt("192.0.2.111"), 0u);

    const auto start = Clock::now();
    EXPECT_EQ(window.presenter.linkTest(), op) << "the button stops the running test";
    ASSERT_TRUE(window.finish(op, 10s));
    EXPECT_LT(Clock::now() - start, 1s);
    expectRestored(window);
    view = window.view();
    EXPECT_EQ(view.buttonImage.at(cmd::kLinkTest), image::kLinkTest);
    EXPECT_NE(window.state.buttonImage(cmd::kTraceroute), image::kAbortTrace);
    EXPECT_EQ(window.statusText(), "Link Test stopped");
    EXPECT_FALSE(window.dialogs.results.has_value());
    EXPECT_FALSE(window.engine.running(op)) << "nothing left to stop";
}

INSTANTIATE_TEST_SUITE_P(Waits, StopTest,
                         testing::Values(StopCase{"BasicPoll", false, 1, true, "route.netlab.test "},
                                         StopCase{"Trace", true, 0, false, ""},  // hop 2 is not named yet
                                         StopCase{"HopPoll", false, 2, true, "gw.netlab.test "}),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.label); });

// The window's dialogs throw: the test still ends, gives everything back and says so.
TEST_F(LinkTestSequence, DialogsThatThrowStillGetEverythingBack)
{
    class ThrowingDialogs final : public test::ScriptedDialogs {
    public:
        bool messageBox(const std::string&, const std::string&, Box, const CancelSignal&) override
        {
            throw std::runtime_error("the window went wrong");
        }
    } dialogs;
    SequenceWindow w(false, &dialogs);  // simple mode: a good verdict gets its box
    const OperationId op = w.pressLinkTest(kFast);
    ASSERT_TRUE(w.window.finish(op, 60s));
    expectRestored(w.window);
    EXPECT_EQ(w.window.statusText(), "Link Test stopped after an internal error.");
}

}  // namespace
}  // namespace tarvelin
