// The ICMP packet layer of the echo facility: building echo requests, decoding what comes back
// (echo replies and the errors that quote our requests), and the StatusCode of an ICMP answer,
// for ICMP over IPv4 and ICMPv6. Pure functions over bytes; no sockets here.
#pragma once

#include "shared/IpAddress.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvelin::icmp {

inline constexpr uint8_t kEchoReply = 0;
inline constexpr uint8_t kDestinationUnreachable = 3;
inline constexpr uint8_t kSourceQuench = 4;
inline constexpr uint8_t kEchoRequest = 8;
inline constexpr uint8_t kTimeExceeded = 11;
inline constexpr uint8_t kParameterProblem = 12;

inline constexpr size_t kHeaderSize = 8;     // type, code, checksum, identifier, sequence
inline constexpr size_t kMinIpHeader = 20;
inline constexpr size_t kMaxIpHeader = 60;
// The largest echo data one IPv4 datagram can carry: 65535 - 20 (IP) - 8 (ICMP).
inline constexpr size_t kMaxEchoData = 65507;

// ICMPv6: the same header layout under other type numbers.
namespace v6 {
inline constexpr uint8_t kDestinationUnreachable = 1;
inline constexpr uint8_t kPacketTooBig = 2;
inline constexpr uint8_t kTimeExceeded = 3;
inline constexpr uint8_t kParameterProblem = 4;
inline constexpr uint8_t kEchoRequest = 128;
inline constexpr uint8_t kEchoReply = 129;
inline constexpr size_t kIpHeader = 40;  // the fixed IPv6 header; extension headers follow it
inline constexpr uint8_t kNextHeaderIcmp = 58;
// The largest echo data one IPv6 packet without a jumbo option can carry: 65535 - 8 (ICMPv6).
inline constexpr size_t kMaxEchoData = 65527;
}  // namespace v6

// The Internet checksum (one's complement of the one's complement sum) of the bytes.
uint16_t checksum(std::span<const uint8_t> bytes);

// An echo request: header with identifier, sequence and checksum, followed by the data. An ICMPv6
// request (type 128) leaves the checksum 0: it covers the IPv6 pseudo-header, and the kernel
// fills it in on both kinds of ICMPv6 socket.
std::vector<uint8_t> buildEchoRequest(uint16_t identifier, uint16_t sequence,
                                      std::span<const uint8_t> data, bool icmp6 = false);

// What one received ICMP message says about an echo request.
struct Message {
    enum class Kind {
        EchoReply,  // an echo reply: identifier, sequence and data are its own
        Error,      // an error quoting an echo request: identifier, sequence and data are the
                    // quoted request's, quotedDestination where that request was going
    };
    Kind kind = Kind::EchoReply;
    uint8_t type = 0;
    uint8_t code = 0;
    IpAddress source;                // sender (from the IP header; no address without one)
    uint16_t identifier = 0;
    uint16_t sequence = 0;
    IpAddress quotedDestination;     // Error only
    std::span<const uint8_t> data;   // echo data (of the reply, or as much of ours as was quoted)
};

// Decodes an ICMP message that starts with its ICMP header (as a datagram ICMP socket delivers
// it). None for anything that is neither an echo reply nor an error quoting an echo request.
std::optional<Message> parseIcmp(std::span<const uint8_t> bytes);

// Decodes an IPv4 packet that starts with its IP header (as a raw ICMP socket delivers it).
std::optional<Message> parseIpPacket(std::span<const uint8_t> bytes);

// Decodes an ICMPv6 message that starts with its ICMPv6 header (as both kinds of ICMPv6 socket
// deliver it: the kernel never hands the IPv6 header to an ICMPv6 socket). An error must quote an
// IPv6 header whose chain of extension headers (hop-by-hop, routing, destination options, a first
// fragment) leads to an ICMPv6 echo request with at least its 8 header bytes. None for anything
// else. source stays empty: the sender is the socket's to tell.
std::optional<Message> parseIcmp6(std::span<const uint8_t> bytes);

// StatusCode of an ICMP answer: 0 for an echo reply, 11013/11014 for time exceeded, 11002 to
// 11012 for the unreachables, 11015 parameter problem, 11016 source quench; 11003 for any other
// unreachable code and for error types without a code of their own.
uint32_t statusOf(uint8_t type, uint8_t code);

// StatusCode of an ICMPv6 answer (the table is in docs/icmp-status.md): 0 for an echo reply;
// time exceeded 11013 (hop limit) and 11014 (reassembly); packet too big 11009; parameter problem
// 11015; destination unreachable: no route 11002, beyond the scope of the source 11002, address
// unreachable 11003, port 11005, error in a source routing header 11012, prohibited, policy,
// reject route and any other code 11003.
uint32_t statusOf6(uint8_t type, uint8_t code);

}  // namespace tarvelin::icmp
