// EchoProbe: one ICMP echo to a host given by name or address, and what came back.
#pragma once

#include "probes/EchoSocket.h"
#include "shared/IpAddress.h"
#include "shared/ProbeKind.h"
#include "shared/ProbeSettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

class CancelSignal;
class NameService;

// What every probe needs besides its own settings: the echo sockets to use and the resolver.
struct ProbeContext {
    EchoBackend backend = EchoBackend::Automatic;
    NameService* names = nullptr;  // null: the system's resolver
    NameService& resolver() const;
};

// Outcome of one echo. All fields are zeroed at the start of every probe.
struct EchoResult {
    IpAddress address;                    // who answered; no address = nobody
    std::optional<std::string> hostName;  // reverse name; none = no lookup made, "" = no name
    uint32_t status = 0;                  // StatusCode; 0 = echo reply
    uint32_t roundTripTime = 0;           // whole milliseconds, truncated
    uint32_t roundTripMicros = 0;         // the same time in microseconds (for measurements)
};

// One echo's own settings.
struct EchoParams {
    uint16_t dataSize = 0;
    uint16_t ttl = 64;        // the TTL (hop limit for IPv6): only its low 8 bits travel
    uint8_t typeOfService = 0;
    uint32_t timeoutMs = 1500;
    bool reverseLookup = true;  // name whoever answered
    AddressFamily family = AddressFamily::Automatic;  // what a name resolves to
};

// Sends one echo request and waits for the reply or the time-out. host: an address of either
// family (may be followed by white space) or a name. Returns true exactly when address is set and
// status is 0; a name that does not resolve gives 11021, no echo socket 11023.
// cancel: once fired, the name lookups and the echo wait end at once and status is
// kStatusCancelled (EchoSocket.h), whatever else the result holds; such a result is not to be
// shown.
bool echoProbe(const ProbeContext& context, std::string_view host, const EchoParams& params, EchoResult& result,
               const CancelSignal* cancel = nullptr);
// The same for an address already known (polling's rows): no name lookup. sockets: kept open
// from one call to the next (EchoSocket.h); null opens one for this echo alone.
bool echoProbe(const ProbeContext& context, const IpAddress& destination, const EchoParams& params,
               EchoResult& result, const CancelSignal* cancel = nullptr, EchoSockets* sockets = nullptr);

// One probe of any kind to host, as echoProbe: an ICMP echo, or a UDP datagram or TCP SYN to
// the kind's port, which counts as answered when the destination answers it (status 0).
bool probeHost(const ProbeContext& context, const ProbeKind& kind, std::string_view host, const EchoParams& params,
               EchoResult& result, const CancelSignal* cancel = nullptr);

}  // namespace tarvelin
