// The ICMP packet layer of the echo facility: building echo requests, decoding what comes back
// (echo replies and the errors that quote our requests), and the StatusCode of an ICMP answer.
// Pure functions over bytes; no sockets here.
#pragma once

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

// The Internet checksum (one's complement of the one's complement sum) of the bytes.
uint16_t checksum(std::span<const uint8_t> bytes);

// An echo request: header with identifier, sequence and checksum, followed by the data.
std::vector<uint8_t> buildEchoRequest(uint16_t identifier, uint16_t sequence,
                                      std::span<const uint8_t> data);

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
    uint32_t source = 0;             // sender, network byte order (from the IP header; 0 without)
    uint16_t identifier = 0;
    uint16_t sequence = 0;
    uint32_t quotedDestination = 0;  // Error only, network byte order
    std::span<const uint8_t> data;   // echo data (of the reply, or as much of ours as was quoted)
};

// Decodes an ICMP message that starts with its ICMP header (as a datagram ICMP socket delivers
// it). None for anything that is neither an echo reply nor an error quoting an echo request.
std::optional<Message> parseIcmp(std::span<const uint8_t> bytes);

// Decodes an IPv4 packet that starts with its IP header (as a raw ICMP socket delivers it).
std::optional<Message> parseIpPacket(std::span<const uint8_t> bytes);

// StatusCode of an ICMP answer: 0 for an echo reply, 11013/11014 for time exceeded, 11002 to
// 11012 for the unreachables, 11015 parameter problem, 11016 source quench; 11003 for any other
// unreachable code and for error types without a code of their own.
uint32_t statusOf(uint8_t type, uint8_t code);

}  // namespace tarvelin::icmp
