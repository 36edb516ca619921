// The Link Test thread: set-up, basic test, verdict, extended diagnostics and the restoring end.
#include "linktest/LinkTest.h"

#include "shared/CommandIds.h"
#include "shared/HostList.h"
#include "shared/Options.h"
#include "shared/StatusCodes.h"
#include "shared/StringTable.h"
#include "shared/WindowPort.h"
#include "linktest/DiagnosticReport.h"
#include "linktest/RatingNames.h"
#include "poll/PollEngine.h"
#include "commands/HostCommand.h"
#include "probes/NameService.h"
#include "results/CellText.h"
#include "results/ResultsTable.h"
#include "shared/CancelSignal.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace tarvelin {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The probe settings of a Link Test, in the order of the Options record's first eight fields:
// MaxTimeout, TTL, PingBuff, PingPause, PingRetries, MaxHops, SkipFirst, MiscFlags.
constexpr ProbeSettings kLinkTestSettings = {1500, 64, 56, 0, 3, 30, 2, 0};

constexpr int kBasicEchoes = 30;  // echoes to the tested host before the grade
constexpr int kHopEchoes = 15;    // echoes per hop in the extended poll
constexpr auto kCountPause = 30ms;
constexpr auto kTracePause = 100ms;
// Bounds of the waits: the worst the settings allow plus these allowances, so that a wait
// can end only when something has gone wrong.
constexpr auto kLookupAllowance = 10s;  // one resolver lookup at its slowest
constexpr auto kWaitMargin = 10s;

constexpr std::string_view kTraceTooLong = "Link Test stopped: the traceroute did not end in time.";
constexpr std::string_view kPollTooLong = "Link Test stopped: polling did not end in time.";
constexpr std::string_view kInternalError = "Link Test stopped after an internal error.";

std::atomic<bool> g_running{false};
std::atomic<bool> g_cancel{false};  // the program is closing
std::atomic<bool> g_stop{false};    // the user stopped the test
std::atomic<int64_t> g_waitLimitMs{0};  // tests only; 0 = no cap
std::mutex g_threadMutex;  // guards g_thread
std::thread g_thread;

// Ends the test's network waits (its Ping) at a stop or at the close. Armed again at each start,
// before the test's thread exists.
CancelSignal& stopSignal()
{
    static CancelSignal signal;
    return signal;
}

// The command buttons stay off while the test runs, but for its own: it offers Stop Test.
void holdCommandButtons(WindowPort& window)
{
    window.batch([&] {
        window.enableCommandButtons(false);
        window.enableButton(cmd::kLinkTest, true);
    });
}

std::string withoutCellBlank(std::string cell)
{
    if (!cell.empty() && cell.back() == ' ')
        cell.pop_back();
    return cell;
}

std::chrono::milliseconds perEcho()
{
    return std::chrono::milliseconds(options().maxTimeout() + options().pingPause());
}

// Lends the Options record the Link Test's probe settings; the user's come back on every path.
class SettingsLease final {
public:
    SettingsLease() { options().lendProbeSettings(kLinkTestSettings); }
    ~SettingsLease() { options().restoreProbeSettings(); }
    SettingsLease(const SettingsLease&) = delete;
    SettingsLease& operator=(const SettingsLease&) = delete;
};

// Keeps the controls that could disturb the test disabled while it runs.
class ControlsLock final {
public:
    ControlsLock(WindowPort& window, bool advanced) : m_window(window), m_advanced(advanced)
    {
        window.batch([&] {
            window.setResultListEnabled(false);
            window.setHostBoxEnabled(false);
            holdCommandButtons(window);
            window.setButtonImage(cmd::kLinkTest, image::kStopTest);
            window.enableMenuItem(cmd::kAdvanced, false);
            if (advanced)
                window.enableMenuItem(cmd::kSettings, false);
        });
    }
    ~ControlsLock()
    {
        try {
            m_window.setButtonImage(cmd::kLinkTest, image::kLinkTest);
            m_window.enableCommandButtons(true);
            m_window.setResultListEnabled(true);
            m_window.setHostBoxEnabled(true);
            m_window.enableMenuItem(cmd::kAdvanced, true);
            if (m_advanced)
                m_window.enableMenuItem(cmd::kSettings, true);
        } catch (...) {
            // The window is going away; there is nothing left to enable.
        }
    }
    ControlsLock(const ControlsLock&) = delete;
    ControlsLock& operator=(const ControlsLock&) = delete;

private:
    WindowPort& m_window;
    bool m_advanced;
};

class LinkTestRun final {
public:
    LinkTestRun(WindowPort& window, LinkTestDialogs& dialogs) : m_window(window), m_dialogs(dialogs) {}
    void run();

private:
    enum class WaitEnd { Done, TimedOut, Cancelled };

    // Polling over all rows for as long as it lives, unless stopped before.
    class Polling final {
    public:
        Polling(LinkTestRun& run) : m_run(run)
        {
            pollState().FirstRow.store(0);
            pollState().LastRow.store(-1);
            if (!pollState().running())
                togglePolling(run.m_window);
            holdCommandButtons(run.m_window);
        }
        ~Polling()
        {
            // When the program closes, its own close sequence stops polling.
            if (m_active && !m_run.closing()) {
                try {
                    stop();
                } catch (...) {
                }
            }
        }
        Polling(const Polling&) = delete;
        Polling& operator=(const Polling&) = delete;
        void stop()
        {
            m_active = false;
            if (pollState().running())
                togglePolling(m_run.m_window);
            holdCommandButtons(m_run.m_window);
        }
        // Stops polling however the wait ended, unless the program is closing.
        void finish()
        {
            if (!m_run.closing())
                stop();
        }

    private:
        LinkTestRun& m_run;
        bool m_active = true;
    };

    bool closing() const { return g_cancel.load() || m_dialogs.shuttingDown(); }
    bool cancelled() const { return closing() || g_stop.load(); }
    // The basic test could not start: simple mode tells the player what failed and what to check.
    void tellFailure(uint32_t outcome);
    // Runs step until it reports done, pausing between tries; ends early on a cancel, or when
    // bound has passed.
    WaitEnd waitFor(std::chrono::milliseconds bound, std::chrono::milliseconds pause,
                    const std::function<bool()>& step) const;
    // Polls until row has been sent count echoes, the progress bar showing offset + sent + 1.
    WaitEnd pollUntil(int row, int count, int offset, std::chrono::milliseconds bound);
    bool endedWait(WaitEnd end, std::string_view tooLong);
    int lastProbedRow();
    void weedResultList();

    WindowPort& m_window;
    LinkTestDialogs& m_dialogs;
};

LinkTestRun::WaitEnd LinkTestRun::waitFor(std::chrono::milliseconds bound, std::chrono::milliseconds pause,
                                          const std::function<bool()>& step) const
{
    if (const int64_t limit = g_waitLimitMs.load(); limit > 0)
        bound = std::min(bound, std::chrono::milliseconds(limit));
    const auto deadline = Clock::now() + bound;
    for (;;) {
        if (cancelled())
            return WaitEnd::Cancelled;
        if (step())
            return WaitEnd::Done;
        if (Clock::now() >= deadline)
            return WaitEnd::TimedOut;
        std::this_thread::sleep_for(pause);
    }
}

LinkTestRun::WaitEnd LinkTestRun::pollUntil(int row, int count, int offset, std::chrono::milliseconds bound)
{
    int sent = 0;
    return waitFor(bound, kCountPause, [&] {
        m_window.setProgressPosition(offset + sent + 1);
        const std::optional<ResultRow> polled = m_window.results().row(static_cast<std::size_t>(row));
        sent = polled ? static_cast<int>(polled->counts.sent) : 0;
        return sent >= count;
    });
}

// True when the wait ended as it should; otherwise says why the test stops (a cancel is silent).
bool LinkTestRun::endedWait(WaitEnd end, std::string_view tooLong)
{
    if (end == WaitEnd::TimedOut)
        m_window.setStatusText(std::string(tooLong));
    return end == WaitEnd::Done;
}

// The last row that the poll engine probes: it passes over hops that never answered.
int LinkTestRun::lastProbedRow()
{
    const std::vector<ResultRow> rows = m_window.results().rows();
    for (int row = static_cast<int>(rows.size()) - 1; row >= 0; --row)
        if (rows[size_t(row)].pollable())
            return row;
    return -1;
}

void LinkTestRun::tellFailure(uint32_t outcome)
{
    const std::string host = readHostBox(m_window.hostBoxText());
    std::string message;
    if (outcome == kStatusDnsLookupFailed)
        message = formatText(text::kLinkTestNoName, {host});
    else if (outcome == kStatusGeneralFailure)  // no echo socket could be had
        message = formatText(text::kLinkTestNoPermission, {host});
    else
        message = formatText(text::kLinkTestNoReply, {host, statusMessage(outcome)});
    m_dialogs.messageBox(std::string(text::kLinkTestCaption), message, LinkTestDialogs::Box::Warning);
}

// Keeps the weak hosts (ratings 3 to 6) in route order.
void LinkTestRun::weedResultList()
{
    m_window.results().removeIf([](const ResultRow& row) { return !keptInResults(row.icon); });
}

void LinkTestRun::run()
{
    const bool advanced = options().advanced();
    const ControlsLock controls(m_window, advanced);
    const SettingsLease settings;

    m_window.setProgressRange(kBasicEchoes);
    m_window.setProgressPosition(0);
    if (pollState().running())
        togglePolling(m_window);

    // Basic test: one Ping, then 30 echoes of polling on its row.
    const uint32_t outcome = RunHostCommand(m_window, cmd::kPing, &stopSignal());
    if (cancelled())
        return;
    if (m_window.results().size() == 0) {
        // The StatusLine keeps the Ping's outcome; simple mode's player also gets a box.
        if (outcome != 0 && !advanced)
            tellFailure(outcome);
        return;
    }
    {
        Polling polling(*this);
        const WaitEnd polled = pollUntil(0, kBasicEchoes, 0, kBasicEchoes * perEcho() + kWaitMargin);
        polling.finish();
        if (!endedWait(polled, kPollTooLong))
            return;
    }

    // Verdict.
    const std::optional<ResultRow> tested = m_window.results().row(0);
    if (cancelled() || !tested)
        return;
    const std::string hostCell = cellText(*tested, column::kHostName);
    const int icon = tested->icon;
    const int rating = normalizedRating(icon);
    const RatingEntry entry = ratingEntry(rating);
    const std::string verdict = formatText(text::kVerdict, {withoutCellBlank(hostCell), entry.name});
    m_window.setStatusText(verdict);

    const bool poor = rating > kLastSatisfactory;
    if (advanced && !poor)
        return;
    std::string message = verdict + entry.remark + "\n";
    if (poor)
        message += loadString(sid::kExtendedOffer);
    const bool yes = m_dialogs.messageBox(std::string(text::kLinkTestCaption), message,
                                          poor ? LinkTestDialogs::Box::YesNoInformation : LinkTestDialogs::Box::Ok);
    if (!poor || !yes || cancelled())
        return;

    // Extended diagnostics: trace the route. The trace's own end (the window drops it when
    // its completion is handled; a trace that failed to start never registers) ends the wait.
    m_window.setProgressRange(static_cast<uint16_t>(options().maxHops() + kHopEchoes));
    RunHostCommand(m_window, cmd::kTraceroute);
    holdCommandButtons(m_window);
    const int hops = std::max(1, options().maxHops() - options().skipFirst() + 1);
    const auto perHop = std::max<int>(1, options().pingRetries()) * std::chrono::milliseconds(options().maxTimeout()) +
                        kLookupAllowance;
    const auto traceBound = hops * perHop + kLookupAllowance + kWaitMargin;
    const WaitEnd traced = waitFor(std::chrono::duration_cast<std::chrono::milliseconds>(traceBound), kTracePause, [&] {
        m_window.setProgressPosition(static_cast<int>(m_window.results().size()));
        return !m_window.traceRunning();
    });
    if (traced == WaitEnd::Cancelled && !closing())
        m_window.abortTrace();  // stopped: the trace ends now, its completion puts its button back
    if (!endedWait(traced, kTraceTooLong))
        return;
    holdCommandButtons(m_window);

    const int found = static_cast<int>(m_window.results().size());
    options().set(OptionId::MaxHops, static_cast<uint16_t>(std::min(found, 0xFFFF)));
    if (found == 0 || cancelled())
        return;  // the StatusLine keeps the trace's outcome

    // Poll every hop until the last one the engine probes has had its echoes; hops that never
    // answered are passed over by the engine, and a route of them alone is not polled at all.
    m_window.setProgressRange(static_cast<uint16_t>(std::min(found + kHopEchoes, 0xFFFF)));
    const int lastRow = lastProbedRow();
    if (lastRow >= 0) {
        Polling polling(*this);
        const WaitEnd polled = pollUntil(lastRow, kHopEchoes, found, kHopEchoes * found * perEcho() + kWaitMargin);
        polling.finish();
        if (!endedWait(polled, kPollTooLong))
            return;
    }
    if (cancelled())
        return;
    // Stopping the poll wrote its own text; the verdict is what the test found.
    m_window.setStatusText(verdict);

    const LocalEnd local = findLocalEnd(tested->address);
    const std::vector<ResultRow> route = m_window.results().rows();
    // Made before the weeding: whether a hop's trouble carries on shows only in the hops after it.
    const Diagnosis diagnosis = diagnoseRoute(hopFigures(route), tested->address, supportDomain(local.reverseName));
    const std::string report =
        composeReport(route, options().skipFirst() + options().maxHops(), entry.name, local, &diagnosis);
    weedResultList();
    if (cancelled())
        return;
    m_dialogs.showResults(report, diagnosis);
    if (!cancelled())
        m_window.setStatusText(verdict);  // the dialog's own commands may have used the line
}

void linkTestThread(WindowPort* window, LinkTestDialogs* dialogs)
{
    try {
        LinkTestRun(*window, *dialogs).run();
        // Said last, after the guards have given everything back.
        if (g_stop.load() && !g_cancel.load() && !dialogs->shuttingDown())
            window->setStatusText(std::string(text::kLinkTestStopped));
    } catch (...) {
        // The guards have put the settings and the controls back while unwinding.
        try {
            if (!g_cancel.load() && !dialogs->shuttingDown())
                window->setStatusText(std::string(kInternalError));
        } catch (...) {
        }
    }
    g_running.store(false);
}

}  // namespace

bool startLinkTest(WindowPort& window, LinkTestDialogs& dialogs)
{
    if (g_running.exchange(true))
        return false;
    const std::lock_guard lock(g_threadMutex);
    if (g_thread.joinable())
        g_thread.join();  // the last test's thread, already past its end
    g_cancel.store(false);
    g_stop.store(false);
    stopSignal().reset();  // no wait runs on it: the last test's thread has been joined
    try {
        g_thread = std::thread(linkTestThread, &window, &dialogs);
    } catch (...) {
        g_running.store(false);
        return false;
    }
    return true;
}

bool linkTestRunning() { return g_running.load(); }

bool linkTestCancelRequested() { return g_cancel.load() || g_stop.load(); }

bool stopLinkTest()
{
    if (!g_running.load())
        return false;
    g_stop.store(true);
    stopSignal().fire();
    return true;
}

void setLinkTestWaitLimitForTests(std::chrono::milliseconds limit) { g_waitLimitMs.store(limit.count()); }

void endLinkTest()
{
    g_cancel.store(true);
    stopSignal().fire();
    const std::lock_guard lock(g_threadMutex);
    if (!g_thread.joinable())
        return;
    // The test never waits for the UI thread but for the user's answers, and those waits end at
    // the cancel: the join is short.
    g_thread.join();
}

}  // namespace tarvelin
