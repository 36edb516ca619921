// The Link Test thread: set-up, basic test, verdict, extended diagnostics and the restoring end.
#include "linktest/LinkTest.h"

#include "app/CommandIds.h"
#include "app/Options.h"
#include "app/StringTable.h"
#include "app/WindowPort.h"
#include "linktest/DiagnosticReport.h"
#include "linktest/RatingNames.h"
#include "poll/PollEngine.h"
#include "probes/HostCommand.h"
#include "probes/NameService.h"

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

constexpr std::string_view kAddressOfSilentHop = "0.0.0.0 ";
constexpr std::string_view kTraceTooLong = "Link Test stopped: the traceroute did not end in time.";
constexpr std::string_view kPollTooLong = "Link Test stopped: polling did not end in time.";
constexpr std::string_view kInternalError = "Link Test stopped after an internal error.";

std::atomic<bool> g_running{false};
std::atomic<bool> g_cancel{false};
std::atomic<WindowPort*> g_window{nullptr};
std::atomic<int64_t> g_waitLimitMs{0};  // tests only; 0 = no cap
std::mutex g_threadMutex;  // guards g_thread
std::thread g_thread;

std::string withoutCellBlank(std::string cell)
{
    if (!cell.empty() && cell.back() == ' ')
        cell.pop_back();
    return cell;
}

// The sent count of a "Pkts r/s" cell ("12 / 30" gives 30); 0 without a "/".
int sentCountOf(std::string_view cell)
{
    const size_t slash = cell.find('/');
    if (slash == std::string_view::npos)
        return 0;
    size_t i = slash + 1;
    while (i < cell.size() && cell[i] == ' ')
        ++i;
    int count = 0;
    for (; i < cell.size() && cell[i] >= '0' && cell[i] <= '9' && count < 1'000'000; ++i)
        count = count * 10 + (cell[i] - '0');
    return count;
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
        window.setResultListEnabled(false);
        window.setHostBoxEnabled(false);
        window.enableCommandButtons(false);
        window.enableOptionsMenuItem(0, false);  // "&Advanced"
        if (advanced)
            window.enableOptionsMenuItem(1, false);  // "&Settings..."
    }
    ~ControlsLock()
    {
        try {
            m_window.enableCommandButtons(true);
            m_window.setResultListEnabled(true);
            m_window.setHostBoxEnabled(true);
            m_window.enableOptionsMenuItem(0, true);
            if (m_advanced)
                m_window.enableOptionsMenuItem(1, true);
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
                TogglePolling(run.m_window);
            run.m_window.enableCommandButtons(false);
        }
        ~Polling()
        {
            // When the program closes, its own close sequence stops polling.
            if (m_active && !m_run.cancelled()) {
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
                TogglePolling(m_run.m_window);
            m_run.m_window.enableCommandButtons(false);
        }
        // Stops polling however the wait ended, unless the program is closing.
        void finish()
        {
            if (!m_run.cancelled())
                stop();
        }

    private:
        LinkTestRun& m_run;
        bool m_active = true;
    };

    bool cancelled() const { return g_cancel.load() || m_dialogs.shuttingDown(); }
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
        sent = sentCountOf(m_window.cell(row, column::kPackets));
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
    int found = -1;
    m_window.invoke([&] {
        for (int row = m_window.rowCount() - 1; row >= 0 && found < 0; --row)
            if (m_window.cell(row, column::kAddress) != kAddressOfSilentHop)
                found = row;
    });
    return found;
}

// Keeps the weak hosts (ratings 3 to 6) in route order.
void LinkTestRun::weedResultList()
{
    m_window.invoke([&] {
        int row = 0;
        while (row < m_window.rowCount()) {
            if (!KeptInResults(m_window.iconIndex(row)))
                m_window.deleteRow(row);
            else
                ++row;
        }
    });
}

void LinkTestRun::run()
{
    const bool advanced = options().advanced();
    const ControlsLock controls(m_window, advanced);
    const SettingsLease settings;

    m_window.setProgressRange(kBasicEchoes);
    m_window.setProgressPosition(0);
    if (pollState().running())
        TogglePolling(m_window);

    // Basic test: one Ping, then 30 echoes of polling on its row.
    RunHostCommand(m_window, cmd::kPing);
    if (cancelled() || m_window.rowCount() == 0)
        return;  // the StatusLine keeps the Ping's outcome
    {
        Polling polling(*this);
        const WaitEnd polled = pollUntil(0, kBasicEchoes, 0, kBasicEchoes * perEcho() + kWaitMargin);
        polling.finish();
        if (!endedWait(polled, kPollTooLong))
            return;
    }

    // Verdict.
    std::string hostCell;
    std::string addressCell;
    int icon = -1;
    m_window.invoke([&] {
        hostCell = m_window.cell(0, column::kHostName);
        addressCell = m_window.cell(0, column::kAddress);
        icon = m_window.iconIndex(0);
    });
    if (cancelled())
        return;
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
    m_window.enableCommandButtons(false);
    const int hops = std::max(1, options().maxHops() - options().skipFirst() + 1);
    const auto perHop = std::max<int>(1, options().pingRetries()) * std::chrono::milliseconds(options().maxTimeout()) +
                        kLookupAllowance;
    const auto traceBound = hops * perHop + kLookupAllowance + kWaitMargin;
    const WaitEnd traced = waitFor(std::chrono::duration_cast<std::chrono::milliseconds>(traceBound), kTracePause, [&] {
        m_window.setProgressPosition(m_window.rowCount());
        return !m_window.traceRunning();
    });
    if (!endedWait(traced, kTraceTooLong))
        return;
    m_window.enableCommandButtons(false);

    const int found = m_window.rowCount();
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

    const LocalEnd local = findLocalEnd(parseDottedAddress(addressCell).value_or(0));
    const std::string report =
        composeReport(m_window, options().skipFirst() + options().maxHops(), entry.name, local);
    weedResultList();
    if (cancelled())
        return;
    m_dialogs.showResults(report);
}

void linkTestThread(WindowPort* window, LinkTestDialogs* dialogs)
{
    try {
        LinkTestRun(*window, *dialogs).run();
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

bool StartLinkTest(WindowPort& window, LinkTestDialogs& dialogs)
{
    if (g_running.exchange(true))
        return false;
    const std::lock_guard lock(g_threadMutex);
    if (g_thread.joinable())
        g_thread.join();  // the last test's thread, already past its end
    g_cancel.store(false);
    g_window.store(&window);
    try {
        g_thread = std::thread(linkTestThread, &window, &dialogs);
    } catch (...) {
        g_running.store(false);
        return false;
    }
    return true;
}

bool LinkTestRunning() { return g_running.load(); }

bool LinkTestCancelRequested() { return g_cancel.load(); }

void SetLinkTestWaitLimitForTests(std::chrono::milliseconds limit) { g_waitLimitMs.store(limit.count()); }

void EndLinkTest()
{
    g_cancel.store(true);
    const std::lock_guard lock(g_threadMutex);
    if (!g_thread.joinable())
        return;
    // The test may be inside a request to the window; on the UI thread the wait serves it.
    if (WindowPort* window = g_window.load(); window != nullptr && g_running.load())
        window->waitUntil([] { return !g_running.load(); });
    g_thread.join();
}

}  // namespace tarvelin
