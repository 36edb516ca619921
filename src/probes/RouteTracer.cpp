// The traceroute with many hops in flight: which hop to probe next, when a hop is settled, and
// handing the hops over in order.
#include "probes/RouteTracer.h"

#include "shared/CancelSignal.h"
#include "shared/StatusCodes.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarvelin {

namespace {

using Clock = Prober::Clock;

// The TTL is one byte: past hop 255 the route is given up as too long.
constexpr uint32_t kLastTtl = 255;
// A hop looks silent once its attempt has waited this many times the round trip of a later hop
// that answered, and never less than kMinRetryGap.
constexpr int kRetryFactor = 2;
constexpr auto kMinRetryGap = std::chrono::milliseconds(20);

bool goesOn(uint32_t status)
{
    return status == kStatusTimedOut || status == kStatusTtlExpired || status == kStatusTtlExpiredReassembly;
}

struct Attempt {
    Prober::Ticket ticket = 0;
    Clock::time_point sent;
    bool done = false;
    EchoOutcome outcome;
};

struct Hop {
    uint16_t number = 0;
    std::vector<Attempt> attempts;
    bool settled = false;
    EchoOutcome result;
    std::optional<uint32_t> answeredMicros;  // the round trip of an answer, once one came
};

class Tracer final {
public:
    Tracer(const IpAddress& destination, const TraceParams& params, Prober& prober, const CancelSignal& cancel)
        : m_destination(destination), m_params(params), m_prober(prober), m_cancel(cancel)
    {
        const uint32_t first = params.firstHop;
        const uint32_t last = std::max(first, std::min<uint32_t>(params.maxHops, kLastTtl));
        m_hops.resize(last - first + 1);
        for (size_t i = 0; i < m_hops.size(); ++i)
            m_hops[i].number = uint16_t(first + i);
        m_limit = m_hops.size();
        m_inFlight = size_t(std::max(1, params.inFlight));
    }

    uint32_t run(const std::function<void(const HopReport&)>& onHop,
                 const std::function<std::string(const IpAddress&)>& nameOf);

private:
    void sendDue(Clock::time_point now, Clock::time_point& wake);
    void send(size_t index);
    void take(const Prober::Settled& settled);
    void judge(size_t index);
    std::optional<Clock::duration> retryGap(size_t index) const;

    const IpAddress m_destination;
    const TraceParams m_params;
    Prober& m_prober;
    const CancelSignal& m_cancel;
    std::vector<Hop> m_hops;
    std::unordered_map<Prober::Ticket, std::pair<size_t, size_t>> m_tickets;  // hop, attempt
    size_t m_started = 0;    // hops with an attempt sent: 0 .. m_started - 1
    size_t m_limit = 0;      // hops from here on are not needed: an earlier hop ends the trace
    size_t m_inFlight = 1;
};

std::optional<Clock::duration> Tracer::retryGap(size_t index) const
{
    for (size_t j = index + 1; j < m_started; ++j) {
        if (m_hops[j].answeredMicros) {
            const auto gap = std::chrono::microseconds(uint64_t(*m_hops[j].answeredMicros) * kRetryFactor);
            return std::clamp<Clock::duration>(gap, kMinRetryGap, std::chrono::milliseconds(m_params.timeoutMs));
        }
    }
    return std::nullopt;
}

void Tracer::send(size_t index)
{
    Hop& hop = m_hops[index];
    ProbeRequest probe;
    probe.destination = m_destination;
    probe.ttl = uint8_t(hop.number & 0xff);
    probe.typeOfService = m_params.typeOfService;
    Attempt a;
    a.sent = Clock::now();
    a.ticket = m_prober.send(probe, m_params.timeoutMs);
    m_tickets[a.ticket] = {index, hop.attempts.size()};
    hop.attempts.push_back(a);
}

// Sends what is due as far as the pacing allows: retries first (lowest hop first), then new
// hops while fewer than m_inFlight are unsettled. wake: when something will next be due.
void Tracer::sendDue(Clock::time_point now, Clock::time_point& wake)
{
    auto paced = [&] {
        const auto next = m_prober.nextSendTime();
        if (next <= now)
            return true;
        wake = std::min(wake, next);
        return false;
    };
    size_t unsettled = 0;
    for (size_t i = 0; i < std::min(m_started, m_limit); ++i) {
        Hop& hop = m_hops[i];
        if (hop.settled)
            continue;
        ++unsettled;
        if (hop.attempts.size() >= m_params.attempts)
            continue;
        const Attempt& last = hop.attempts.back();
        if (last.done && last.outcome.status != kStatusTimedOut)
            continue;  // answered: the hop waits only for an earlier attempt's time-out
        std::optional<Clock::time_point> due;
        if (last.done)
            due = now;  // timed out: the next attempt goes now
        else if (const auto gap = retryGap(i))
            due = last.sent + *gap;
        if (!due)
            continue;
        if (*due > now) {
            wake = std::min(wake, *due);
            continue;
        }
        if (!paced())
            return;
        send(i);
    }
    while (m_started < m_limit && unsettled < m_inFlight) {
        if (!paced())
            return;
        send(m_started++);
        ++unsettled;
    }
}

void Tracer::take(const Prober::Settled& settled)
{
    const auto it = m_tickets.find(settled.ticket);
    if (it == m_tickets.end())
        return;
    const auto [index, attempt] = it->second;
    m_tickets.erase(it);
    Hop& hop = m_hops[index];
    Attempt& a = hop.attempts[attempt];
    a.done = true;
    a.outcome = settled.outcome;
    if (settled.outcome.status != kStatusTimedOut && !settled.outcome.address.isUnspecified() &&
        !hop.answeredMicros)
        hop.answeredMicros = settled.outcome.roundTripMicros;
    if (!hop.settled)
        judge(index);
}

// A hop is settled by its first attempt that did not time out, once every attempt before it has
// timed out; or by a time-out of every attempt.
void Tracer::judge(size_t index)
{
    Hop& hop = m_hops[index];
    std::optional<EchoOutcome> result;
    bool allTimedOut = hop.attempts.size() >= m_params.attempts;
    for (const Attempt& a : hop.attempts) {
        if (!a.done)
            return;
        if (a.outcome.status != kStatusTimedOut) {
            result = a.outcome;
            break;
        }
    }
    if (!result && !allTimedOut)
        return;  // another attempt is still to go
    hop.settled = true;
    hop.result = result.value_or(EchoOutcome{kStatusTimedOut, {}, 0});
    for (const Attempt& a : hop.attempts) {
        if (!a.done) {
            m_prober.forget(a.ticket);
            m_tickets.erase(a.ticket);
        }
    }
    if (!goesOn(hop.result.status) && index + 1 < m_limit) {
        // Nothing past this hop can be reported: stop probing there.
        m_limit = index + 1;
        for (size_t j = index + 1; j < m_started; ++j)
            for (const Attempt& a : m_hops[j].attempts)
                if (!a.done) {
                    m_prober.forget(a.ticket);
                    m_tickets.erase(a.ticket);
                }
    }
}

uint32_t Tracer::run(const std::function<void(const HopReport&)>& onHop,
                     const std::function<std::string(const IpAddress&)>& nameOf)
{
    if (m_cancel.fired())
        return kStatusTraceAborted;
    if (m_params.attempts == 0)
        return kStatusBadRequest;  // nothing may be sent: the first hop cannot be probed
    const IpAddress nobody = m_destination.isV6() ? IpAddress::fromV6({}) : IpAddress::fromV4(0);
    m_prober.setPacing(m_params.pacing);
    m_prober.forgetAll();

    size_t delivered = 0;
    std::vector<Prober::Settled> settled;
    for (;;) {
        while (delivered < m_hops.size() && m_hops[delivered].settled) {
            const Hop& h = m_hops[delivered];
            EchoOutcome outcome = h.result;
            if (outcome.status == kStatusTimedOut)
                outcome = EchoOutcome{kStatusTimedOut, nobody, 0};
            if (outcome.status != 0 && !goesOn(outcome.status))
                return outcome.status;  // the hop that ends the trace is not reported
            HopReport hop;
            hop.address = outcome.address.family() == IpAddress::Family::None ? nobody : outcome.address;
            hop.status = outcome.status;
            hop.roundTripTime = outcome.roundTripMicros / 1000;
            hop.hopNumber = h.number;
            if (!hop.address.isUnspecified() && nameOf)
                hop.hostName = nameOf(hop.address);
            if (m_cancel.fired())
                return kStatusTraceAborted;
            onHop(hop);
            if (outcome.status == 0)
                return 0;
            ++delivered;
        }
        if (delivered == m_hops.size())
            return kStatusMaximumHopsExceeded;  // the last hop timed out or expired in transit

        const auto now = Clock::now();
        auto wake = Clock::time_point::max();
        sendDue(now, wake);
        settled.clear();
        if (!m_prober.collect(wake, &m_cancel, settled))
            return kStatusTraceAborted;
        for (const auto& s : settled)
            take(s);
    }
}

}  // namespace

uint32_t traceRoute(const IpAddress& destination, const TraceParams& params, Prober& prober,
                    const CancelSignal& cancel, const std::function<void(const HopReport&)>& onHop,
                    const std::function<std::string(const IpAddress&)>& nameOf)
{
    Tracer tracer(destination, params, prober, cancel);
    const uint32_t code = tracer.run(onHop, nameOf);
    prober.forgetAll();  // late answers of this trace are passed over
    return code;
}

}  // namespace tarvelin
