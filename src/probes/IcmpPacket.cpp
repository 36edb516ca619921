// Building and decoding ICMP echo packets, and the ICMP-to-StatusCode table.
#include "probes/IcmpPacket.h"

#include "shared/StatusCodes.h"

#include <array>
#include <cstring>

namespace tarvelin::icmp {

namespace {

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// The IPv4 header at the start of bytes: its length, or 0 when it is not a sound one.
size_t ipHeaderLength(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kMinIpHeader || (bytes[0] >> 4) != 4)
        return 0;
    const size_t length = size_t(bytes[0] & 0x0f) * 4;
    if (length < kMinIpHeader || length > bytes.size())
        return 0;
    return length;
}

bool isError(uint8_t type)
{
    return type == kDestinationUnreachable || type == kSourceQuench || type == kTimeExceeded ||
           type == kParameterProblem;
}

}  // namespace

uint16_t checksum(std::span<const uint8_t> bytes)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2)
        sum += get16(bytes.data() + i);
    if (i < bytes.size())
        sum += uint32_t(bytes[i]) << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return uint16_t(~sum);
}

std::vector<uint8_t> buildEchoRequest(uint16_t identifier, uint16_t sequence,
                                      std::span<const uint8_t> data, bool icmp6)
{
    std::vector<uint8_t> packet(kHeaderSize + data.size());
    packet[0] = icmp6 ? v6::kEchoRequest : kEchoRequest;
    packet[4] = uint8_t(identifier >> 8);
    packet[5] = uint8_t(identifier);
    packet[6] = uint8_t(sequence >> 8);
    packet[7] = uint8_t(sequence);
    if (!data.empty())
        std::memcpy(packet.data() + kHeaderSize, data.data(), data.size());
    if (icmp6)
        return packet;
    const uint16_t sum = checksum(packet);
    packet[2] = uint8_t(sum >> 8);
    packet[3] = uint8_t(sum);
    return packet;
}

std::optional<Message> parseIcmp(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kHeaderSize)
        return std::nullopt;
    Message m;
    m.type = bytes[0];
    m.code = bytes[1];
    if (m.type == kEchoReply) {
        m.kind = Message::Kind::EchoReply;
        m.identifier = get16(bytes.data() + 4);
        m.sequence = get16(bytes.data() + 6);
        m.data = bytes.subspan(kHeaderSize);
        return m;
    }
    if (!isError(m.type))
        return std::nullopt;
    // An error quotes the offending datagram: its IP header and at least 8 bytes after it.
    const auto quoted = bytes.subspan(kHeaderSize);
    const size_t innerHeader = ipHeaderLength(quoted);
    if (innerHeader == 0 || quoted.size() < innerHeader + kHeaderSize)
        return std::nullopt;
    if (quoted[9] != 1)  // the quoted datagram is not ICMP
        return std::nullopt;
    const auto inner = quoted.subspan(innerHeader);
    if (inner[0] != kEchoRequest)
        return std::nullopt;
    m.kind = Message::Kind::Error;
    uint32_t quotedDestination = 0;
    std::memcpy(&quotedDestination, quoted.data() + 16, 4);
    m.quotedDestination = IpAddress::fromV4(quotedDestination);
    m.identifier = get16(inner.data() + 4);
    m.sequence = get16(inner.data() + 6);
    m.data = inner.subspan(kHeaderSize);
    return m;
}

std::optional<Message> parseIpPacket(std::span<const uint8_t> bytes)
{
    const size_t header = ipHeaderLength(bytes);
    if (header == 0 || bytes[9] != 1)
        return std::nullopt;
    // Trust the IP total length over the read size, but never beyond what was read.
    size_t total = get16(bytes.data() + 2);
    if (total < header || total > bytes.size())
        total = bytes.size();
    auto m = parseIcmp(bytes.subspan(header, total - header));
    if (m) {
        uint32_t source = 0;
        std::memcpy(&source, bytes.data() + 12, 4);
        m->source = IpAddress::fromV4(source);
    }
    return m;
}

std::optional<Message> parseIcmp6(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kHeaderSize)
        return std::nullopt;
    Message m;
    m.type = bytes[0];
    m.code = bytes[1];
    if (m.type == v6::kEchoReply) {
        m.kind = Message::Kind::EchoReply;
        m.identifier = get16(bytes.data() + 4);
        m.sequence = get16(bytes.data() + 6);
        m.data = bytes.subspan(kHeaderSize);
        return m;
    }
    if (m.type != v6::kDestinationUnreachable && m.type != v6::kPacketTooBig &&
        m.type != v6::kTimeExceeded && m.type != v6::kParameterProblem)
        return std::nullopt;
    // The error quotes as much of the offending packet as fits in the minimum MTU, starting with
    // its IPv6 header.
    const auto quoted = bytes.subspan(kHeaderSize);
    if (quoted.size() < v6::kIpHeader || (quoted[0] >> 4) != 6)
        return std::nullopt;
    uint8_t next = quoted[6];
    size_t at = v6::kIpHeader;
    // Walk the extension headers an echo request may carry; each step moves on by at least 8
    // bytes, so the walk ends within the quote.
    while (next != v6::kNextHeaderIcmp) {
        if (quoted.size() < at + 8)
            return std::nullopt;
        switch (next) {
        case 0:   // hop-by-hop options
        case 43:  // routing
        case 60:  // destination options
            next = quoted[at];
            at += (size_t(quoted[at + 1]) + 1) * 8;
            break;
        case 44:  // fragment: only the first one holds the ICMPv6 header
            if ((get16(quoted.data() + at + 2) & 0xfff8) != 0)
                return std::nullopt;
            next = quoted[at];
            at += 8;
            break;
        default:
            return std::nullopt;  // not ICMPv6, or a header we cannot see through
        }
    }
    if (quoted.size() < at + kHeaderSize)
        return std::nullopt;
    const auto inner = quoted.subspan(at);
    if (inner[0] != v6::kEchoRequest)
        return std::nullopt;
    m.kind = Message::Kind::Error;
    std::array<uint8_t, 16> destination{};
    std::memcpy(destination.data(), quoted.data() + 24, destination.size());
    m.quotedDestination = IpAddress::fromV6(destination);
    m.identifier = get16(inner.data() + 4);
    m.sequence = get16(inner.data() + 6);
    m.data = inner.subspan(kHeaderSize);
    return m;
}

uint32_t statusOf(uint8_t type, uint8_t code)
{
    switch (type) {
    case kEchoReply:
        return 0;
    case kTimeExceeded:
        return code == 1 ? kStatusTtlExpiredReassembly : kStatusTtlExpired;  // in transit / during reassembly
    case kDestinationUnreachable:
        switch (code) {
        case 0: return kStatusNetUnreachable;  // network
        case 1: return kStatusHostUnreachable;  // host
        case 2: return kStatusProtocolUnreachable;  // protocol
        case 3: return kStatusPortUnreachable;  // port
        case 4: return kStatusPacketTooBig;  // fragmentation needed: packet too big
        case 5: return kStatusBadRoute;  // source route failed: bad route
        default: return kStatusHostUnreachable; // administratively prohibited and the rest
        }
    case kParameterProblem:
        return kStatusParameterProblem;
    case kSourceQuench:
        return kStatusSourceQuench;
    default:
        return kStatusHostUnreachable;
    }
}

}  // namespace tarvelin::icmp

namespace tarvelin::icmp {

uint32_t statusOf6(uint8_t type, uint8_t code)
{
    switch (type) {
    case v6::kEchoReply:
        return 0;
    case v6::kTimeExceeded:
        return code == 1 ? kStatusTtlExpiredReassembly : kStatusTtlExpired;  // hop limit / reassembly
    case v6::kPacketTooBig:
        return kStatusPacketTooBig;
    case v6::kParameterProblem:
        return kStatusParameterProblem;
    case v6::kDestinationUnreachable:
        switch (code) {
        case 0: return kStatusNetUnreachable;   // no route to destination
        case 2: return kStatusNetUnreachable;   // beyond the scope of the source address
        case 3: return kStatusHostUnreachable;  // address unreachable
        case 4: return kStatusPortUnreachable;  // port unreachable
        case 7: return kStatusBadRoute;         // error in a source routing header
        default: return kStatusHostUnreachable; // prohibited, policy, reject route and the rest
        }
    default:
        return kStatusHostUnreachable;
    }
}

}  // namespace tarvelin::icmp
