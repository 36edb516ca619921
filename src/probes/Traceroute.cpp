// The traceroute: resolve, probe with many TTLs in flight, name the hops.
#include "probes/Traceroute.h"

#include "probes/NameService.h"
#include "shared/CancelSignal.h"
#include "shared/StatusCodes.h"

namespace tarvelin {

uint16_t traceRoute(const ProbeContext& context, const std::string& host, const TraceParams& params,
                    const CancelSignal& cancel, const std::function<void(const HopReport&)>& onHop)
{
    try {
        IpAddress destination;
        if (const auto literal = parseAddress(host)) {
            destination = *literal;
        } else if (auto answer = context.resolver().lookupName(host, params.family, &cancel); answer.found) {
            destination = answer.found->addresses.front();
        } else {
            // An abandoned lookup is an abort: the completion says so, not that the name failed.
            return answer.abandoned ? kStatusTraceAborted : kStatusDnsLookupFailed;
        }
        Prober prober(params.kind, context.backend);
        std::function<std::string(const IpAddress&)> nameOf;
        if (params.reverseLookups)
            nameOf = [&](const IpAddress& a) {
                return context.resolver().lookupAddress(a, &cancel).name.value_or(std::string{});
            };
        return uint16_t(traceRoute(destination, params, prober, cancel, onHop, nameOf));
    } catch (...) {
        // Out of memory or a failing library call: the trace still ends with a code.
        return cancel.fired() ? kStatusTraceAborted : kStatusGeneralFailure;
    }
}

}  // namespace tarvelin
