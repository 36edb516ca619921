// RouteTracer: a traceroute with the probes of many TTLs in flight at once, on the caller's
// thread. It reports the same hops and ends with the same completion code as the one-hop-at-a-
// time worker of Traceroute.h, only sooner: its time is about the slowest hop's rather than the
// sum of all hops'.
#pragma once

#include "probes/Prober.h"
#include "shared/IpAddress.h"
#include "shared/ProbeKind.h"
#include "shared/ProbeSettings.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tarvelin {

class CancelSignal;

// One hop as the trace finds it.
struct HopReport {
    IpAddress address;           // node that answered; the unspecified one of the destination's
                                 // family without reply (0.0.0.0 or ::)
    std::string hostName;        // its reverse name; empty when off, address 0 or no name
    uint32_t status = 0;         // StatusCode of the attempt that counts
    uint32_t roundTripTime = 0;  // ms; 0 without reply
    uint16_t hopNumber = 0;      // the TTL used
};

struct TraceParams {
    uint16_t firstHop = 1;      // TTL of the first hop
    uint16_t maxHops = 30;      // last hop to probe (at most 255; the first hop is probed anyway)
    uint16_t attempts = 3;      // probes per hop; only a time-out is tried again
    uint32_t timeoutMs = 1000;  // per probe, from its own send
    uint8_t typeOfService = 0;
    int inFlight = 16;          // hops probed at once (below 1 counts as 1)
    Pacing pacing;              // how fast the probes leave
    // What traceRoute() of Traceroute.h adds: the probes' kind, the family a name resolves to,
    // and whether the hops are named.
    ProbeKind kind;
    AddressFamily family = AddressFamily::Automatic;
    bool reverseLookups = true;
};

// Traces the route to destination with the prober's kind and returns the completion code:
//  - 0: the destination answered (its hop is the last one reported);
//  - the status of the first hop that answered with anything but time exceeded or a time-out
//    (an unreachable, ...): that hop is not reported;
//  - 11020 when the last hop (maxHops, or TTL 255) timed out or expired in transit;
//  - 11022 once cancel fires (within a few milliseconds: every wait watches it);
//  - 11011 without attempts, 11023 when the prober has no socket.
// onHop gets the hops in hop order, each as soon as it and every hop before it are settled: the
// node that answered (the unspecified address of the family for a hop that stayed silent), the
// status of the attempt that counts, its round trip in ms, the hop number. A hop's attempts go
// out one after another, the next when the one before timed out, or sooner once the hop looks
// silent: a later hop has answered and this hop's attempt has waited twice that answer's round
// trip (at least 20 ms). Either way the attempt that counts is the first one not timed out, so
// the hops are those of the one-at-a-time worker. nameOf, unless empty, names each reported hop
// that has an address (HopReport::hostName), on this thread; it should watch the same cancel.
uint32_t traceRoute(const IpAddress& destination, const TraceParams& params, Prober& prober,
                    const CancelSignal& cancel, const std::function<void(const HopReport&)>& onHop,
                    const std::function<std::string(const IpAddress&)>& nameOf = {});

}  // namespace tarvelin
