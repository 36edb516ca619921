// The report run: trace, then rounds of single-row polling on the poll engine.
#include "report/RouteReportRunner.h"

#include "commands/HostCommand.h"
#include "poll/PollEngine.h"
#include "report/ReportFormat.h"
#include "report/ReportWindow.h"
#include "results/ResultsTable.h"
#include "shared/CommandIds.h"
#include "shared/HostList.h"
#include "shared/Options.h"
#include "shared/StatusCodes.h"
#include "shared/StringTable.h"

#include <algorithm>
#include <thread>

namespace tarvelin {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How often a wait looks at the stop flag (Ctrl-C is seen within this).
constexpr auto kStopCheck = 50ms;
// Allowance beyond the settings' own worst case before a wait counts as failed.
constexpr auto kWaitMargin = 10s;

// The poll thread over the report's window, ended on every path before the window goes.
class PollThreadGuard final {
public:
    explicit PollThreadGuard(ReportWindow& window) { startPollThread(window); }
    ~PollThreadGuard() { stopPollThread(); }
    PollThreadGuard(const PollThreadGuard&) = delete;
    PollThreadGuard& operator=(const PollThreadGuard&) = delete;
};

// The poll engine pauses PingPause after each visit. A report polls one row per run of the
// engine and stops it as soon as the row's figures land, so a long pause guarantees that the
// engine never starts a second echo before it is stopped. The user's value is given back (it
// is never saved from here anyway).
class OneVisitPause final {
public:
    OneVisitPause() : m_saved(options().pingPause()) { options().set(OptionId::PingPause, 0xFFFF); }
    ~OneVisitPause() { options().set(OptionId::PingPause, m_saved); }
    OneVisitPause(const OneVisitPause&) = delete;
    OneVisitPause& operator=(const OneVisitPause&) = delete;

private:
    uint16_t m_saved;
};

class Run final {
public:
    Run(const RouteReportRequest& request, const std::atomic<bool>& stop, const ProgressFn& progress)
        : m_request(request), m_stop(stop), m_progress(progress)
    {
    }

    RouteReport run();

private:
    bool stopped() const { return m_stop.load(); }
    void say(const std::string& text) const
    {
        if (m_progress)
            m_progress(text);
    }
    // Traces the route; false when the trace never started.
    bool trace(RouteReport& report);
    // Polls row once; false when the run was stopped (or the engine never came back).
    bool visit(size_t row);

    const RouteReportRequest& m_request;
    const std::atomic<bool>& m_stop;
    const ProgressFn& m_progress;
    ReportWindow m_window;
};

bool Run::trace(RouteReport& report)
{
    m_window.setHostBoxText(m_request.host);
    RunHostCommand(m_window, cmd::kTraceroute);
    const Options& o = options();
    const int hops = std::max(1, o.maxHops() - o.skipFirst() + 1);
    const auto bound = hops * std::max<int>(1, o.pingRetries()) * std::chrono::milliseconds(o.maxTimeout()) +
                       hops * kWaitMargin;
    const auto deadline = Clock::now() + bound;
    bool aborted = false;
    for (;;) {
        const uint64_t seen = m_window.changes();
        if (!m_window.traceRunning())
            break;
        if (!aborted && (stopped() || Clock::now() >= deadline)) {
            m_window.abortTrace();  // the worker ends within its current echo; its completion follows
            aborted = true;
            continue;
        }
        say("Tracing route to " + report.target + ": " + std::to_string(m_window.results().size()) + " hops");
        m_window.waitForChange(seen, kStopCheck);
    }
    const std::optional<uint16_t> code = m_window.completion();
    if (!code)
        return false;  // the trace never started ("Traceroute failed...")
    report.completion = *code;
    return true;
}

bool Run::visit(size_t row)
{
    const std::optional<ResultRow> before = m_window.results().row(row);
    if (!before)
        return true;
    PollState& state = pollState();
    state.FirstRow.store(static_cast<int32_t>(row));
    state.LastRow.store(static_cast<int32_t>(row));
    togglePolling(m_window);
    const auto deadline = Clock::now() + std::chrono::milliseconds(options().maxTimeout()) + kWaitMargin;
    bool done = false;
    while (!done && !stopped() && Clock::now() < deadline) {
        const uint64_t seen = m_window.changes();
        const std::optional<ResultRow> now = m_window.results().row(row);
        done = now && now->counts.sent != before->counts.sent;
        if (!done)
            m_window.waitForChange(seen, kStopCheck);
    }
    // Stopped here, within the pause after the visit: the engine sends nothing more.
    if (state.running())
        togglePolling(m_window);
    return done;
}

RouteReport Run::run()
{
    RouteReport report;
    report.target = readHostBox(m_request.host);  // a game server's entry names its host
    report.started = localTimeText(std::chrono::system_clock::now());
    const Options& o = options();
    report.settings = {o.maxTimeout(), o.pingRetries(), o.skipFirst(), o.maxHops(), o.ttl(), o.pingBuff(),
                       (o.miscFlags() & 1) == 0, m_request.count, m_request.interval};

    PollThreadGuard pollThread(m_window);
    const OneVisitPause pause;
    if (!trace(report)) {
        report.completion = kStatusGeneralFailure;
        report.traceFailed = true;
    }

    // Hops found before the trace ended are polled, also when the host never answered; a trace
    // that could not probe, or was stopped, found nothing worth polling.
    const bool pollable = !report.traceFailed && report.completion != kStatusDnsLookupFailed &&
                          report.completion != kStatusGeneralFailure && report.completion != kStatusTraceAborted;
    const size_t rows = m_window.results().size();
    for (int round = 0; pollable && !stopped() && round < m_request.count; ++round) {
        const auto roundStart = Clock::now();
        say("Polling " + std::to_string(rows) + " hops: round " + std::to_string(round + 1) + " of " +
            std::to_string(m_request.count));
        bool complete = true;
        for (size_t row = 0; row < rows && complete; ++row) {
            const std::optional<ResultRow> hop = m_window.results().row(row);
            if (hop && hop->pollable())
                complete = visit(row);
        }
        if (!complete)
            break;
        report.rounds = round + 1;
        if (round + 1 == m_request.count)
            break;
        const auto next = roundStart + m_request.interval;
        while (!stopped() && Clock::now() < next)
            std::this_thread::sleep_for(std::min<Clock::duration>(kStopCheck, next - Clock::now()));
    }

    report.hops = m_window.results().rows();
    report.interrupted = stopped();
    report.ended = localTimeText(std::chrono::system_clock::now());
    return report;
}

}  // namespace

RouteReport runRouteReport(const RouteReportRequest& request, const std::atomic<bool>& stop, const ProgressFn& progress)
{
    return Run(request, stop, progress).run();
}

std::string probeFailureText(std::string_view host, uint32_t status)
{
    const std::string name(host);
    switch (status) {
    case kStatusDnsLookupFailed:
        return name + ": the name does not resolve (" + std::string(statusMessage(status)) + ")";
    case kStatusGeneralFailure:
        return "cannot send echo requests (" + std::string(statusMessage(status)) +
               "): allow this user's group in the sysctl net.ipv4.ping_group_range "
               "(sysctl -w net.ipv4.ping_group_range=\"0 2147483647\") or give the program CAP_NET_RAW";
    default:
        return name + " did not answer (" + completionMessage(static_cast<uint16_t>(status)) + ")";
    }
}

ReportOutcome routeReportOutcome(const RouteReport& report)
{
    if (report.interrupted)
        return {exitcode::kInterrupted, "interrupted; the report shows what was measured"};
    if (report.traceFailed)
        return {exitcode::kCannotProbe, "cannot start a traceroute to " + report.target};
    switch (report.completion) {
    case kStatusSuccess:
        // Only a poll echo that never came back (past its time-out) ends the rounds early.
        if (report.rounds < report.settings.count)
            return {exitcode::kCannotProbe, "polling stopped after " + std::to_string(report.rounds) + " of " +
                                                std::to_string(report.settings.count) + " rounds"};
        return {};
    case kStatusDnsLookupFailed:
    case kStatusGeneralFailure:
        return {exitcode::kCannotProbe, probeFailureText(report.target, report.completion)};
    default:
        return {exitcode::kNoAnswer, probeFailureText(report.target, report.completion)};
    }
}

}  // namespace tarvelin
