// EchoProbe: resolve the host, send one echo through the echo facility, name who answered.
#include "probes/EchoProbe.h"

#include "probes/NameService.h"
#include "probes/Prober.h"
#include "shared/StatusCodes.h"

namespace tarvelin {

// A context without its own name service falls back to the system's, so names may stay null.
NameService& ProbeContext::resolver() const { return names != nullptr ? *names : systemNameService(); }

namespace {

// Steps after the destination is known: the echo, then the name of whoever answered.
void probe(const ProbeContext& context, const IpAddress& destination, const EchoParams& params, EchoResult& result,
           const CancelSignal* cancel, EchoSockets* sockets)
{
    // Holds a socket opened just for this call. It is declared out here because the pointer below
    // may refer into it until the echo is done.
    std::optional<EchoSocket> own;
    EchoSocket* socket = nullptr;
    if (sockets != nullptr) {
        socket = sockets->socketFor(destination.family());
    } else if ((own = EchoSocket::open(context.backend, destination.family()))) {
        socket = &*own;
    }
    if (socket != nullptr) {
        // Only the low eight bits of the TTL are passed on: 255 stays 255, but 256 becomes 0.
        const EchoOutcome outcome = socket->echo(destination, params.dataSize, uint8_t(params.ttl & 0xff),
                                                 params.typeOfService, params.timeoutMs, cancel);
        result.status = outcome.status;
        result.address = outcome.address;
        result.roundTripMicros = outcome.roundTripMicros;
        // Whole milliseconds, rounded down: 1999 microseconds give 1, and 999 give 0, so a time of
        // 0 can belong to a real reply.
        result.roundTripTime = outcome.roundTripMicros / 1000;
    } else {
        // The address stays unspecified here, which also skips the name lookup below.
        result.status = kStatusGeneralFailure;
    }
    // Also for a router's answer (time exceeded): the route's nodes get names too.
    if (!result.address.isUnspecified() && params.reverseLookup) {
        // A cancel during this lookup replaces even a successful echo's status, so the probe then
        // counts as unanswered although address and times remain filled in. A lookup that merely
        // finds no name leaves the status alone and the host name empty.
        auto answer = context.resolver().lookupAddress(result.address, cancel);
        if (answer.abandoned)
            result.status = kStatusCancelled;
        else
            result.hostName = std::move(answer.name).value_or(std::string{});
    }
}

// Both tests are needed: a router's time-exceeded answer has an address but a nonzero status, and
// a fresh result has status 0 but no address.
bool answered(const EchoResult& result) { return !result.address.isUnspecified() && result.status == 0; }

// Out of memory or a failing library call: the probe still ends in a result, with whatever
// status it had reached.
void contain(EchoResult& result)
{
    // Status 0 without an address would look like a probe that never ran. If the echo had already
    // succeeded and only the name lookup threw, the result is kept and still counts as answered.
    if (result.status == 0 && result.address.isUnspecified())
        result.status = kStatusGeneralFailure;
}

}  // namespace

bool echoProbe(const ProbeContext& context, std::string_view host, const EchoParams& params, EchoResult& result,
               const CancelSignal* cancel)
{
    // Callers may reuse one result for many probes, so nothing of the last one may remain; the
    // zero status is also what the check before the echo relies on.
    result = EchoResult{};
    try {
        IpAddress destination;
        // An address literal never reaches the resolver, so params.family matters only for names.
        if (const auto literal = parseAddress(host)) {
            destination = *literal;
        } else if (auto answer = context.resolver().lookupName(host, params.family, cancel); answer.found) {
            destination = answer.found->addresses.front();
        } else {
            result.status = answer.abandoned ? kStatusCancelled : kStatusDnsLookupFailed;
        }
        // Still 0 means that a destination was found; a failed or cancelled lookup has set its own
        // status by now.
        if (result.status == 0)
            probe(context, destination, params, result, cancel, nullptr);
    } catch (...) {
        contain(result);
    }
    return answered(result);
}

bool echoProbe(const ProbeContext& context, const IpAddress& destination, const EchoParams& params,
               EchoResult& result, const CancelSignal* cancel, EchoSockets* sockets)
{
    result = EchoResult{};
    try {
        probe(context, destination, params, result, cancel, sockets);
    } catch (...) {
        contain(result);
    }
    return answered(result);
}

bool probeHost(const ProbeContext& context, const ProbeKind& kind, std::string_view host, const EchoParams& params,
               EchoResult& result, const CancelSignal* cancel)
{
    // ICMP takes the echo path above; the other protocols go through a Prober made for this one
    // call.
    if (kind.protocol == ProbeProtocol::Icmp)
        return echoProbe(context, host, params, result, cancel);
    result = EchoResult{};
    try {
        IpAddress destination;
        if (const auto literal = parseAddress(host)) {
            destination = *literal;
        } else if (auto answer = context.resolver().lookupName(host, params.family, cancel); answer.found) {
            destination = answer.found->addresses.front();
        } else {
            result.status = answer.abandoned ? kStatusCancelled : kStatusDnsLookupFailed;
            return false;
        }
        Prober prober(kind, context.backend);
        const ProbeRequest request{destination, uint8_t(params.ttl & 0xff), params.typeOfService, params.dataSize};
        // A batch of one request, so its outcome is the first. Should none come back, at() throws
        // and the catch below turns that into a general failure.
        const EchoOutcome outcome = prober.run({&request, 1}, params.timeoutMs, cancel).at(0);
        // Copied before the name lookup, so an exception there cannot lose the measured reply.
        result.status = outcome.status;
        result.address = outcome.address;
        result.roundTripMicros = outcome.roundTripMicros;
        result.roundTripTime = outcome.roundTripMicros / 1000;
        if (!result.address.isUnspecified() && params.reverseLookup) {
            auto answer = context.resolver().lookupAddress(result.address, cancel);
            if (answer.abandoned)
                result.status = kStatusCancelled;
            else
                result.hostName = std::move(answer.name).value_or(std::string{});
        }
    } catch (...) {
        contain(result);
    }
    return answered(result);
}

}  // namespace tarvelin
