// EchoProbe: one ICMP echo to a host given by name or dotted address, and what came back.
#pragma once

#include "shared/IpAddress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

class CancelSignal;
class EchoSockets;

// Outcome of one echo. All fields are zeroed at the start of every probe.
struct EchoResult {
    IpAddress address;                    // who answered; no address = nobody
    std::optional<std::string> hostName;  // reverse name; none = no lookup made, "" = no name
    uint32_t status = 0;                  // StatusCode; 0 = echo reply
    uint32_t roundTripTime = 0;           // whole milliseconds, truncated
    uint32_t roundTripMicros = 0;         // the same time in microseconds (for measurements)
};

inline constexpr uint32_t kEchoNoReverseLookup = 0x1;  // flags bit 0

// Sends one echo request and waits for the reply or the time-out. host: an address of either
// family (may be followed by white space) or a name, resolved in the family the options name.
// ttl (the hop limit for IPv6): only its low 8 bits travel. Returns true exactly when Address is
// set and Status is 0; also leaves Status in the thread's last-error slot.
// cancel: once fired, the name lookups and the echo wait end at once and Status is
// kStatusCancelled (EchoSocket.h), whatever else the result holds; such a result is not to be
// shown.
bool echoProbe(std::string_view host, uint16_t dataSize, uint16_t ttl, uint8_t typeOfService,
               uint32_t timeoutMs, uint32_t flags, EchoResult& result,
               const CancelSignal* cancel = nullptr);
// The same for an address already known (the poll engine's rows): no name lookup. sockets: kept
// open from one call to the next (EchoSocket.h); null opens one for this echo alone.
bool echoProbe(const IpAddress& destination, uint16_t dataSize, uint16_t ttl, uint8_t typeOfService,
               uint32_t timeoutMs, uint32_t flags, EchoResult& result,
               const CancelSignal* cancel = nullptr, EchoSockets* sockets = nullptr);

}  // namespace tarvelin
