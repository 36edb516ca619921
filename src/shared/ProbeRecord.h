// What the monitor hands on of a watched route: each route as traced, and each probe of it as it
// landed. The recording, the metrics feed and the alerts take these and nothing else, so each can
// be built and tested without an engine.
#pragma once

#include "shared/IpAddress.h"
#include "shared/ProbeKind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

// One hop of a traced route.
struct RouteHop {
    uint16_t hop = 0;           // its TTL
    IpAddress address;          // unspecified for a hop that never answered the trace
    std::string name;           // its reverse name; empty when it has none or none was asked

    friend bool operator==(const RouteHop&, const RouteHop&) = default;
};

// A route as one trace found it; a new one comes whenever the monitor traces a changed route.
struct RouteRecord {
    std::string target;         // the watched host as the user named it (a game server's name or a host)
    IpAddress destination;      // what the target resolved to
    int64_t timeMs = 0;         // when the trace ended, wall clock, ms since the epoch (UTC)
    ProbeKind probe;            // what the probes send
    std::vector<RouteHop> hops; // in hop order, silent hops included; the last one the destination
                                // when it answered

    friend bool operator==(const RouteRecord&, const RouteRecord&) = default;
};

// One probe of a watched route.
struct ProbeRecord {
    std::string target;         // as in its RouteRecord
    uint16_t hop = 0;           // the hop probed
    IpAddress address;          // the address probed
    bool destination = false;   // the hop is the target itself (what the player feels)
    int64_t timeMs = 0;         // when it went out, wall clock, ms since the epoch (UTC)
    std::optional<uint32_t> roundTripMicros;  // none: lost
    ProbeKind probe;

    friend bool operator==(const ProbeRecord&, const ProbeRecord&) = default;
};

// Who takes the monitor's records. Called on the monitor's probing threads, so an implementation
// only takes note and returns at once: it never waits for a disk, a client or a desktop.
class ProbeSink {
public:
    virtual ~ProbeSink() = default;
    virtual void onRoute(const RouteRecord& route) = 0;
    virtual void onProbe(const ProbeRecord& probe) = 0;
};

}  // namespace tarvelin
