// Reading quoted probes out of ICMP errors, and matching them to the probes in flight.
#include "probes/QuotedProbe.h"

#include "probes/IcmpPacket.h"
#include "shared/StatusCodes.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tarvelin {

namespace {

constexpr uint8_t kProtocolIcmp = 1;
constexpr uint8_t kProtocolTcp = 6;
constexpr uint8_t kProtocolUdp = 17;
constexpr size_t kTransportQuote = 8;  // the least a router quotes after the IP header
constexpr size_t kUdpHeader = 8;

// Reads two bytes in network order, high byte first: 0x01 0xbb gives 443. It checks no bounds, so
// each caller makes sure of the size first.
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// The ICMP number depends on the family: 1 inside an IPv6 quote, or 58 inside an IPv4 one, names
// no probe of ours and gives nullopt.
std::optional<ProbeProtocol> protocolOf(uint8_t number, bool v6)
{
    if (number == (v6 ? icmp::v6::kNextHeaderIcmp : kProtocolIcmp))
        return ProbeProtocol::Icmp;
    if (number == kProtocolUdp)
        return ProbeProtocol::Udp;
    if (number == kProtocolTcp)
        return ProbeProtocol::Tcp;
    return std::nullopt;
}

// The families number their errors differently (type 3 is destination unreachable in ICMP but time
// exceeded in ICMPv6), so the type means nothing without v6.
bool isErrorType(uint8_t type, bool v6)
{
    if (v6)
        return type == icmp::v6::kDestinationUnreachable || type == icmp::v6::kPacketTooBig ||
               type == icmp::v6::kTimeExceeded || type == icmp::v6::kParameterProblem;
    return type == icmp::kDestinationUnreachable || type == icmp::kSourceQuench ||
           type == icmp::kTimeExceeded || type == icmp::kParameterProblem;
}

}  // namespace

std::optional<QuotedProbe> parseQuotedTransport(ProbeProtocol protocol, bool v6,
                                                std::span<const uint8_t> bytes)
{
    // Keeps the fixed offsets read below (up to byte 7) in bounds, and both subspan calls valid: a
    // quote of exactly 8 bytes yields empty data.
    if (bytes.size() < kTransportQuote)
        return std::nullopt;
    QuotedProbe q;
    q.protocol = protocol;
    switch (protocol) {
    case ProbeProtocol::Icmp:
        if (bytes[0] != (v6 ? icmp::v6::kEchoRequest : icmp::kEchoRequest) || bytes[1] != 0)
            return std::nullopt;
        // The identifier takes the place of the source port, as in ProbeKey, so quoteMatches() can
        // compare the two directly.
        q.sourcePort = get16(bytes.data() + 4);
        q.sequence = get16(bytes.data() + 6);
        // A view, not a copy: the caller's buffer must outlive the returned quote.
        q.data = bytes.subspan(icmp::kHeaderSize);
        break;
    case ProbeProtocol::Udp:
        q.sourcePort = get16(bytes.data());
        q.destinationPort = get16(bytes.data() + 2);
        q.udpLength = get16(bytes.data() + 4);
        q.hasUdpLength = true;
        q.data = bytes.subspan(kUdpHeader);
        break;
    case ProbeProtocol::Tcp:
        q.sourcePort = get16(bytes.data());
        q.destinationPort = get16(bytes.data() + 2);
        // The flags lie beyond the 8 bytes required above. With a shorter quote hasTcpFlags stays
        // false and quoteMatches() goes by the ports alone.
        if (bytes.size() > 13) {
            q.tcpFlags = bytes[13];
            q.hasTcpFlags = true;
        }
        break;
    }
    return q;
}

std::optional<QuotedProbe> parseErrorQueueQuote(ProbeProtocol protocol, bool v6,
                                                std::span<const uint8_t> bytes,
                                                const IpAddress& destination,
                                                uint16_t destinationPort, uint16_t ownPort)
{
    std::optional<QuotedProbe> q;
    if (protocol == ProbeProtocol::Udp) {
        // No minimum size here: even an empty quote gives a result. hasUdpLength stays false, so
        // quoteMatches() does not compare a length that was never quoted.
        q = QuotedProbe{};
        q->protocol = protocol;
        q->sourcePort = ownPort;
        q->destinationPort = destinationPort;
        q->data = bytes;
    } else {
        q = parseQuotedTransport(protocol, v6, bytes);
    }
    if (q && destination.family() != IpAddress::Family::None)
        q->destination = destination;
    return q;
}

// Finds the transport header's offset (at) and protocol (next) by family, then leaves the rest to
// parseQuotedTransport().
std::optional<QuotedProbe> parseQuotedError(std::span<const uint8_t> icmpMessage, bool v6)
{
    if (icmpMessage.size() < icmp::kHeaderSize || !isErrorType(icmpMessage[0], v6))
        return std::nullopt;
    const auto quoted = icmpMessage.subspan(icmp::kHeaderSize);
    IpAddress destination;
    uint8_t next = 0;
    size_t at = 0;
    if (v6) {
        if (quoted.size() < icmp::v6::kIpHeader || (quoted[0] >> 4) != 6)
            return std::nullopt;
        std::array<uint8_t, 16> address{};
        std::memcpy(address.data(), quoted.data() + 24, address.size());
        destination = IpAddress::fromV6(address);
        next = quoted[6];
        at = icmp::v6::kIpHeader;
        // Extension headers a probe may carry; each step moves on by at least 8 bytes, so the
        // walk ends within the quote.
        for (bool more = true; more;) {
            switch (next) {
            case 0:   // hop-by-hop options
            case 43:  // routing
            case 60:  // destination options
                if (quoted.size() < at + 8)
                    return std::nullopt;
                next = quoted[at];
                // The length byte counts units of 8 bytes beyond the first 8: a value of 2 moves
                // on by 24. This may step past the end of the quote; the next header's size check
                // or the one after the walk catches that.
                at += (size_t(quoted[at + 1]) + 1) * 8;
                break;
            case 44:  // fragment: only the first one holds the transport header
                // The mask keeps the 13-bit offset and drops the low three bits, so 0x0001 (first
                // fragment, more to follow) passes and 0x0008 (8 bytes in) does not.
                if (quoted.size() < at + 8 || (get16(quoted.data() + at + 2) & 0xfff8) != 0)
                    return std::nullopt;
                next = quoted[at];
                at += 8;
                break;
            default:
                more = false;
            }
        }
    } else {
        if (quoted.size() < icmp::kMinIpHeader || (quoted[0] >> 4) != 4)
            return std::nullopt;
        // The low nibble counts 32-bit words: 0x45 gives 20 bytes, 0x46 gives 24 with options.
        at = size_t(quoted[0] & 0x0f) * 4;
        if (at < icmp::kMinIpHeader || at > quoted.size())
            return std::nullopt;
        // Masks out the flag bits, so a quote with don't-fragment (0x4000) or more-fragments
        // (0x2000) set and offset 0 still passes.
        if ((get16(quoted.data() + 6) & 0x1fff) != 0)
            return std::nullopt;  // a later fragment: no transport header in it
        uint32_t address = 0;
        std::memcpy(&address, quoted.data() + 16, 4);
        destination = IpAddress::fromV4(address);
        next = quoted[9];
    }
    const auto protocol = protocolOf(next, v6);
    // The size check has to come before subspan(), whose offset must not exceed the size.
    if (!protocol || at > quoted.size())
        return std::nullopt;
    auto q = parseQuotedTransport(*protocol, v6, quoted.subspan(at));
    if (q)
        q->destination = destination;
    return q;
}

bool quoteMatches(const QuotedProbe& quote, const ProbeKey& probe)
{
    if (quote.protocol != probe.protocol)
        return false;
    if (quote.destination.family() != IpAddress::Family::None && quote.destination != probe.destination)
        return false;
    // As much of the token as the quote holds: routers that quote 8 bytes leave none of it.
    auto tokenMatches = [&] {
        // Bounded by the data sent as well as by the quote: with dataSize 4 and 20 bytes quoted,
        // only 4 are compared. Without data on either side the token counts as matching.
        const size_t tokenSize = std::min<size_t>(probe.dataSize, sizeof probe.token);
        const size_t n = std::min(tokenSize, quote.data.size());
        return n == 0 || std::memcmp(quote.data.data(), &probe.token, n) == 0;
    };
    switch (probe.protocol) {
    case ProbeProtocol::Icmp:
        return quote.sourcePort == probe.sourcePort && quote.sequence == probe.sequence && tokenMatches();
    case ProbeProtocol::Udp:
        return quote.sourcePort == probe.sourcePort && quote.destinationPort == probe.destinationPort &&
               (!quote.hasUdpLength || quote.udpLength == kUdpHeader + probe.dataSize) && tokenMatches();
    case ProbeProtocol::Tcp:
        // Other flag bits are ignored: 0x02 and 0xc2 pass, 0x12 (SYN with ACK) does not.
        if (quote.hasTcpFlags && ((quote.tcpFlags & 0x02) == 0 || (quote.tcpFlags & 0x10) != 0))
            return false;  // not our SYN: SYN set, ACK clear
        return quote.sourcePort == probe.sourcePort && quote.destinationPort == probe.destinationPort;
    }
    return false;
}

uint32_t quotedErrorStatus(ProbeProtocol protocol, bool v6, uint8_t type, uint8_t code,
                           bool fromDestination)
{
    const uint32_t status = v6 ? icmp::statusOf6(type, code) : icmp::statusOf(type, code);
    // A port unreachable from any other node keeps its error status, as does one about an ICMP
    // probe, which has no port to reach.
    if (protocol != ProbeProtocol::Icmp && status == kStatusPortUnreachable && fromDestination)
        return 0;
    return status;
}

}  // namespace tarvelin
