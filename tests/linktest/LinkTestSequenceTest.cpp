// The Link Test's sequence over a scripted window: the rows that Ping and Traceroute would leave,
// the packet counts that polling would write, a trace that ends or never does. No probe is sent;
// this covers the paths the emulated route cannot reach quickly: bounded waits running out, a
// route that ends on silent hops, the close of the program, a window that throws.
#include "shared/CommandIds.h"
#include "shared/Options.h"
#include "diagnosis/DiagnosticReport.h"
#include "linktest/LinkTest.h"
#include "poll/PollState.h"
#include "support/FakeWindowPort.h"
#include "UserProbeSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;

using test::kUserSettings;
using test::probeSettings;

test::FakeRow row(const std::string& name, const std::string& address, const std::string& packets, int icon)
{
    return {{name, address, "", "", "", "", packets, ""}, icon, 0};
}

// Stands in for the main window: Ping and Traceroute find an empty HostBox and so probe nothing,
// and the list takes the rows the script gives for each clearing instead (the host box is read
// right after the list is emptied).
class ScriptedWindow final : public test::FakeWindowPort {
public:
    std::string hostBoxText() override
    {
        std::vector<ResultRow> next;
        {
            std::lock_guard l(m_script);
            if (clearings < scripts.size())
                for (const test::FakeRow& r : scripts[clearings])
                    next.push_back(test::rowFromCells(r.cells, r.icon, r.value));
            ++clearings;
            if (countsStall.load() || clearings >= stallFromClearing)
                for (ResultRow& r : next)
                    r.counts = {};
        }
        results().assign(std::move(next));
        return {};
    }
    bool traceRunning() override { return traceNeverEnds.load(); }
    ResultsTable& results() override
    {
        if (throwOnRead.load())
            throw std::runtime_error("the window went wrong");
        return FakeWindowPort::results();
    }

    std::mutex m_script;
    std::vector<std::vector<test::FakeRow>> scripts;  // rows after the 1st, 2nd, ... clearing
    size_t clearings = 0;
    size_t stallFromClearing = SIZE_MAX;  // counts stop moving from this clearing on
    std::atomic<bool> traceNeverEnds{false};
    std::atomic<bool> countsStall{false};
    std::atomic<bool> throwOnRead{false};
};

class ScriptedDialogs final : public LinkTestDialogs {
public:
    bool messageBox(const std::string& caption, const std::string& text, Box kind) override
    {
        std::lock_guard lock(mutex);
        boxes.push_back({caption, text, kind});
        return answer;
    }
    void showResults(const std::string& report, const Diagnosis& diagnosis) override
    {
        std::lock_guard lock(mutex);
        results = report;
        resultsDiagnosis = diagnosis;
        maxHopsDuringResults = options().maxHops();
        rowsDuringResults = window->rows();
    }
    struct Box_ {
        std::string caption;
        std::string text;
        Box kind;
    };
    std::mutex mutex;
    std::vector<Box_> boxes;
    std::optional<std::string> results;
    std::optional<Diagnosis> resultsDiagnosis;
    uint16_t maxHopsDuringResults = 0;
    std::vector<test::FakeRow> rowsDuringResults;
    bool answer = true;
    ScriptedWindow* window = nullptr;
};

class LinkTestSequence : public testing::Test {
protected:
    void SetUp() override
    {
        options().resetToDefaults();
        test::setProbeSettings(kUserSettings);
        options().set(OptionId::Advanced, 1);
        pollState().Mode.store(PollState::kIdle);
        dialogs.window = &window;
        setLinkTestWaitLimitForTests(400ms);
    }
    void TearDown() override
    {
        endLinkTest();
        setLinkTestWaitLimitForTests(0ms);
        options().resetToDefaults();
        pollState().Mode.store(PollState::kIdle);
    }

    void run()
    {
        ASSERT_TRUE(startLinkTest(window, dialogs));
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (linkTestRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        ASSERT_FALSE(linkTestRunning()) << "the Link Test did not end";
        expectRestored();
    }

    void expectRestored()
    {
        EXPECT_EQ(probeSettings(), kUserSettings);
        EXPECT_FALSE(options().probeSettingsLent());
        for (int command : cmd::kCommandButtons)
            EXPECT_TRUE(window.isButtonEnabled(command)) << command;
        EXPECT_TRUE(window.view().resultListEnabled);
        const WindowState::View view = window.view();
        EXPECT_TRUE(view.hostBoxEnabled);
        EXPECT_TRUE(view.menuItemEnabled.at(cmd::kAdvanced));
        if (options().advanced())
            EXPECT_TRUE(view.menuItemEnabled.at(cmd::kSettings));
        else
            EXPECT_EQ(view.menuItemEnabled.count(cmd::kSettings), 0u) << "simple mode leaves Settings... alone";
        EXPECT_FALSE(pollState().running()) << "polling the test started is stopped";
    }

    // The basic test's row of a host rated `icon`, polled 30 times.
    void basicRow(int icon) { window.scripts.push_back({row("game.example ", "127.0.0.1 ", "30 / 30", icon)}); }

    ScriptedWindow window;
    ScriptedDialogs dialogs;
};

struct VerdictCase {
    const char* label;
    int icon;
    bool advanced;
    std::optional<LinkTestDialogs::Box> box;
    const char* verdict;
};

class VerdictTest : public LinkTestSequence, public testing::WithParamInterface<VerdictCase> {};

TEST_P(VerdictTest, BoxAndStatusLine)
{
    options().set(OptionId::Advanced, GetParam().advanced ? 1 : 0);
    basicRow(GetParam().icon);
    dialogs.answer = false;
    run();
    EXPECT_EQ(window.statusText(), GetParam().verdict);
    ASSERT_EQ(dialogs.boxes.size(), GetParam().box ? 1u : 0u);
    if (GetParam().box) {
        EXPECT_EQ(dialogs.boxes[0].caption, "Link Test Results");
        EXPECT_EQ(dialogs.boxes[0].kind, *GetParam().box);
        const std::string text = dialogs.boxes[0].text;
        EXPECT_EQ(text.rfind(std::string(GetParam().verdict) + "\n", 0), 0u) << text;
        const bool asks = *GetParam().box == LinkTestDialogs::Box::YesNoInformation;
        EXPECT_EQ(text.find("\n\nThere are many reasons") != std::string::npos, asks) << text;
        if (!asks) {
            EXPECT_EQ(text, std::string(GetParam().verdict) + "\n");
        }
    }
    EXPECT_EQ(window.rows().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Ratings, VerdictTest,
    testing::Values(
        VerdictCase{"AverageInSimpleModeGetsOk", 2, false, LinkTestDialogs::Box::Ok, "Link to game.example is average.  "},
        VerdictCase{"AverageInAdvancedModeGetsNoBox", 2, true, std::nullopt, "Link to game.example is average.  "},
        VerdictCase{"BelowAverageAsks", 3, true, LinkTestDialogs::Box::YesNoInformation,
                    "Link to game.example is below average.  "},
        VerdictCase{"ExtremelyPoorAsks", 6, false, LinkTestDialogs::Box::YesNoInformation,
                    "Link to game.example is extremely poor.  "},
        VerdictCase{"NoReplyAsks", 7, true, LinkTestDialogs::Box::YesNoInformation,
                    "Link to game.example is unreachable (no reply).  "}),
    [](const testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.label); });

TEST_F(LinkTestSequence, ExtendedDiagnosticsWaitOnTheLastProbedRowAndKeepTheWeakHosts)
{
    basicRow(3);
    // The trace: a good hop, a weak one, the server, and a silent hop at the end whose counts
    // never move (the engine passes over it).
    window.scripts.push_back({row("gw.example ", "192.0.2.1 ", "15 / 15", 0),
                              row("core.example ", "198.51.100.7 ", "15 / 15", 4),
                              row("game.example ", "203.0.113.10 ", "14 / 15", 5),
                              row("* Unknown Host * ", "0.0.0.0 ", "", 7)});
    setLinkTestWaitLimitForTests(10s);  // anything that waited on the silent row would fail
    const auto start = std::chrono::steady_clock::now();
    run();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    ASSERT_TRUE(dialogs.results.has_value()) << window.statusText();
    const ReportParts parts = parseReport(*dialogs.results);
    EXPECT_EQ(parts.hopFigure, 2 + 4);
    EXPECT_NE(dialogs.results->find("rating of below average,"), std::string::npos);
    EXPECT_NE(dialogs.results->find("to * Unknown Host * (0.0.0.0):\r\n"), std::string::npos);
    EXPECT_EQ(dialogs.maxHopsDuringResults, 4) << "MaxHops holds the hop count meanwhile";
    ASSERT_TRUE(dialogs.resultsDiagnosis.has_value());
    EXPECT_EQ(dialogs.resultsDiagnosis->hops.size(), 4u) << "the diagnosis is of the whole route, before the weeding";
    EXPECT_NE(dialogs.results->find("\r\nFinding: "), std::string::npos);
    ASSERT_EQ(dialogs.rowsDuringResults.size(), 2u);
    EXPECT_EQ(dialogs.rowsDuringResults[0].cells[0], "core.example ");
    EXPECT_EQ(dialogs.rowsDuringResults[1].cells[0], "game.example ");
    EXPECT_EQ(window.view().progressMaximum, 4 + 15);
    EXPECT_EQ(window.statusText(), "Link to game.example is below average.  ")
        << "the verdict, not the halted poll, is the last word";
}

// One hop of the route rated as the case says, between a good gateway and a poor server: the
// results list keeps it only when it is weak (3 to 6).
struct FilterCase {
    const char* label;
    int rating;
    bool kept;
};

class ResultsFilterTest : public LinkTestSequence, public testing::WithParamInterface<FilterCase> {};

TEST_P(ResultsFilterTest, ListKeepsTheWeakHostsInRouteOrder)
{
    basicRow(4);
    window.scripts.push_back({row("gw.example ", "192.0.2.1 ", "15 / 15", 0),
                              row("hop.example ", "198.51.100.7 ", "15 / 15", GetParam().rating),
                              row("game.example ", "203.0.113.10 ", "15 / 15", 4)});
    run();
    ASSERT_TRUE(dialogs.results.has_value()) << window.statusText();
    std::vector<std::string> kept;
    for (const test::FakeRow& r : dialogs.rowsDuringResults)
        kept.push_back(r.cells[0]);
    if (GetParam().kept)
        EXPECT_EQ(kept, (std::vector<std::string>{"hop.example ", "game.example "}));
    else
        EXPECT_EQ(kept, (std::vector<std::string>{"game.example "}));
}

INSTANTIATE_TEST_SUITE_P(Ratings, ResultsFilterTest,
                         testing::Values(FilterCase{"AverageGoes", 2, false}, FilterCase{"BelowAverageStays", 3, true},
                                         FilterCase{"ExtremelyPoorStays", 6, true}, FilterCase{"NoReplyGoes", 7, false}),
                         [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.label); });

TEST_F(LinkTestSequence, RouteOfSilentHopsIsNotPolled)
{
    basicRow(4);
    window.scripts.push_back({row("* Unknown Host * ", "0.0.0.0 ", "", 7), row("* Unknown Host * ", "0.0.0.0 ", "", 7)});
    window.countsStall = false;
    run();
    ASSERT_TRUE(dialogs.results.has_value()) << window.statusText();
    EXPECT_EQ(parseReport(*dialogs.results).hopFigure, 4);
    EXPECT_TRUE(dialogs.rowsDuringResults.empty());
}

TEST_F(LinkTestSequence, TraceWithoutRowsEndsTheTestWithItsOutcome)
{
    basicRow(5);
    // The second clearing (the trace) leaves nothing: a trace that failed to start, or a host
    // that no longer resolves.
    run();
    EXPECT_FALSE(dialogs.results.has_value());
    EXPECT_EQ(window.rows().size(), 0u);
}

TEST_F(LinkTestSequence, BasicPollThatNeverCountsEndsBounded)
{
    basicRow(0);
    window.countsStall = true;
    run();
    EXPECT_EQ(window.statusText(), "Link Test stopped: polling did not end in time.");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(LinkTestSequence, TraceThatNeverEndsEndsBounded)
{
    basicRow(4);
    window.scripts.push_back({row("gw.example ", "192.0.2.1 ", "15 / 15", 0)});
    window.traceNeverEnds = true;
    run();
    EXPECT_EQ(window.statusText(), "Link Test stopped: the traceroute did not end in time.");
    EXPECT_FALSE(dialogs.results.has_value());
}

TEST_F(LinkTestSequence, HopPollThatNeverCountsEndsBounded)
{
    basicRow(4);
    window.scripts.push_back({row("gw.example ", "192.0.2.1 ", "15 / 15", 0)});
    window.stallFromClearing = 2;  // the trace's rows never count
    run();
    EXPECT_EQ(window.statusText(), "Link Test stopped: polling did not end in time.");
    EXPECT_FALSE(dialogs.results.has_value());
}

TEST_F(LinkTestSequence, EndLinkTestEndsAWaitAtOnce)
{
    setLinkTestWaitLimitForTests(0ms);  // the real bound: 30 echoes of 1.5 s and more
    basicRow(0);
    window.countsStall = true;
    ASSERT_TRUE(startLinkTest(window, dialogs));
    EXPECT_FALSE(startLinkTest(window, dialogs)) << "one Link Test at a time";
    std::this_thread::sleep_for(100ms);
    const auto start = std::chrono::steady_clock::now();
    endLinkTest();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_FALSE(linkTestRunning());
    EXPECT_TRUE(linkTestCancelRequested());
    EXPECT_EQ(probeSettings(), kUserSettings);
}

// Stop Test at each long wait of the test: the wait ends at once, everything comes back and the
// StatusLine says so.
struct StopCase {
    const char* label;
    bool traceNeverEnds;
    size_t stallFromClearing;  // counts stop moving from this clearing on
    size_t clearingsBeforeStop;  // 1: the basic test's poll, 2: the trace or the hops' poll
    bool pollingBeforeStop;
};

class StopTest : public LinkTestSequence, public testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, EndsAtOnceAndGivesEverythingBack)
{
    setLinkTestWaitLimitForTests(0ms);  // the real bounds, far beyond the test's patience
    basicRow(4);
    window.scripts.push_back({row("gw.example ", "192.0.2.1 ", "15 / 15", 0)});
    window.traceNeverEnds = GetParam().traceNeverEnds;
    window.stallFromClearing = GetParam().stallFromClearing;
    ASSERT_TRUE(startLinkTest(window, dialogs));
    const auto reached = [&] {
        std::lock_guard l(window.m_script);
        return window.clearings >= GetParam().clearingsBeforeStop && pollState().running() == GetParam().pollingBeforeStop;
    };
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!reached() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(reached());

    // Meanwhile the test's own button offers Stop Test; the other commands are off.
    WindowState::View view = window.view();
    EXPECT_EQ(view.buttonImage.at(cmd::kLinkTest), image::kStopTest);
    EXPECT_TRUE(window.isButtonEnabled(cmd::kLinkTest));
    for (int command : {cmd::kPing, cmd::kTraceroute, cmd::kPoll, cmd::kDnsLookup, cmd::kWhois})
        EXPECT_FALSE(window.isButtonEnabled(command)) << command;
    EXPECT_NE(probeSettings(), kUserSettings) << "the test's own settings are lent";

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(stopLinkTest());
    while (linkTestRunning() && std::chrono::steady_clock::now() < start + 10s)
        std::this_thread::sleep_for(5ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    ASSERT_FALSE(linkTestRunning());
    expectRestored();
    view = window.view();
    EXPECT_EQ(view.buttonImage.at(cmd::kLinkTest), image::kLinkTest);
    EXPECT_EQ(window.statusText(), "Link Test stopped");
    EXPECT_FALSE(dialogs.results.has_value());
    EXPECT_FALSE(stopLinkTest()) << "nothing left to stop";
}

INSTANTIATE_TEST_SUITE_P(
    Waits, StopTest,
    testing::Values(StopCase{"BasicPoll", false, 1, 1, true}, StopCase{"Trace", true, SIZE_MAX, 2, false},
                    StopCase{"HopPoll", false, 2, 2, true}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.label); });

TEST_F(LinkTestSequence, AWindowThatThrowsStillGetsEverythingBack)
{
    basicRow(0);
    window.throwOnRead = true;
    run();
    EXPECT_EQ(window.statusText(), "Link Test stopped after an internal error.");
}

}  // namespace
}  // namespace tarvelin
