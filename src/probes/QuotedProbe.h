// QuotedProbe: what an ICMP error carries back of the probe it is about (the quoted packet), and
// the rules that tell which probe in flight, if any, it belongs to. Pure functions over bytes,
// for ICMP echo, UDP and TCP probes over IPv4 and IPv6; no sockets here.
#pragma once

#include "shared/ProbeKind.h"
#include "shared/IpAddress.h"

#include <cstdint>
#include <optional>
#include <span>

namespace tarvelin {

// The start of one of our probes as a node quoted it.
struct QuotedProbe {
    ProbeProtocol protocol = ProbeProtocol::Icmp;
    IpAddress destination;         // from the quoted IP header; none when the quote starts at
                                   // the transport header (a socket's error queue)
    uint16_t sourcePort = 0;       // UDP and TCP; the echo identifier for ICMP
    uint16_t destinationPort = 0;  // UDP and TCP; 0 for ICMP
    uint16_t sequence = 0;         // ICMP: the echo sequence number
    uint16_t udpLength = 0;        // UDP: the length field (header and data), when quoted
    bool hasUdpLength = false;
    uint8_t tcpFlags = 0;          // TCP: the flags byte, when quoted (hasTcpFlags)
    bool hasTcpFlags = false;
    std::span<const uint8_t> data; // UDP and ICMP: as much of the probe's data as was quoted
};

// The quoted packet from its transport header on. Needs the first 8 bytes (all that RFC 792
// makes a router quote); an ICMP quote must be an echo request of the family.
std::optional<QuotedProbe> parseQuotedTransport(ProbeProtocol protocol, bool v6,
                                                std::span<const uint8_t> bytes);

// The quote as a socket's error queue hands it over, with the quoted destination address and
// port the message names (msg_name) and the socket's own port. The kernel has found the socket by
// the quoted addresses and ports already, and hands over the quote from the ICMP or TCP header
// on, but for UDP from the data on (the UDP header is left out: its ports are the socket's).
std::optional<QuotedProbe> parseErrorQueueQuote(ProbeProtocol protocol, bool v6,
                                                std::span<const uint8_t> bytes,
                                                const IpAddress& destination,
                                                uint16_t destinationPort, uint16_t ownPort);

// A whole ICMP (v6 false) or ICMPv6 error message, from its ICMP header on, as a raw socket hands
// it over (IPv4: after the outer IP header): destination unreachable, time exceeded, parameter
// problem, source quench (IPv4) or packet too big (IPv6). The quoted IP header must be sound
// and of the family; an IPv6 quote may lead through hop-by-hop, routing and destination options
// headers and a first fragment. The quoted protocol (1 or 58, 17, 6) gives the quote's protocol.
std::optional<QuotedProbe> parseQuotedError(std::span<const uint8_t> icmpMessage, bool v6);

// What the prober knows of one probe it sent.
struct ProbeKey {
    ProbeProtocol protocol = ProbeProtocol::Icmp;
    IpAddress destination;
    uint16_t sourcePort = 0;       // UDP and TCP: the socket's own port; ICMP: the identifier
    uint16_t destinationPort = 0;  // UDP and TCP
    uint16_t sequence = 0;         // ICMP
    uint16_t dataSize = 0;         // data bytes sent (UDP and ICMP)
    uint64_t token = 0;            // the data's first min(8, dataSize) bytes, in memory order
};

// Whether the quote is of this probe:
//  - the same protocol (a UDP datagram that reads like an echo request is no echo request);
//  - the same destination, when the quote holds the IP header;
//  - ICMP: identifier and sequence, and as much of the token as was quoted;
//  - UDP: both ports, the length field (8 + dataSize) when quoted, and as much of the token as
//    was quoted;
//  - TCP: both ports, and the SYN flag (without ACK) when the flags were quoted. The quoted
//    sequence number is the kernel's to check: it drops an error whose sequence lies outside
//    the connection's window before it reaches the socket.
bool quoteMatches(const QuotedProbe& quote, const ProbeKey& probe);

// The StatusCode of an ICMP error (type and code of ICMP, or of ICMPv6 when v6) about a probe:
// icmp::statusOf() or icmp::statusOf6(), except that for a UDP or TCP probe a port unreachable
// sent by the probe's destination itself means that the destination answered: 0.
uint32_t quotedErrorStatus(ProbeProtocol protocol, bool v6, uint8_t type, uint8_t code,
                           bool fromDestination);

}  // namespace tarvelin
