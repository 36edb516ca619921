// Properties of the ICMP answer decoders shared by both fuzz targets: what a decoded message must
// say about the bytes it came from, and answers built the way a kernel or a router builds them
// that must decode to exactly the request they answer.
#pragma once

#include "FuzzCheck.h"
#include "probes/IcmpPacket.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace tarvelin::fuzz {

inline uint16_t read16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Four bytes as they stand, as the decoder keeps addresses (network byte order).
inline uint32_t raw32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The same bytes, not merely equal ones: a decoded span must point into the input.
inline bool sameSpan(std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    return a.size() == b.size() && (a.empty() || a.data() == b.data());
}

inline bool isErrorType(uint8_t type)
{
    return type == icmp::kDestinationUnreachable || type == icmp::kSourceQuench ||
           type == icmp::kTimeExceeded || type == icmp::kParameterProblem;
}

// What parseIcmp must make of bytes that start with an ICMP header: an echo reply is always
// taken; an error only when it quotes a sound IPv4 header (version 4, 20 to 60 bytes, all
// there) of an ICMP datagram and at least the 8 header bytes of an echo request after it.
inline void checkIcmpDecoding(std::span<const uint8_t> bytes, const std::optional<icmp::Message>& m)
{
    if (m) {
        FUZZ_CHECK(m->source == IpAddress{});  // no IP header, so no sender
        const uintptr_t begin = reinterpret_cast<uintptr_t>(bytes.data());
        const uintptr_t data = reinterpret_cast<uintptr_t>(m->data.data());
        FUZZ_CHECK(m->data.empty() || (data >= begin && data + m->data.size() <= begin + bytes.size()));
    }
    if (bytes.size() < icmp::kHeaderSize) {
        FUZZ_CHECK(!m);
        return;
    }
    const uint8_t type = bytes[0];
    if (type == icmp::kEchoReply) {
        FUZZ_CHECK(m);
        FUZZ_CHECK(m->kind == icmp::Message::Kind::EchoReply);
        FUZZ_CHECK(m->type == type && m->code == bytes[1]);
        FUZZ_CHECK(m->identifier == read16(&bytes[4]) && m->sequence == read16(&bytes[6]));
        FUZZ_CHECK(m->quotedDestination == IpAddress{});
        FUZZ_CHECK(sameSpan(m->data, bytes.subspan(icmp::kHeaderSize)));
        FUZZ_CHECK(icmp::statusOf(m->type, m->code) == 0);
        return;
    }
    if (!isErrorType(type)) {
        FUZZ_CHECK(!m);
        return;
    }
    const auto quote = bytes.subspan(icmp::kHeaderSize);
    const size_t innerHeader = quote.empty() ? 0 : size_t(quote[0] & 0x0f) * 4;
    const bool sound = quote.size() >= 20 && (quote[0] >> 4) == 4 && innerHeader >= 20 &&
                       quote.size() >= innerHeader + icmp::kHeaderSize && quote[9] == 1 &&
                       quote[innerHeader] == icmp::kEchoRequest;
    FUZZ_CHECK(sound == m.has_value());
    if (!sound)
        return;
    const auto request = quote.subspan(innerHeader);
    FUZZ_CHECK(m->kind == icmp::Message::Kind::Error);
    FUZZ_CHECK(m->type == type && m->code == bytes[1]);
    FUZZ_CHECK(m->quotedDestination == IpAddress::fromV4(raw32(&quote[16])));
    FUZZ_CHECK(m->identifier == read16(&request[4]) && m->sequence == read16(&request[6]));
    FUZZ_CHECK(sameSpan(m->data, request.subspan(icmp::kHeaderSize)));
    const uint32_t status = icmp::statusOf(m->type, m->code);
    FUZZ_CHECK(status >= 11002 && status <= 11016);
}

// What parseIcmp6 must make of bytes that start with an ICMPv6 header: an echo reply (129) is
// always taken; an error (1 to 4) only when it quotes a version-6 header whose chain of
// hop-by-hop, routing, destination-options and first-fragment headers, all within the quote,
// ends in ICMPv6 with at least the 8 header bytes of an echo request (128).
inline void checkIcmp6Decoding(std::span<const uint8_t> bytes, const std::optional<icmp::Message>& m)
{
    if (m) {
        FUZZ_CHECK(m->source == IpAddress{});
        const uintptr_t begin = reinterpret_cast<uintptr_t>(bytes.data());
        const uintptr_t data = reinterpret_cast<uintptr_t>(m->data.data());
        FUZZ_CHECK(m->data.empty() || (data >= begin && data + m->data.size() <= begin + bytes.size()));
    }
    if (bytes.size() < icmp::kHeaderSize) {
        FUZZ_CHECK(!m);
        return;
    }
    const uint8_t type = bytes[0];
    if (type == icmp::v6::kEchoReply) {
        FUZZ_CHECK(m && m->kind == icmp::Message::Kind::EchoReply);
        FUZZ_CHECK(m->identifier == read16(&bytes[4]) && m->sequence == read16(&bytes[6]));
        FUZZ_CHECK(sameSpan(m->data, bytes.subspan(icmp::kHeaderSize)));
        FUZZ_CHECK(icmp::statusOf6(m->type, m->code) == 0);
        return;
    }
    if (type < 1 || type > 4) {
        FUZZ_CHECK(!m);
        return;
    }
    // The chain walked again, the simple way.
    const auto quote = bytes.subspan(icmp::kHeaderSize);
    bool sound = quote.size() >= 40 && (quote[0] >> 4) == 6;
    size_t at = 40;
    uint8_t next = sound ? quote[6] : 0;
    while (sound && next != 58) {
        if (quote.size() < at + 8 || !(next == 0 || next == 43 || next == 60 || next == 44) ||
            (next == 44 && (read16(&quote[at + 2]) & 0xfff8) != 0)) {
            sound = false;
            break;
        }
        const size_t length = next == 44 ? 8 : (size_t(quote[at + 1]) + 1) * 8;
        next = quote[at];
        at += length;
    }
    sound = sound && quote.size() >= at + icmp::kHeaderSize && quote[at] == icmp::v6::kEchoRequest;
    FUZZ_CHECK(sound == m.has_value());
    if (!sound)
        return;
    const auto request = quote.subspan(at);
    std::array<uint8_t, 16> destination{};
    std::memcpy(destination.data(), &quote[24], 16);
    FUZZ_CHECK(m->kind == icmp::Message::Kind::Error);
    FUZZ_CHECK(m->type == type && m->code == bytes[1]);
    FUZZ_CHECK(m->quotedDestination == IpAddress::fromV6(destination));
    FUZZ_CHECK(m->identifier == read16(&request[4]) && m->sequence == read16(&request[6]));
    FUZZ_CHECK(sameSpan(m->data, request.subspan(icmp::kHeaderSize)));
    const uint32_t status = icmp::statusOf6(m->type, m->code);
    FUZZ_CHECK(status >= 11002 && status <= 11015);
}

// An ICMPv6 echo request built from the input, answered by an echo reply and by a time exceeded
// that quotes it behind a hop-by-hop header; both must decode to the request.
inline void checkIcmp6Answers(std::span<const uint8_t> input)
{
    if (input.size() < 8)
        return;
    const uint16_t identifier = read16(&input[0]);
    const uint16_t sequence = read16(&input[2]);
    const std::vector<uint8_t> data(input.begin() + 8, input.end());
    const auto request = icmp::buildEchoRequest(identifier, sequence, data, true);
    FUZZ_CHECK(request[0] == icmp::v6::kEchoRequest && request[2] == 0 && request[3] == 0);

    auto reply = request;
    reply[0] = icmp::v6::kEchoReply;
    const auto r = icmp::parseIcmp6(reply);
    checkIcmp6Decoding(reply, r);
    FUZZ_CHECK(r && r->identifier == identifier && r->sequence == sequence &&
               std::equal(r->data.begin(), r->data.end(), data.begin(), data.end()));

    std::array<uint8_t, 16> destination{0x20, 0x01, 0x0d, 0xb8};
    std::memcpy(&destination[12], &input[4], 4);
    const bool hopByHop = identifier & 1;
    std::vector<uint8_t> error = {icmp::v6::kTimeExceeded, uint8_t(sequence & 1), 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> header(40, 0);
    header[0] = 0x60;
    header[6] = hopByHop ? 0 : 58;
    header[7] = 1;
    std::memcpy(&header[24], destination.data(), 16);
    error.insert(error.end(), header.begin(), header.end());
    if (hopByHop)
        error.insert(error.end(), {58, 0, 1, 4, 0, 0, 0, 0});
    const size_t quotedData = std::min<size_t>(data.size(), sequence % 1300);
    error.insert(error.end(), request.begin(), request.begin() + long(icmp::kHeaderSize + quotedData));
    const auto e = icmp::parseIcmp6(error);
    checkIcmp6Decoding(error, e);
    FUZZ_CHECK(e && e->kind == icmp::Message::Kind::Error);
    FUZZ_CHECK(e->identifier == identifier && e->sequence == sequence);
    FUZZ_CHECK(e->quotedDestination == IpAddress::fromV6(destination));
    FUZZ_CHECK(e->data.size() == quotedData && std::equal(e->data.begin(), e->data.end(), data.begin()));
    FUZZ_CHECK(icmp::statusOf6(e->type, e->code) == (e->code == 1 ? 11014u : 11013u));
}

// A 20-byte IPv4 header plus optionsWords * 4 bytes of options (NOPs), protocol ICMP.
inline std::vector<uint8_t> ipHeader(size_t optionsWords, uint16_t totalLength, uint32_t source,
                                     uint32_t destination)
{
    std::vector<uint8_t> h(20 + optionsWords * 4, 1);  // 1 = the NOP option
    h[0] = uint8_t(0x40 | (5 + optionsWords));
    h[1] = 0;
    h[2] = uint8_t(totalLength >> 8);
    h[3] = uint8_t(totalLength);
    std::memset(&h[4], 0, 16);
    h[8] = 64;
    h[9] = 1;
    std::memcpy(&h[12], &source, 4);
    std::memcpy(&h[16], &destination, 4);
    const uint16_t sum = icmp::checksum(h);
    h[10] = uint8_t(sum >> 8);
    h[11] = uint8_t(sum);
    return h;
}

// An echo request built from the input, answered by an echo reply and by an error quoting it;
// both must decode to the request's identifier, sequence and data (as far as quoted).
// Returns the two answers as a datagram socket delivers them.
struct BuiltAnswers {
    std::vector<uint8_t> reply;
    std::vector<uint8_t> error;
    uint16_t identifier = 0;
    uint16_t sequence = 0;
    uint32_t destination = 0;
    std::vector<uint8_t> data;
    size_t quotedData = 0;  // how much of the data the error quotes
};

inline std::optional<BuiltAnswers> buildAnswers(std::span<const uint8_t> input)
{
    if (input.size() < 8)
        return std::nullopt;
    BuiltAnswers a;
    a.identifier = read16(&input[0]);
    a.sequence = read16(&input[2]);
    a.destination = raw32(&input[4]);
    a.data.assign(input.begin() + 8, input.end());
    const auto request = icmp::buildEchoRequest(a.identifier, a.sequence, a.data);
    FUZZ_CHECK(request.size() == icmp::kHeaderSize + a.data.size());
    FUZZ_CHECK(request[0] == icmp::kEchoRequest && request[1] == 0);
    FUZZ_CHECK(icmp::checksum(request) == 0);  // a receiver's check over the whole message

    a.reply = request;
    a.reply[0] = icmp::kEchoReply;

    // Routers quote the IP header (with its options) and at least 8 bytes after it; how many
    // options and how much more, the input says.
    const size_t options = a.identifier % 11;
    a.quotedData = std::min<size_t>(a.data.size(), a.sequence % 600);
    const auto quotedIp = ipHeader(options, uint16_t(20 + options * 4 + request.size()),
                                   0x0100a8c0u, a.destination);
    a.error = {icmp::kTimeExceeded, uint8_t(a.sequence & 1), 0, 0, 0, 0, 0, 0};
    a.error.insert(a.error.end(), quotedIp.begin(), quotedIp.end());
    a.error.insert(a.error.end(), request.begin(), request.begin() + long(icmp::kHeaderSize + a.quotedData));
    const uint16_t sum = icmp::checksum(a.error);
    a.error[2] = uint8_t(sum >> 8);
    a.error[3] = uint8_t(sum);
    return a;
}

inline void checkDecodedAnswers(const BuiltAnswers& a, const std::optional<icmp::Message>& reply,
                                const std::optional<icmp::Message>& error)
{
    FUZZ_CHECK(reply && reply->kind == icmp::Message::Kind::EchoReply);
    FUZZ_CHECK(reply->identifier == a.identifier && reply->sequence == a.sequence);
    FUZZ_CHECK(reply->data.size() == a.data.size() &&
               std::equal(reply->data.begin(), reply->data.end(), a.data.begin()));

    FUZZ_CHECK(error && error->kind == icmp::Message::Kind::Error);
    FUZZ_CHECK(error->type == icmp::kTimeExceeded);
    FUZZ_CHECK(error->identifier == a.identifier && error->sequence == a.sequence);
    FUZZ_CHECK(error->quotedDestination == IpAddress::fromV4(a.destination));
    FUZZ_CHECK(error->data.size() == a.quotedData &&
               std::equal(error->data.begin(), error->data.end(), a.data.begin()));
    FUZZ_CHECK(icmp::statusOf(error->type, error->code) == (error->code == 1 ? 11014u : 11013u));
}

}  // namespace tarvelin::fuzz
