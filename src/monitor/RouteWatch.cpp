// One watched host: trace, poll until stopped, scout for a changed route and follow it.
#include "monitor/RouteWatch.h"

#include "probes/Traceroute.h"
#include "shared/CancelSignal.h"
#include "shared/StatusCodes.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tarvelin {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How often a wait looks at the stop flag.
constexpr auto kStopCheck = 50ms;
// How long the watch waits for the hops' networks when it ends.
constexpr auto kOwnerWait = 3000ms;
// A scout that saw a change is followed at once by another; only when both saw the same new route
// is it traced again (one trace may catch a route in the middle of a change, or a balancer's other
// path).
constexpr auto kConfirmAfter = 2s;

int64_t wallClockMs(const EngineSeams& seams)
{
    if (seams.wallClockMs)
        return seams.wallClockMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// What the watch hears of its engine: the trace's end and the poll's probes, which go to the
// sinks as records of the route polled now.
class WatchListener final : public EngineListener {
public:
    WatchListener(const std::vector<ProbeSink*>& sinks, const WatchProgressFn& progress, std::string target,
                  uint16_t maxHops)
        : m_sinks(sinks), m_progress(progress), m_target(std::move(target)), m_maxHops(maxHops)
    {
    }

    void onEngineEvent(const EngineEvent& event) override
    {
        if (const auto* p = std::get_if<ProbeEvent>(&event)) {
            ProbeRecord record;
            {
                const std::lock_guard lock(m_mutex);
                record.target = m_target;
                record.destination = !m_destination.isUnspecified() && p->address == m_destination;
                ++m_probes;
            }
            record.hop = p->hop;
            record.address = p->address;
            record.timeMs = p->sentMs;
            record.roundTripMicros = p->roundTripMicros;
            record.probe = p->probe;
            for (ProbeSink* sink : m_sinks)
                sink->onProbe(record);
            return;
        }
        std::string line;
        if (const auto* s = std::get_if<StartedEvent>(&event); s && s->kind == OperationKind::Trace) {
            line = tracingLine(1);
        } else if (const auto* h = std::get_if<HopEvent>(&event)) {
            if (h->hop.status != 0 && h->hop.hopNumber < m_maxHops)
                line = tracingLine(h->hop.hopNumber + 1);
        } else if (const auto* e = std::get_if<EndedEvent>(&event)) {
            const std::lock_guard lock(m_mutex);
            if (e->kind == OperationKind::Trace)
                m_completion = static_cast<uint16_t>(e->outcome);
            else if (e->kind == OperationKind::Poll)
                m_pollEnded = true;
        }
        if (!line.empty() && m_progress)
            m_progress(line);
    }

    // A new trace is about to start: its end is yet to come.
    void newTrace()
    {
        const std::lock_guard lock(m_mutex);
        m_completion.reset();
        m_pollEnded = false;
    }
    std::optional<uint16_t> completion() const
    {
        const std::lock_guard lock(m_mutex);
        return m_completion;
    }
    bool pollEnded() const
    {
        const std::lock_guard lock(m_mutex);
        return m_pollEnded;
    }
    // The route now polled: probes to its destination are marked as the target's own.
    void setDestination(const IpAddress& destination)
    {
        const std::lock_guard lock(m_mutex);
        m_destination = destination;
        m_probes = 0;
    }
    uint64_t probes() const
    {
        const std::lock_guard lock(m_mutex);
        return m_probes;
    }

private:
    std::string tracingLine(int hop) const
    {
        return "Tracing route to " + m_target + ": hop " + std::to_string(hop) + " of at most " +
               std::to_string(m_maxHops);
    }

    const std::vector<ProbeSink*>& m_sinks;
    const WatchProgressFn& m_progress;
    const std::string m_target;
    const uint16_t m_maxHops;
    mutable std::mutex m_mutex;
    IpAddress m_destination;
    uint64_t m_probes = 0;
    std::optional<uint16_t> m_completion;
    bool m_pollEnded = false;
};

// A scout trace on a thread of its own, so that the watch keeps an eye on the stop flag and the
// poll meanwhile. Its destructor calls it off and waits for it.
class Scout final {
public:
    Scout(const EngineSeams& seams, std::string host, const ProbeSettings& settings)
    {
        TraceParams params;
        params.firstHop = settings.firstHop;
        params.maxHops = settings.maxHops;
        params.timeoutMs = settings.timeoutMs;
        params.attempts = settings.attempts;
        params.reverseLookups = false;  // only the addresses are compared
        params.family = settings.family;
        params.kind = settings.probe;
        const ProbeContext context{seams.backend, seams.names};
        m_thread = std::thread([this, context, host = std::move(host), params] {
            std::vector<HopReport> hops;
            const uint16_t code = traceRoute(context, host, params, m_cancel,
                                             [&](const HopReport& hop) { hops.push_back(hop); });
            const std::lock_guard lock(m_mutex);
            m_hops = std::move(hops);
            m_completion = code;
            m_done = true;
        });
    }
    ~Scout()
    {
        m_cancel.fire();
        m_thread.join();
    }
    Scout(const Scout&) = delete;
    Scout& operator=(const Scout&) = delete;

    bool done() const
    {
        const std::lock_guard lock(m_mutex);
        return m_done;
    }
    // The route it found, once done(); none when it was called off or found nothing.
    std::optional<RouteRecord> route(const std::string& target, int64_t timeMs, const ProbeKind& probe) const
    {
        const std::lock_guard lock(m_mutex);
        if (!m_done || m_completion == kStatusTraceAborted || m_hops.empty())
            return std::nullopt;
        RouteRecord route;
        route.target = target;
        route.timeMs = timeMs;
        route.probe = probe;
        for (const HopReport& hop : m_hops) {
            const bool answered = !hop.address.isUnspecified();
            route.hops.push_back({hop.hopNumber, answered ? hop.address : IpAddress{}, {}});
            if (hop.status == 0 && answered)
                route.destination = hop.address;
        }
        return route;
    }

private:
    CancelSignal m_cancel;
    mutable std::mutex m_mutex;
    std::vector<HopReport> m_hops;
    uint16_t m_completion = 0;
    bool m_done = false;
    std::thread m_thread;  // last: started once the rest is there
};

// The hop at which the destination answered; 0 when it did not.
uint16_t destinationHop(const RouteRecord& route)
{
    if (route.destination.isUnspecified())
        return 0;
    for (const RouteHop& hop : route.hops)
        if (hop.address == route.destination)
            return hop.hop;
    return 0;
}

}  // namespace

RouteRecord routeOfRows(const std::string& target, const std::vector<ResultRow>& rows, uint16_t completion,
                        int64_t timeMs, const ProbeKind& probe)
{
    RouteRecord route;
    route.target = target;
    route.timeMs = timeMs;
    route.probe = probe;
    for (const ResultRow& row : rows)
        route.hops.push_back({row.hop, row.silent ? IpAddress{} : row.address, row.hostName});
    // Only an answer of the destination itself ends a trace with 0, and its row is the last.
    if (completion == 0 && !rows.empty() && !rows.back().silent)
        route.destination = rows.back().address;
    return route;
}

bool routeChanged(const RouteRecord& polled, const RouteRecord& scout)
{
    std::map<uint16_t, IpAddress> seen;
    for (const RouteHop& hop : polled.hops)
        if (!hop.address.isUnspecified())
            seen[hop.hop] = hop.address;
    for (const RouteHop& hop : scout.hops) {
        if (hop.address.isUnspecified())
            continue;
        const auto it = seen.find(hop.hop);
        if (it != seen.end() && it->second != hop.address)
            return true;
    }
    const uint16_t before = destinationHop(polled), now = destinationHop(scout);
    return before != 0 && now != 0 && before != now;
}

RouteWatch::RouteWatch(WatchRequest request, std::vector<ProbeSink*> sinks, EngineSeams seams,
                       WatchProgressFn progress)
    : m_request(std::move(request)), m_sinks(std::move(sinks)), m_seams(std::move(seams)),
      m_progress(std::move(progress))
{
}

WatchResult RouteWatch::run(const std::atomic<bool>& stop)
{
    const ProbeSettings& s = m_request.settings;
    WatchResult result;
    Engine engine(m_seams);
    WatchListener listener(m_sinks, m_progress, m_request.host, s.maxHops);
    engine.addListener(listener);
    const auto waitFor = [&](OperationId op) {
        bool stopped = false;
        while (!engine.wait(op, kStopCheck))
            if (stop.load() && !stopped) {
                engine.stop(op);
                stopped = true;
            }
    };
    // Sleeps until then, or until stop.
    const auto rest = [&](Clock::time_point until) {
        while (!stop.load() && Clock::now() < until)
            std::this_thread::sleep_for(std::min<Clock::duration>(kStopCheck, until - Clock::now()));
    };

    while (!stop.load()) {
        listener.newTrace();
        waitFor(engine.trace(m_request.host, s));
        if (stop.load())
            break;
        const std::optional<uint16_t> completion = listener.completion();
        const std::vector<ResultRow> rows = engine.results().rows();
        const bool found = completion && *completion != kStatusDnsLookupFailed && *completion != kStatusGeneralFailure &&
                           *completion != kStatusTraceAborted && !rows.empty();
        if (!found) {
            if (result.routes == 0) {
                // Nothing was ever polled: the name does not resolve or no probe can be sent.
                result.traceFailed = !completion.has_value();
                result.completion = completion.value_or(kStatusGeneralFailure);
                break;
            }
            rest(Clock::now() + m_request.retryEvery);
            continue;
        }
        result.completion = *completion;
        ++result.routes;
        RouteRecord route = routeOfRows(m_request.host, rows, *completion, wallClockMs(m_seams), s.probe);
        listener.setDestination(route.destination);
        for (ProbeSink* sink : m_sinks)
            sink->onRoute(route);

        PollRequest poll;
        poll.settings = s;
        poll.settings.pauseMs = 0;  // the rounds keep their own pace
        poll.rounds = 0;
        poll.roundInterval = m_request.interval;
        const OperationId op = engine.poll(poll);
        if (op == 0)
            break;
        if (m_progress)
            m_progress("Watching " + m_request.host + ": " + std::to_string(rows.size()) + " hops");

        std::unique_ptr<Scout> scout;
        std::optional<RouteRecord> suspect;  // a scout's changed route, waiting for its confirmation
        Clock::time_point nextScout = Clock::now() + m_request.retraceEvery;
        bool changed = false;
        std::optional<Clock::time_point> giveUp;
        while (!engine.wait(op, kStopCheck)) {
            if (stop.load()) {
                // The round under way lands (its echoes have left); its time-out bounds the wait.
                if (!giveUp) {
                    giveUp = Clock::now() + std::chrono::milliseconds(s.timeoutMs) + 1s;
                    engine.stopPollAfterRound(op);
                } else if (Clock::now() >= *giveUp) {
                    engine.stop(op);
                }
                continue;
            }
            if (!scout && m_request.retraceEvery.count() > 0 && Clock::now() >= nextScout)
                scout = std::make_unique<Scout>(m_seams, m_request.host, s);
            if (!scout || !scout->done())
                continue;
            const std::optional<RouteRecord> seen = scout->route(m_request.host, wallClockMs(m_seams), s.probe);
            scout.reset();
            if (seen && routeChanged(route, *seen)) {
                if (suspect && !routeChanged(*suspect, *seen)) {
                    changed = true;
                    engine.stopPolling();
                    continue;  // the poll's end comes at once
                }
                suspect = seen;
                nextScout = Clock::now() + kConfirmAfter;
            } else {
                suspect.reset();
                nextScout = Clock::now() + m_request.retraceEvery;
            }
        }
        scout.reset();
        if (stop.load())
            break;
        if (!changed) {
            // The poll ended by itself (its sockets failed): the route is traced again in a while.
            rest(Clock::now() + m_request.retryEvery);
            continue;
        }
        if (m_progress)
            m_progress("The route to " + m_request.host + " changed: tracing it again");
    }

    for (const ResultRow& row : engine.results().rows())
        result.rounds = std::max(result.rounds, static_cast<int>(row.counts.sent));
    // The networks of the hops have been looked up since the trace found them; the last ones get
    // a moment more unless the watch was stopped.
    for (auto waited = 0ms; waited < kOwnerWait && !stop.load(); waited += kStopCheck)
        if (engine.waitForOwners(kStopCheck))
            break;
    engine.shutdown();
    engine.removeListener(listener);
    result.hops = engine.results().rows();
    return result;
}

}  // namespace tarvelin
