// Stress of the traceroute in the real main window: many start and abort cycles through the
// Traceroute command with the abort landing at different moments, and the Poll command toggled
// over and over while a trace keeps adding rows.
#include "StressWindow.h"

#include "shared/StringTable.h"
#include "results/PollStatistics.h"

#include <QCoreApplication>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tarvelin::test {
namespace {

using namespace std::chrono_literals;

// Start and abort cycles of the first test.
constexpr int kTraceCycles = 200;
// Poll commands of the second test (an even count leaves polling stopped).
constexpr int kPollToggles = 1000;
// Every this many toggles, polling that has just been started runs a little while.
constexpr int kTogglesBetweenPollRuns = 50;
constexpr auto kPollRun = 20ms;

enum class Moment { AtOnce, MidRoute, AfterTheEnd };
struct AbortMoment {
    Moment moment;
    const char* name;
    const char* key;  // of its figure
};
// The cycles take these moments in turn.
constexpr AbortMoment kAbortMoments[] = {
    {Moment::AtOnce, "at once", "at_once"},
    {Moment::MidRoute, "mid-route", "mid_route"},
    {Moment::AfterTheEnd, "after the end", "after_the_end"},
};

class TraceStress : public StressWindowTest {
protected:
    // The texts a trace leaves on the StatusLine when its completion has been handled.
    static std::string aborted() { return std::string(statusMessage(11022)); }
    static std::string successful() { return std::string(text::kTraceSuccessful); }

    // Rows of one trace of the short route, in hop order, with nothing from another trace;
    // the state every completion leaves. Appends what is wrong to faults.
    void checkShortRouteTrace(const std::string& cycle, std::vector<std::string>& faults)
    {
        window->refreshNow();  // the widgets as the next frame shows them
        const int rows = window->rowCount();
        if (rows > kShortRouteRows)
            faults.push_back(cycle + ": " + std::to_string(rows) + " rows");
        for (int row = 0; row < rows && row < kShortRouteRows; ++row) {
            const std::string hop = trimmed(window->cell(row, column::kHop));
            const std::string address = trimmed(window->cell(row, column::kAddress));
            const std::string expected =
                row < kShortRouteRows - 1 ? kShortRouteHops[row].address : std::string(kShortRoute);
            if (hop != std::to_string(row + 1) || address != expected)
                faults.push_back(cycle + ": row " + std::to_string(row) + " is hop " + hop + " at " + address);
        }
        const std::string status = window->statusText();
        const bool valid = rows < kShortRouteRows ? status == aborted() : status == aborted() || status == successful();
        if (!valid)
            faults.push_back(cycle + ": status \"" + status + "\" after " + std::to_string(rows) + " rows");
        if (window->buttonImage(cmd::kTraceroute) != image::kTraceRoute)
            faults.push_back(cycle + ": the Traceroute button still shows the abort picture");
        for (int button : cmd::kCommandButtons)
            if (!window->state().isButtonEnabled(button))
                faults.push_back(cycle + ": button " + std::to_string(button) + " stays disabled");
    }
};

TEST_F(TraceStress, StartAndAbortCyclesLeaveOneConsistentTrace)
{
    openWindow(true);
    rememberHost(kShortRoute);
    const int threadsWithWindow = ownThreads();

    int landed[std::size(kAbortMoments)] = {};
    int abortedRunning = 0;     // the abort found the worker still running or its end unhandled
    int endedBeforeAbort = 0;   // the completion was handled before the abort came
    int workerDoneFirst = 0;    // the abort came after the worker's end, before its completion
    std::vector<std::string> faults;
    for (int cycle = 0; cycle < kTraceCycles && faults.size() < 10; ++cycle) {
        const AbortMoment& m = kAbortMoments[size_t(cycle) % std::size(kAbortMoments)];
        const int variant = cycle / int(std::size(kAbortMoments));
        const std::string name = "cycle " + std::to_string(cycle) + " (" + m.name + ")";
        WatchedStep step(watchdog, "trace " + name);

        // A marker the new trace replaces: on a slow machine the short route can be traced to
        // its end while the start is being awaited.
        window->state().setStatusText("cycle " + std::to_string(cycle));
        command(cmd::kTraceroute);
        if (!traceRunning() && window->statusText() != successful()) {
            faults.push_back(name + ": no trace started; status \"" + window->statusText() + "\"");
            continue;
        }
        switch (m.moment) {
        case Moment::AtOnce:
            break;
        case Moment::MidRoute: {
            // After 1 to 6 rows; every other time the next hop is left waiting for the window.
            const int rows = 1 + variant % (kShortRouteRows - 1);
            pumpUntil([&] { return window->rowCount() >= rows || !traceRunning(); }, 30s, Pump::OnePass);
            if (variant % 2 == 1)
                std::this_thread::sleep_for(15ms);
            break;
        }
        case Moment::AfterTheEnd:
            // Every row is in; the worker posts its completion while the window is busy.
            pumpUntil([&] { return window->rowCount() >= kShortRouteRows || !traceRunning(); }, 30s,
                      Pump::OnePass);
            std::this_thread::sleep_for(20ms);
            break;
        }
        const bool abortGiven = traceRunning();
        if (abortGiven) {
            command(cmd::kTraceroute);  // the abort; the trace stays current until its completion
            ++abortedRunning;
        } else {
            ++endedBeforeAbort;  // the command would start the next trace: not given
        }
        if (!pumpUntil([&] { return !traceRunning(); })) {
            faults.push_back(name + ": the trace never ended");
            break;
        }
        ++landed[size_t(cycle) % std::size(kAbortMoments)];
        if (abortGiven && window->statusText() == successful())
            ++workerDoneFirst;
        checkShortRouteTrace(name, faults);
    }
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;

    // Nothing of an aborted trace arrives late; no worker is left.
    const int rows = window->rowCount();
    pumpUntil([] { return false; }, 200ms);
    EXPECT_EQ(window->rowCount(), rows);
    EXPECT_TRUE(ownThreadsBackTo(threadsWithWindow)) << ownThreads() << " threads of our own, "
                                                     << threadsWithWindow << " expected";
    const std::string status = window->statusText();
    EXPECT_TRUE(status == aborted() || status == successful()) << status;

    // The window still serves other threads, and a trace afterwards runs to its end.
    std::atomic<bool> answered{false};
    std::thread asker([&] {
        (void)window->statusText();
        answered = window->rowCount() >= 0;
    });
    EXPECT_TRUE(pumpUntil([&] { return answered.load(); }, 10s));
    asker.join();
    {
        WatchedStep step(watchdog, "the trace after the cycles");
        command(cmd::kTraceroute);
        ASSERT_TRUE(pumpUntil([&] { return !traceRunning(); }));
    }
    EXPECT_EQ(window->statusText(), successful());
    EXPECT_EQ(window->rowCount(), kShortRouteRows);

    int cycles = 0;
    for (size_t i = 0; i < std::size(kAbortMoments); ++i) {
        cycles += landed[i];
        reportFigure(std::string("trace_cycles_") + kAbortMoments[i].key, landed[i]);
    }
    reportFigure("trace_cycles", cycles);
    reportFigure("trace_cycles_aborted_while_running", abortedRunning);
    reportFigure("trace_cycles_ended_before_the_abort", endedBeforeAbort);
    reportFigure("trace_cycles_abort_after_the_worker_ended", workerDoneFirst);
    EXPECT_EQ(cycles, kTraceCycles);
}

TEST_F(TraceStress, PollTogglesWhileATraceAddsRowsKeepPollStateAndRows)
{
    openWindow(true);
    // The route's end never answers: the trace adds a row per time-out until it is aborted or
    // reaches hop 255, some two minutes on, far beyond the toggles even under a sanitizer.
    options().set(OptionId::MaxTimeout, 500);
    options().set(OptionId::PingRetries, 1);
    options().set(OptionId::MaxHops, 255);
    rememberHost(kEndlessRoute);
    command(cmd::kTraceroute);
    ASSERT_TRUE(traceRunning());
    ASSERT_TRUE(pumpUntil([&] { return window->rowCount() >= 1; }));

    const int rowsAtFirstToggle = window->rowCount();
    bool on = false;
    std::vector<std::string> faults;
    {
        WatchedStep step(watchdog, "the poll toggles", std::chrono::seconds(240));
        for (int i = 0; i < kPollToggles; ++i) {
            command(cmd::kPoll);
            on = !on;
            // The engine and the Poll button agree with the toggle at once.
            const int picture = window->state().buttonImage(cmd::kPoll);
            const bool consistent = pollRunning() == on && picture == (on ? image::kStopPoll : image::kPoll);
            if (!consistent && faults.size() < 10)
                faults.push_back("toggle " + std::to_string(i) + ": polling " + std::to_string(pollRunning()) +
                                 ", button picture " + std::to_string(picture));
            if (on && i % kTogglesBetweenPollRuns == 0)
                pumpUntil([] { return false; }, kPollRun);
            else
                QCoreApplication::processEvents();  // hops and poll visits are served
        }
    }
    const bool traceRanThroughout = traceRunning();
    const int rowsAtLastToggle = window->rowCount();
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;

    // The last toggle decides: stopped, with the handshake complete and the button back.
    constexpr bool kRunningAtTheEnd = kPollToggles % 2 == 1;
    EXPECT_EQ(pollRunning(), kRunningAtTheEnd);
    EXPECT_EQ(window->buttonImage(cmd::kPoll), kRunningAtTheEnd ? image::kStopPoll : image::kPoll);
    EXPECT_TRUE(traceRanThroughout) << "the trace ended before the toggles did";
    EXPECT_GT(rowsAtLastToggle, rowsAtFirstToggle) << "no row came in during the toggles";

    {
        WatchedStep step(watchdog, "the abort after the toggles");
        command(cmd::kTraceroute);
        ASSERT_TRUE(pumpUntil([&] { return !traceRunning(); }));
    }
    EXPECT_EQ(window->statusText(), std::string(statusMessage(11022)));

    // One row per hop in hop order, each at its node's address; only answering hops polled, and
    // their counts whole. Nothing moves once polling has stopped.
    const int rows = window->rowCount();
    EXPECT_GE(rows, rowsAtLastToggle);
    uint32_t echoes = 0;
    std::vector<std::string> packets;
    for (int row = 0; row < rows; ++row) {
        const size_t hop = size_t(row);
        const char* node = hop < std::size(kEndlessRouteHops) ? kEndlessRouteHops[hop].address : nullptr;
        const std::string expected = node ? node : "0.0.0.0";
        EXPECT_EQ(trimmed(window->cell(row, column::kHop)), std::to_string(row + 1));
        EXPECT_EQ(trimmed(window->cell(row, column::kAddress)), expected) << "row " << row;
        packets.push_back(window->cell(row, column::kPackets));
        if (!node) {
            EXPECT_EQ(packets.back(), "") << "silent hop " << row << " was polled";
            continue;
        }
        if (packets.back().empty())
            continue;  // came in after the last poll pass
        const RowCounts counts = window->results().row(size_t(row))->counts;
        const uint32_t received = counts.received, sent = counts.sent;
        EXPECT_EQ(packets.back(), std::to_string(received) + " / " + std::to_string(sent));
        EXPECT_LE(received, sent) << "row " << row;
        echoes += sent;
    }
    EXPECT_GT(echoes, 0u) << "polling never reached a row";
    pumpUntil([] { return false; }, 300ms);
    for (int row = 0; row < rows; ++row)
        EXPECT_EQ(window->cell(row, column::kPackets), packets[size_t(row)]) << "row " << row << " moved";
    EXPECT_EQ(window->rowCount(), rows);

    reportFigure("poll_toggles", kPollToggles);
    reportFigure("poll_toggles_rows_added_meanwhile", rowsAtLastToggle - rowsAtFirstToggle);
    reportFigure("poll_toggles_echoes_counted", echoes);
}

}  // namespace
}  // namespace tarvelin::test
