// EchoProbe: resolve the host, send one echo through the echo facility, name who answered.
#include "probes/EchoProbe.h"

#include "shared/StatusCodes.h"

#include "probes/EchoSocket.h"
#include "probes/NameService.h"

namespace tarvelin {

namespace {

constexpr uint32_t kDnsLookupFailed = kStatusDnsLookupFailed;

// Steps after the destination is known: the echo, then the name of whoever answered.
void probe(const IpAddress& destination, uint16_t dataSize, uint16_t ttl, uint8_t typeOfService,
           uint32_t timeoutMs, uint32_t flags, EchoResult& result, const CancelSignal* cancel,
           EchoSockets* sockets = nullptr)
{
    std::optional<EchoSocket> own;
    EchoSocket* socket = nullptr;
    if (sockets != nullptr) {
        socket = sockets->socketFor(destination.family());
    } else if ((own = EchoSocket::open(echoBackend(), destination.family()))) {
        socket = &*own;
    }
    if (socket != nullptr) {
        const EchoOutcome outcome = socket->echo(destination, dataSize, uint8_t(ttl & 0xff),
                                                 typeOfService, timeoutMs, cancel);
        result.status = outcome.status;
        result.address = outcome.address;
        result.roundTripMicros = outcome.roundTripMicros;
        result.roundTripTime = outcome.roundTripMicros / 1000;
    } else {
        result.status = kStatusGeneralFailure;
    }
    // Also for a router's answer (time exceeded): the route's nodes get names too.
    if (!result.address.isUnspecified() && (flags & kEchoNoReverseLookup) == 0) {
        auto answer = lookupAddress(result.address, cancel);
        if (answer.abandoned)
            result.status = kStatusCancelled;
        else
            result.hostName = std::move(answer.name).value_or(std::string{});
    }
}

bool finish(EchoResult& result)
{
    setLastError(int(result.status));
    return !result.address.isUnspecified() && result.status == 0;
}

// Out of memory or a failing library call: the probe still ends in a result, with whatever
// status it had reached.
void contain(EchoResult& result)
{
    if (result.status == 0 && result.address.isUnspecified())
        result.status = kStatusGeneralFailure;
}

}  // namespace

bool echoProbe(std::string_view host, uint16_t dataSize, uint16_t ttl, uint8_t typeOfService,
               uint32_t timeoutMs, uint32_t flags, EchoResult& result, const CancelSignal* cancel)
{
    result = EchoResult{};
    try {
        IpAddress destination;
        if (const auto literal = parseAddress(host)) {
            destination = *literal;
        } else if (auto answer = lookupName(host, cancel); answer.found) {
            destination = answer.found->addresses.front();
        } else {
            result.status = answer.abandoned ? kStatusCancelled : kDnsLookupFailed;
        }
        if (result.status == 0)
            probe(destination, dataSize, ttl, typeOfService, timeoutMs, flags, result, cancel);
    } catch (...) {
        contain(result);
    }
    return finish(result);
}

bool echoProbe(const IpAddress& destination, uint16_t dataSize, uint16_t ttl, uint8_t typeOfService,
               uint32_t timeoutMs, uint32_t flags, EchoResult& result, const CancelSignal* cancel,
               EchoSockets* sockets)
{
    result = EchoResult{};
    try {
        probe(destination, dataSize, ttl, typeOfService, timeoutMs, flags, result, cancel, sockets);
    } catch (...) {
        contain(result);
    }
    return finish(result);
}

}  // namespace tarvelin
