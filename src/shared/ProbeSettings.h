// ProbeSettings: the probe settings one operation runs with, as a value. An operation copies
// them when it starts and nothing changes them while it runs; a Link Test simply runs with its
// own.
#pragma once

#include "shared/ProbeKind.h"

#include <cstdint>

namespace tarvelin {

// Which family names resolve to (the settings file's AddressFamily key).
enum class AddressFamily : uint16_t {
    Automatic = 0,  // the system's choice and order (getaddrinfo, AI_ADDRCONFIG)
    V4Only = 4,
    V6Only = 6,
};

struct ProbeSettings {
    uint16_t timeoutMs = 1500;   // one echo's time-out
    uint16_t ttl = 64;           // TTL (hop limit) of Ping and polling; only the low 8 bits travel
    uint16_t dataSize = 0;       // echo data of Ping and polling, bytes
    uint16_t pauseMs = 0;        // polling's pause after each row
    uint16_t attempts = 3;       // echo attempts of a Ping and of each traced hop
    uint16_t maxHops = 20;       // the last hop number a trace probes
    uint16_t firstHop = 1;       // the TTL of a trace's first probe
    bool reverseLookups = true;  // names of the hops and of whoever answers a Ping
    AddressFamily family = AddressFamily::Automatic;
    ProbeKind probe;             // what every probe sends: ICMP echo, or UDP or TCP to a port

    friend bool operator==(const ProbeSettings&, const ProbeSettings&) = default;
};

}  // namespace tarvelin
