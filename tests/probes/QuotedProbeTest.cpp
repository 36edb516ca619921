// The probe kinds' text, and quoted packets to probe identities: ICMP echo, UDP and TCP quotes of
// both families as routers send them back (IP header and 8 bytes, or the whole datagram behind
// IPv6 extension headers), truncated ones, and quotes that differ from a probe in one field.
#include "shared/ProbeKind.h"
#include "probes/QuotedProbe.h"
#include "shared/StatusCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tarvelin::test {
namespace {

TEST(ProbeKindText, ReadsTheThreeFormsStrictly)
{
    struct Case {
        const char* text;
        std::optional<ProbeKind> kind;
    } cases[] = {
        {"icmp", ProbeKind{}},
        {"udp:27015", ProbeKind{ProbeProtocol::Udp, 27015}},
        {"tcp:1", ProbeKind{ProbeProtocol::Tcp, 1}},
        {"tcp:65535", ProbeKind{ProbeProtocol::Tcp, 65535}},
        {"tcp:65536", std::nullopt},
        {"udp:0", std::nullopt},
        {"udp:080", std::nullopt},
        {"udp:", std::nullopt},
        {"udp:+80", std::nullopt},
        {"udp:80 ", std::nullopt},
        {" udp:80", std::nullopt},
        {"udp:8o", std::nullopt},
        {"udp:999999", std::nullopt},
        {"UDP:80", std::nullopt},
        {"icmp:7", std::nullopt},
        {"sctp:80", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseProbeKind(c.text), c.kind) << '"' << c.text << '"';
        if (c.kind) {
            EXPECT_EQ(probeKindText(*c.kind), c.text);
        }
    }
}

constexpr uint8_t kIcmp = 1, kTcp = 6, kUdp = 17, kIcmp6 = 58;
const IpAddress kDestination4 = *IpAddress::parse("203.0.113.10");
const IpAddress kDestination6 = *IpAddress::parse("2001:db8::cb00:710a");
constexpr uint16_t kPort = 33434, kOwnPort = 40001, kSequence = 0x1234;
constexpr uint64_t kToken = 0x1122334455667788ull;

std::vector<uint8_t> tokenData(size_t size)
{
    std::vector<uint8_t> data(size, 0);
    std::memcpy(data.data(), &kToken, std::min(size, sizeof kToken));
    return data;
}

void put16(std::vector<uint8_t>& v, size_t at, uint16_t value)
{
    v[at] = uint8_t(value >> 8);
    v[at + 1] = uint8_t(value);
}

// A probe's transport part as it left: the echo request, UDP datagram or TCP SYN, 16 data bytes
// for ICMP and UDP.
std::vector<uint8_t> transport(ProbeProtocol protocol, bool v6)
{
    std::vector<uint8_t> t;
    const auto data = tokenData(16);
    switch (protocol) {
    case ProbeProtocol::Icmp:
        t = {uint8_t(v6 ? 128 : 8), 0, 0, 0, 0, 0, 0, 0};
        put16(t, 4, kOwnPort);
        put16(t, 6, kSequence);
        t.insert(t.end(), data.begin(), data.end());
        break;
    case ProbeProtocol::Udp:
        t.assign(8, 0);
        put16(t, 0, kOwnPort);
        put16(t, 2, kPort);
        put16(t, 4, uint16_t(8 + data.size()));
        t.insert(t.end(), data.begin(), data.end());
        break;
    case ProbeProtocol::Tcp:
        t.assign(20, 0);
        put16(t, 0, kOwnPort);
        put16(t, 2, kPort);
        t[4] = 0xde, t[5] = 0xad, t[6] = 0xbe, t[7] = 0xef;  // the sequence number
        t[12] = 0x50;
        t[13] = 0x02;  // SYN
        break;
    }
    return t;
}

uint8_t protocolNumber(ProbeProtocol p, bool v6)
{
    return p == ProbeProtocol::Udp ? kUdp : p == ProbeProtocol::Tcp ? kTcp : v6 ? kIcmp6 : kIcmp;
}

// The error message a router sends back: ICMP header (time exceeded), the probe's IP header
// (IPv6: with a hop-by-hop header first when asked), then the transport part, of which the first
// `quoted` bytes are kept (all of it for -1).
std::vector<uint8_t> errorQuoting(const std::vector<uint8_t>& t, uint8_t protocol, bool v6, int quoted,
                                  bool hopByHop = false, const IpAddress* destination = nullptr)
{
    const IpAddress& to = destination != nullptr ? *destination : (v6 ? kDestination6 : kDestination4);
    std::vector<uint8_t> m = {uint8_t(v6 ? 3 : 11), 0, 0, 0, 0, 0, 0, 0};
    if (v6) {
        std::vector<uint8_t> ip(40, 0);
        ip[0] = 0x60;
        ip[6] = hopByHop ? 0 : protocol;
        ip[7] = 1;
        ip[8] = 0x20, ip[9] = 0x01, ip[10] = 0x0d, ip[11] = 0xb8;
        std::memcpy(ip.data() + 24, to.bytes().data(), 16);
        m.insert(m.end(), ip.begin(), ip.end());
        if (hopByHop) {
            const std::vector<uint8_t> ext = {protocol, 0, 5, 2, 0, 0, 1, 0};  // router alert
            m.insert(m.end(), ext.begin(), ext.end());
        }
    } else {
        std::vector<uint8_t> ip(20, 0);
        ip[0] = 0x45;
        ip[8] = 1;
        ip[9] = protocol;
        const uint32_t address = to.v4();
        std::memcpy(ip.data() + 16, &address, 4);
        m.insert(m.end(), ip.begin(), ip.end());
    }
    const size_t keep = quoted < 0 ? t.size() : std::min(t.size(), size_t(quoted));
    m.insert(m.end(), t.begin(), t.begin() + ptrdiff_t(keep));
    return m;
}

ProbeKey keyOf(ProbeProtocol protocol, bool v6)
{
    ProbeKey k;
    k.protocol = protocol;
    k.destination = v6 ? kDestination6 : kDestination4;
    k.sourcePort = kOwnPort;
    k.destinationPort = protocol == ProbeProtocol::Icmp ? 0 : kPort;
    k.sequence = protocol == ProbeProtocol::Icmp ? kSequence : 0;
    k.dataSize = protocol == ProbeProtocol::Tcp ? 0 : 16;
    k.token = kToken;
    return k;
}

const char* nameOf(ProbeProtocol p) { return p == ProbeProtocol::Udp ? "udp" : p == ProbeProtocol::Tcp ? "tcp" : "icmp"; }

// Every kind over both families, from the whole ICMP error (raw socket) and from the transport
// part alone (error queue): what a router quotes matches; a shorter quote, another field, or a
// quote of another protocol does not.
TEST(QuotedProbe, TableOfQuotesToProbes)
{
    struct Case {
        const char* name;
        int quoted;                       // transport bytes kept; -1: all
        bool hopByHop;                    // IPv6 only: behind a hop-by-hop header
        void (*spoil)(std::vector<uint8_t>& transport, ProbeProtocol);  // null: as sent
        bool otherDestination;
        bool otherProtocol;               // the quoted IP header names another protocol
        bool matches;
    };
    const Case cases[] = {
        {"eight_bytes", 8, false, nullptr, false, false, true},
        {"whole_datagram", -1, false, nullptr, false, false, true},
        {"behind_extension_header", -1, true, nullptr, false, false, true},
        {"truncated_to_seven", 7, false, nullptr, false, false, false},
        {"truncated_to_four", 4, false, nullptr, false, false, false},
        {"nothing_quoted", 0, false, nullptr, false, false, false},
        {"other_destination", -1, false, nullptr, true, false, false},
        {"other_protocol", -1, false, nullptr, false, true, false},
        {"other_source_port_or_identifier", 8, false,
         [](std::vector<uint8_t>& t, ProbeProtocol p) { t[p == ProbeProtocol::Icmp ? 5 : 1] ^= 1; }, false, false,
         false},
        {"other_destination_port_or_sequence", 8, false,
         [](std::vector<uint8_t>& t, ProbeProtocol p) { t[p == ProbeProtocol::Icmp ? 7 : 3] ^= 1; }, false, false,
         false},
        // The token tells two probes with the same ports or sequence apart once data is quoted;
        // TCP carries none and its quote does not hold it (the kernel checks the sequence).
        {"other_data_quoted", -1, false, [](std::vector<uint8_t>& t, ProbeProtocol p) {
             if (p != ProbeProtocol::Tcp)
                 t[p == ProbeProtocol::Icmp ? 8 : 8] ^= 0xff;
             else
                 t[13] = 0x12;  // a SYN-ACK is not our SYN
         }, false, false, false},
        {"other_data_not_quoted", 8, false,
         [](std::vector<uint8_t>& t, ProbeProtocol p) {
             if (p != ProbeProtocol::Tcp)
                 t[8] ^= 0xff;
         },
         false, false, true},
    };
    const IpAddress other4 = *IpAddress::parse("203.0.113.11");
    const IpAddress other6 = *IpAddress::parse("2001:db8::cb00:710b");
    for (const bool v6 : {false, true}) {
        for (const ProbeProtocol p : {ProbeProtocol::Icmp, ProbeProtocol::Udp, ProbeProtocol::Tcp}) {
            for (const Case& c : cases) {
                if (c.hopByHop && !v6)
                    continue;
                SCOPED_TRACE(std::string(nameOf(p)) + (v6 ? " v6 " : " v4 ") + c.name);
                std::vector<uint8_t> t = transport(p, v6);
                if (c.spoil != nullptr)
                    c.spoil(t, p);
                const uint8_t number = c.otherProtocol ? (p == ProbeProtocol::Udp ? kTcp : kUdp) : protocolNumber(p, v6);
                const auto message = errorQuoting(t, number, v6, c.quoted, c.hopByHop,
                                                  c.otherDestination ? (v6 ? &other6 : &other4) : nullptr);
                const ProbeKey key = keyOf(p, v6);
                const auto whole = parseQuotedError(message, v6);
                EXPECT_EQ(whole.has_value() && quoteMatches(*whole, key), c.matches) << "from the ICMP error";
                if (c.hopByHop || c.otherDestination || c.otherProtocol)
                    continue;  // the error queue's quote starts after the IP header
                const size_t keep = c.quoted < 0 ? t.size() : std::min(t.size(), size_t(c.quoted));
                const auto part = parseQuotedTransport(p, v6, std::span(t).first(keep));
                EXPECT_EQ(part.has_value() && quoteMatches(*part, key), c.matches) << "from the transport header";
                // A UDP socket's error queue leaves the header out: the ports are the socket's
                // and msg_name's. The kernel hands over no quote shorter than the header.
                const auto destination = v6 ? kDestination6 : kDestination4;
                std::optional<QuotedProbe> queued;
                if (p != ProbeProtocol::Udp)
                    queued = parseErrorQueueQuote(p, v6, std::span(t).first(keep), destination, kPort, kOwnPort);
                else if (keep >= 8)
                    queued = parseErrorQueueQuote(p, v6, std::span(t).subspan(8, keep - 8), destination,
                                                  uint16_t(t[2] << 8 | t[3]), uint16_t(t[0] << 8 | t[1]));
                else
                    continue;
                EXPECT_EQ(queued.has_value() && quoteMatches(*queued, key), c.matches) << "from the error queue";
            }
        }
    }
}

// What a UDP quote must also agree on, and a quote of the other family's echo.
TEST(QuotedProbe, UdpLengthAndEchoTypeOfTheFamily)
{
    std::vector<uint8_t> udp = transport(ProbeProtocol::Udp, false);
    ProbeKey key = keyOf(ProbeProtocol::Udp, false);
    key.dataSize = 15;  // another probe of the same ports with one byte less
    EXPECT_FALSE(quoteMatches(*parseQuotedTransport(ProbeProtocol::Udp, false, udp), key));
    // An ICMPv6 echo request quoted under ICMP, and the other way round, is nobody's echo.
    EXPECT_FALSE(parseQuotedTransport(ProbeProtocol::Icmp, false, transport(ProbeProtocol::Icmp, true)));
    EXPECT_FALSE(parseQuotedTransport(ProbeProtocol::Icmp, true, transport(ProbeProtocol::Icmp, false)));
    // A later IPv4 fragment holds no transport header.
    auto message = errorQuoting(transport(ProbeProtocol::Udp, false), kUdp, false, -1);
    message[8 + 6] = 0x00, message[8 + 7] = 0xb9;
    EXPECT_FALSE(parseQuotedError(message, false));
    // An echo reply is not an error.
    message[0] = 0;
    EXPECT_FALSE(parseQuotedError(message, false));
}

TEST(QuotedProbe, PortUnreachableFromTheDestinationMeansItAnswered)
{
    struct Case {
        ProbeProtocol protocol;
        bool v6;
        uint8_t type, code;
        bool fromDestination;
        uint32_t status;
    } cases[] = {
        {ProbeProtocol::Udp, false, 3, 3, true, 0},
        {ProbeProtocol::Udp, true, 1, 4, true, 0},
        {ProbeProtocol::Tcp, false, 3, 3, true, 0},
        {ProbeProtocol::Udp, false, 3, 3, false, kStatusPortUnreachable},
        {ProbeProtocol::Icmp, false, 3, 3, true, kStatusPortUnreachable},
        {ProbeProtocol::Udp, false, 11, 0, false, kStatusTtlExpired},
        {ProbeProtocol::Tcp, true, 3, 0, false, kStatusTtlExpired},
        {ProbeProtocol::Udp, false, 3, 13, true, kStatusHostUnreachable},
        {ProbeProtocol::Tcp, true, 1, 1, true, kStatusHostUnreachable},
        {ProbeProtocol::Udp, false, 3, 1, false, kStatusHostUnreachable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quotedErrorStatus(c.protocol, c.v6, c.type, c.code, c.fromDestination), c.status)
            << nameOf(c.protocol) << (c.v6 ? " v6 " : " v4 ") << int(c.type) << "/" << int(c.code);
}

}  // namespace
}  // namespace tarvelin::test
