// The probe kinds' text form.
#include "shared/ProbeKind.h"

namespace tarvelin {

std::optional<ProbeKind> parseProbeKind(std::string_view text)
{
    // ICMP has no port, so the default kind (Icmp, port 0) is already the whole answer.
    if (text == "icmp")
        return ProbeKind{};
    ProbeKind kind;
    if (text.starts_with("udp:"))
        kind.protocol = ProbeProtocol::Udp;
    else if (text.starts_with("tcp:"))
        kind.protocol = ProbeProtocol::Tcp;
    else
        return std::nullopt;
    // Both prefixes are four characters long, so one offset serves them; a prefix of another
    // length would need its own.
    const std::string_view digits = text.substr(4);
    // At most five digits, no leading zero: one way to write each port.
    if (digits.empty() || digits.size() > 5 || digits[0] == '0')
        return std::nullopt;
    uint32_t port = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Five digits reach at most 99999, so the sum cannot overflow 32 bits and the range check
        // can wait until after the loop.
        port = port * 10 + uint32_t(c - '0');
    }
    // "tcp:70000" ends here. Port 0 needs no check, as its leading zero was refused above.
    if (port > 65535)
        return std::nullopt;
    kind.port = uint16_t(port);
    return kind;
}

std::string probeKindText(const ProbeKind& kind)
{
    switch (kind.protocol) {
    case ProbeProtocol::Udp:
        return "udp:" + std::to_string(kind.port);
    case ProbeProtocol::Tcp:
        return "tcp:" + std::to_string(kind.port);
    // ICMP leaves the switch for the return below, which drops any port the kind holds.
    case ProbeProtocol::Icmp:
        break;
    }
    return "icmp";
}

std::string probeKindDescription(const ProbeKind& kind)
{
    switch (kind.protocol) {
    case ProbeProtocol::Udp:
        return "UDP to port " + std::to_string(kind.port);
    case ProbeProtocol::Tcp:
        return "TCP to port " + std::to_string(kind.port);
    case ProbeProtocol::Icmp:
        break;
    }
    return "ICMP echo";
}

}  // namespace tarvelin
