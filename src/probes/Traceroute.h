// The traceroute as the engine runs it: the host's name resolved, the route probed with many
// TTLs in flight (RouteTracer), each hop named, on the calling thread.
#pragma once

#include "probes/EchoProbe.h"
#include "probes/RouteTracer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tarvelin {

class CancelSignal;

// Traces the route to host (a name or an address) with params.kind's probes. onHop gets every
// hop worth a row, in order. Returns the completion code: 0 when the destination answered, 11020
// past maxHops, 11021 when the name does not resolve, 11023 without a socket, 11022 once cancel
// has fired (the wait in progress ends at once), else the status of the answer that ended the
// trace (an unreachable).
uint16_t traceRoute(const ProbeContext& context, const std::string& host, const TraceParams& params,
                    const CancelSignal& cancel, const std::function<void(const HopReport&)>& onHop);

}  // namespace tarvelin
