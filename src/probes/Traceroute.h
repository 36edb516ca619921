// The traceroute: probes hop after hop with a rising TTL on the calling thread, hands each hop
// over as it is found and ends with a completion code.
#pragma once

#include "probes/EchoProbe.h"
#include "shared/IpAddress.h"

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
    uint32_t status = 0;         // StatusCode of the hop's last attempt
    uint32_t roundTripTime = 0;  // ms; 0 without reply
    uint16_t hopNumber = 0;      // the TTL used
};

struct TraceParams {
    uint32_t firstHop = 1;       // TTL of the first hop (low 16 bits)
    uint32_t maxHops = 30;       // last hop number to probe
    uint8_t typeOfService = 0;
    uint32_t timeoutMs = 1500;
    uint16_t attempts = 3;       // echo attempts per hop; only a time-out is tried again
    bool reverseLookups = true;  // name the hops
    AddressFamily family = AddressFamily::Automatic;  // what the host's name resolves to
};

// Traces the route to host (a name or an address). onHop gets every hop worth a row, in order.
// Returns the completion code: 0 when the destination answered, 11020 past maxHops, 11021 when
// the name does not resolve, 11023 without an echo socket, 11022 once cancel has fired (the wait
// in progress ends at once), else the status of the answer that ended the trace (an unreachable).
uint16_t traceRoute(const ProbeContext& context, const std::string& host, const TraceParams& params,
                    const CancelSignal& cancel, const std::function<void(const HopReport&)>& onHop);

}  // namespace tarvelin
