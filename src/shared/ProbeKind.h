// ProbeKind: what a probe sends (ICMP echo, a UDP datagram to a port, a TCP SYN to a port), and
// its text form "icmp", "udp:PORT", "tcp:PORT" as options, server lines and the report mode
// write it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

enum class ProbeProtocol : uint8_t { Icmp, Udp, Tcp };

struct ProbeKind {
    ProbeProtocol protocol = ProbeProtocol::Icmp;
    uint16_t port = 0;  // UDP or TCP destination port, 1 to 65535; 0 for ICMP

    friend bool operator==(const ProbeKind&, const ProbeKind&) = default;
};

// "icmp", "udp:PORT" or "tcp:PORT" (lower case, PORT 1 to 65535 in decimal digits without sign,
// blanks or leading zeros); none for anything else.
std::optional<ProbeKind> parseProbeKind(std::string_view text);

// The text parseProbeKind() reads back to the same kind.
std::string probeKindText(const ProbeKind& kind);

// The kind as a report says it: "ICMP echo", "UDP to port 27015", "TCP to port 443".
std::string probeKindDescription(const ProbeKind& kind);

}  // namespace tarvelin
