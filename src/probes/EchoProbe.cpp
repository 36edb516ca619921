// EchoProbe: resolve the host, send one echo through the echo facility, name who answered.
#include "probes/EchoProbe.h"

#include "shared/StatusCodes.h"

#include "probes/EchoSocket.h"
#include "probes/NameService.h"

namespace tarvelin {

namespace {
constexpr uint32_t kDnsLookupFailed = kStatusDnsLookupFailed;
}

bool EchoProbe(std::string_view host, uint16_t dataSize, uint16_t ttl, uint8_t typeOfService,
               uint32_t timeoutMs, uint32_t flags, EchoResult& result, const CancelSignal* cancel)
{
    result = EchoResult{};
    try {
        uint32_t destination = 0;
        if (const auto dotted = parseDottedAddress(host)) {
            destination = *dotted;
        } else if (auto answer = lookupName(host, cancel); answer.found) {
            destination = answer.found->addresses.front();
        } else {
            result.Status = answer.abandoned ? kStatusCancelled : kDnsLookupFailed;
        }
        if (result.Status == 0) {
            if (auto socket = EchoSocket::open()) {
                const EchoOutcome outcome = socket->echo(destination, dataSize, uint8_t(ttl & 0xff),
                                                         typeOfService, timeoutMs, cancel);
                result.Status = outcome.status;
                result.Address = outcome.address;
                result.RoundTripMicros = outcome.roundTripMicros;
                result.RoundTripTime = outcome.roundTripMicros / 1000;
            } else {
                result.Status = kStatusGeneralFailure;
            }
            // Also for a router's answer (time exceeded): the route's nodes get names too.
            if (result.Address != 0 && (flags & kEchoNoReverseLookup) == 0) {
                auto answer = lookupAddress(result.Address, cancel);
                if (answer.abandoned)
                    result.Status = kStatusCancelled;
                else
                    result.HostName = std::move(answer.name).value_or(std::string{});
            }
        }
    } catch (...) {
        // Out of memory or a failing library call: the probe still ends in a result, with
        // whatever status it had reached.
        if (result.Status == 0 && result.Address == 0)
            result.Status = kStatusGeneralFailure;
    }
    setLastError(int(result.Status));
    return result.Address != 0 && result.Status == 0;
}

}  // namespace tarvelin
