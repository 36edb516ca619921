// The traceroute: probes hop after hop with a rising TTL, hands each hop over, and ends with
// exactly one completion code however it ends.
#include "probes/Traceroute.h"

#include "probes/EchoSocket.h"
#include "probes/NameService.h"
#include "shared/CancelSignal.h"
#include "shared/StatusCodes.h"

#include <algorithm>

namespace tarvelin {

namespace {

// The TTL is one byte: past hop 255 the route is given up as too long.
constexpr uint32_t kLastTtl = 255;

bool goesOn(uint32_t status)
{
    return status == kStatusTimedOut || status == kStatusTtlExpired || status == kStatusTtlExpiredReassembly;
}

// Probes the route; code holds the code reached so far, so that an unexpected fault still ends
// with a meaningful one.
void runTrace(const ProbeContext& context, const std::string& host, const TraceParams& p, const CancelSignal& cancel,
              const std::function<void(const HopReport&)>& onHop, uint32_t& code)
{
    uint16_t hopNumber = uint16_t(p.firstHop & 0xffff);

    IpAddress destination;
    if (const auto literal = parseAddress(host)) {
        destination = *literal;
    } else if (auto answer = context.resolver().lookupName(host, p.family, &cancel); answer.found) {
        destination = answer.found->addresses.front();
    } else {
        // An abandoned lookup is an abort: the completion says so, not that the name failed.
        code = answer.abandoned ? kStatusTraceAborted : kStatusDnsLookupFailed;
        return;
    }
    auto socket = EchoSocket::open(context.backend, destination.family());
    // What a hop without an answer shows: the unspecified address of the route's family.
    const IpAddress nobody = destination.isV6() ? IpAddress::fromV6({}) : IpAddress::fromV4(0);
    if (!socket) {
        code = kStatusGeneralFailure;
        return;
    }

    const uint32_t lastHop = std::min(p.maxHops, kLastTtl);
    uint32_t status = 0;
    bool stopped = false;  // an answer that is neither the destination's nor a hop's ended it
    do {
        // Up to `attempts` attempts; only a time-out is tried again.
        EchoOutcome outcome;
        outcome.status = kStatusTimedOut;
        if (p.attempts == 0)
            outcome.status = kStatusBadRequest;  // nothing may be sent: the hop cannot be probed
        for (uint16_t attempt = 0; attempt < p.attempts && !cancel.fired(); ++attempt) {
            outcome = socket->echo(destination, 0, uint8_t(hopNumber & 0xff), p.typeOfService, p.timeoutMs, &cancel);
            if (outcome.status != kStatusTimedOut)
                break;
        }
        // Cancelled: the hop is not reported and the loop ends below, as it does for a cancel seen
        // after a time-out.
        if (outcome.status == kStatusTimedOut || outcome.status == kStatusCancelled)
            outcome = EchoOutcome{kStatusTimedOut, nobody, 0};
        status = outcome.status;

        HopReport hop;
        hop.address = outcome.address.family() == IpAddress::Family::None ? nobody : outcome.address;
        hop.status = status;
        hop.roundTripTime = outcome.roundTripMicros / 1000;
        hop.hopNumber = hopNumber;
        // Named before the status is judged, also a hop that ends the trace.
        if (!hop.address.isUnspecified() && p.reverseLookups)
            hop.hostName = context.resolver().lookupAddress(hop.address, &cancel).name.value_or(std::string{});

        if (status != 0 && !goesOn(status))
            stopped = true;
        if (!stopped && !cancel.fired())
            onHop(hop);
        ++hopNumber;
    } while (hopNumber <= lastHop && status != 0 && !stopped && !cancel.fired());

    // Each rule overrides the ones before it.
    if (stopped)
        code = status;
    if (hopNumber > lastHop && goesOn(status))
        code = kStatusMaximumHopsExceeded;
    if (cancel.fired())
        code = kStatusTraceAborted;
}

}  // namespace

uint16_t traceRoute(const ProbeContext& context, const std::string& host, const TraceParams& params,
                    const CancelSignal& cancel, const std::function<void(const HopReport&)>& onHop)
{
    uint32_t code = 0;
    try {
        runTrace(context, host, params, cancel, onHop, code);
    } catch (...) {
        // Out of memory or a failing library call: end with what was reached so far.
    }
    return uint16_t(code);
}

}  // namespace tarvelin
