// The report run: a trace, then rounds of polling over every hop, on an engine of its own.
#include "console/ReportVerb.h"

#include "console/ReportFormat.h"
#include "diagnosis/DiagnosticReport.h"
#include "shared/HostList.h"
#include "shared/StatusCodes.h"
#include "shared/StringTable.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace tarvelin {

namespace {

using namespace std::chrono_literals;

// How often a wait looks at the stop flag (Ctrl-C is seen within this).
constexpr auto kStopCheck = 50ms;
// How long the report waits for the hops' networks after the last round.
constexpr auto kOwnerWait = 3000ms;

// What the run hears of its operations: the trace's hops and end, the rounds begun, and whether
// a poll echo is out (a stop waits for it, so that every echo that left is counted).
class RunListener final : public EngineListener {
public:
    RunListener(std::string target, const ProgressFn& progress, int count, uint16_t firstHop, uint16_t maxHops)
        : m_target(std::move(target)), m_progress(progress), m_count(count), m_firstHop(firstHop), m_maxHops(maxHops)
    {
    }

    void onEngineEvent(const EngineEvent& event) override
    {
        std::string line;
        {
            const std::lock_guard lock(m_mutex);
            // The trace lists its hops in order: after hop N it waits for hop N + 1 (a silent one
            // for its whole time-out).
            if (const auto* s = std::get_if<StartedEvent>(&event); s && s->kind == OperationKind::Trace) {
                line = tracingLine(m_firstHop);
            } else if (const auto* h = std::get_if<HopEvent>(&event)) {
                // Status 0 is the destination's own answer: the trace waits for no further hop.
                if (h->hop.status != 0 && h->hop.hopNumber < m_maxHops)
                    line = tracingLine(h->hop.hopNumber + 1);
            } else if (const auto* p = std::get_if<ProgressEvent>(&event)) {
                m_roundsBegun = p->position;
                line = "Polling " + std::to_string(m_rows) + " hops: round " + std::to_string(p->position) + " of " +
                       std::to_string(m_count);
            } else if (const auto* e = std::get_if<EndedEvent>(&event)) {
                if (e->kind == OperationKind::Trace)
                    m_completion = static_cast<uint16_t>(e->outcome);
                else if (e->kind == OperationKind::Poll)
                    m_pollOutcome = e->outcome;
            }
        }
        if (!line.empty() && m_progress)
            m_progress(line);
    }

    void setRows(size_t rows)
    {
        const std::lock_guard lock(m_mutex);
        m_rows = rows;
    }
    std::optional<uint16_t> completion() const
    {
        const std::lock_guard lock(m_mutex);
        return m_completion;
    }
    // Rounds done: every round begun when the poll ended by itself (after its last round, or
    // after the round under way at a Ctrl-C), else the ones before the one it was in.
    int roundsDone() const
    {
        const std::lock_guard lock(m_mutex);
        if (m_pollOutcome == 0)
            return m_roundsBegun;
        return std::max(0, m_roundsBegun - 1);
    }

private:
    std::string tracingLine(int hop) const
    {
        return "Tracing route to " + m_target + ": hop " + std::to_string(hop) + " of at most " +
               std::to_string(m_maxHops);
    }

    mutable std::mutex m_mutex;
    std::string m_target;
    const ProgressFn& m_progress;
    int m_count;
    uint16_t m_firstHop;
    uint16_t m_maxHops;
    size_t m_rows = 0;
    int m_roundsBegun = 0;
    std::optional<uint16_t> m_completion;
    std::optional<uint32_t> m_pollOutcome;
};

// Waits for the operation; a stop ends it at once.
void waitFor(Engine& engine, OperationId op, const std::atomic<bool>& stop)
{
    bool stopped = false;
    while (!engine.wait(op, kStopCheck)) {
        if (stop.load() && !stopped) {
            engine.stop(op);
            stopped = true;
        }
    }
}

// Waits for the poll. A stop lets the round under way land (every echo that left is counted,
// as the hosts it went to count it), which its time-out bounds; should it not end within that
// and a margin, the poll is stopped all the same.
void waitForPoll(Engine& engine, OperationId op, const std::atomic<bool>& stop, std::chrono::milliseconds echoTimeout)
{
    std::optional<std::chrono::steady_clock::time_point> giveUp;
    while (!engine.wait(op, kStopCheck)) {
        if (!stop.load())
            continue;
        if (!giveUp) {
            giveUp = std::chrono::steady_clock::now() + echoTimeout + 1s;
            engine.stopPollAfterRound(op);
        } else if (std::chrono::steady_clock::now() >= *giveUp) {
            engine.stop(op);
        }
    }
}

}  // namespace

RouteReport runRouteReport(const RouteReportRequest& request, const std::atomic<bool>& stop,
                           const ProgressFn& progress, const EngineSeams& seams)
{
    RouteReport report;
    report.target = readHostBox(request.host);  // a game server's entry names its host
    report.started = localTimeText(std::chrono::system_clock::now());
    const ProbeSettings& s = request.settings;
    report.settings = {s.timeoutMs, s.attempts, s.firstHop, s.maxHops, s.ttl, s.dataSize, s.reverseLookups,
                       request.count, request.interval, s.probe};

    Engine engine(seams);
    RunListener listener(report.target, progress, request.count, s.firstHop, s.maxHops);
    engine.addListener(listener);
    if (report.target.empty()) {
        report.completion = kStatusGeneralFailure;
        report.traceFailed = true;  // nothing to trace
    } else if (!stop.load()) {
        waitFor(engine, engine.trace(report.target, s), stop);
        if (const auto code = listener.completion())
            report.completion = *code;
        else
            report.traceFailed = true;
    }

    // Hops found before the trace ended are polled, also when the host never answered; a trace
    // that could not probe, or was stopped, found nothing worth polling.
    const bool pollable = !report.traceFailed && report.completion != kStatusDnsLookupFailed &&
                          report.completion != kStatusGeneralFailure && report.completion != kStatusTraceAborted;
    const size_t rows = engine.results().size();
    if (pollable && !stop.load()) {
        listener.setRows(rows);
        PollRequest poll;
        poll.settings = s;
        poll.settings.pauseMs = 0;  // the rounds keep their own pace
        poll.rounds = request.count;
        poll.roundInterval = request.interval;
        if (const OperationId op = engine.poll(poll); op != 0) {
            waitForPoll(engine, op, stop, std::chrono::milliseconds(s.timeoutMs));
            report.rounds = listener.roundsDone();
            if (request.count == 0) {
                // Until stopped: the rounds are the most echoes any hop was sent.
                for (const ResultRow& row : engine.results().rows())
                    report.rounds = std::max(report.rounds, static_cast<int>(row.counts.sent));
                report.settings.count = report.rounds;
            }
        } else {
            report.rounds = request.count;  // no row at all: nothing was left unpolled
        }
    }

    // The networks of the hops have been looked up since the trace found them; the last ones get
    // a moment more (a stop ends the wait).
    if (progress && !stop.load())
        progress("Looking up the networks of the hops");
    for (auto waited = 0ms; waited < kOwnerWait && !stop.load(); waited += kStopCheck)
        if (engine.waitForOwners(kStopCheck))
            break;

    engine.shutdown();
    engine.removeListener(listener);
    report.hops = engine.results().rows();
    for (auto it = report.hops.rbegin(); it != report.hops.rend(); ++it)
        if (!it->silent && !it->address.isUnspecified()) {
            report.source = sourceAddressTowards(it->address).value_or(IpAddress{});
            break;
        }
    report.interrupted = stop.load();
    report.ended = localTimeText(std::chrono::system_clock::now());
    return report;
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
