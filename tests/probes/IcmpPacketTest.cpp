// The ICMP packet layer: decoding tables of ICMP packets as the two socket kinds deliver them and
// of ICMPv6 messages, the checksum, and the ICMP- and ICMPv6-to-StatusCode tables.
#include "probes/IcmpPacket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin::icmp {
namespace {

using Bytes = std::vector<uint8_t>;

// Takes the left operand by value and appends to that copy, so a packet can be written as a chain
// from the outermost header inwards.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

uint32_t addr(const char* dotted)
{
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

// No address for none.
IpAddress address(const char* text) { return text ? IpAddress::parse(text).value_or(IpAddress{}) : IpAddress{}; }

// An IPv4 header (20 bytes, or more with options) carrying `payload` bytes of protocol proto.
Bytes ipHeader(const char* from, const char* to, uint8_t proto, size_t payload, size_t options = 0)
{
    // The options stay zero. Their size must be a multiple of 4, because the header length is
    // counted in 32-bit words.
    Bytes h(20 + options, 0);
    // Version 4 in the high half, header length in words in the low half: 20 bytes give 0x45, and
    // 8 bytes of options make it 28 / 4 = 7, so 0x47.
    h[0] = uint8_t(0x40 | ((20 + options) / 4));
    // The total length covers the header too, so a payload of 18 gives 38. The payload is only
    // declared here: the caller appends the bytes, and some cases append more or fewer on purpose.
    // The header checksum stays zero, so cases that expect a message also need a parser that does
    // not reject it for that.
    const size_t total = h.size() + payload;
    h[2] = uint8_t(total >> 8);
    h[3] = uint8_t(total);
    h[8] = 64;
    h[9] = proto;
    const uint32_t s = addr(from), d = addr(to);
    std::memcpy(&h[12], &s, 4);
    std::memcpy(&h[16], &d, 4);
    return h;
}

// Identifier and sequence go in high byte first: 300 becomes 0x01, 0x2c. The checksum bytes stay
// zero. Error messages pass 0 for both fields, since the numbers that matter there are in the
// quoted request.
Bytes icmpHeader(uint8_t type, uint8_t code, uint16_t id, uint16_t seq)
{
    return {type, code, 0, 0, uint8_t(id >> 8), uint8_t(id), uint8_t(seq >> 8), uint8_t(seq)};
}

// Our echo request as a router quotes it: its IP header and its first 8 bytes.
Bytes quotedRequest(uint16_t id, uint16_t seq, const char* to = "203.0.113.10", uint8_t type = 8)
{
    // 28 bytes in all, so an error that carries this quote declares a payload of 8 + 28 = 36.
    // Passing type 0 turns the quote into an echo reply, which must not be taken for our request.
    return ipHeader("198.18.0.1", to, 1, 8) + icmpHeader(type, 0, id, seq);
}

struct PacketCase {
    const char* name;
    bool withIpHeader;  // as a raw socket delivers it
    Bytes bytes;
    // When this is none, the fields below are never compared, so such cases leave them at their
    // defaults.
    std::optional<Message::Kind> kind;  // none: not ours to look at
    uint8_t type = 0;
    uint8_t code = 0;
    uint16_t id = 0;
    uint16_t seq = 0;
    size_t dataSize = 0;
    const char* source = nullptr;  // none: no address
    const char* quotedTo = nullptr;
};

class IcmpPacketParse : public ::testing::TestWithParam<PacketCase> {};

TEST_P(IcmpPacketParse, Decodes)
{
    const PacketCase& c = GetParam();
    // The raw form starts at the IP header, which also supplies the source address. The other form
    // starts at the ICMP header, so its cases expect no source.
    const auto m = c.withIpHeader ? parseIpPacket(c.bytes) : parseIcmp(c.bytes);
    // This must stop the test on a mismatch: past the return below, both optionals are known to
    // hold a value and are dereferenced.
    ASSERT_EQ(m.has_value(), c.kind.has_value());
    if (!m)
        return;
    EXPECT_EQ(m->kind, *c.kind);
    EXPECT_EQ(m->type, c.type);
    EXPECT_EQ(m->code, c.code);
    // For an error, identifier and sequence are those of the quoted request. The table's error
    // headers carry 0 there, so reading the outer header by mistake would show up.
    EXPECT_EQ(m->identifier, c.id);
    EXPECT_EQ(m->sequence, c.seq);
    // For an error this counts the quoted bytes after the request's 8-byte header: the unreachable
    // case with four extra bytes expects 4.
    EXPECT_EQ(m->data.size(), c.dataSize);
    EXPECT_EQ(m->source, address(c.source));
    EXPECT_EQ(m->quotedDestination, address(c.quotedTo));
}

// Ten bytes, so a reply that carries them declares a payload of 8 + 10 = 18.
const Bytes kData = {0xde, 0xad, 0xbe, 0xef, 0, 0, 0, 0, 0, 0};

// The declared lengths decide several cases. The padded reply has 6 bytes past its total length of
// 28 and must still report no data. The short quote declares 32 = 8 + 20 + 4, leaving only half of
// the request's ICMP header. A first byte of 0x4f claims a 60-byte header in a 31-byte packet.
// Case names become test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Packets, IcmpPacketParse,
    ::testing::Values(
        PacketCase{"DatagramEchoReply", false, icmpHeader(0, 0, 0x1234, 7) + kData,
                   Message::Kind::EchoReply, 0, 0, 0x1234, 7, 10},
        PacketCase{"DatagramEchoReplyWithoutData", false, icmpHeader(0, 0, 1, 65535),
                   Message::Kind::EchoReply, 0, 0, 1, 65535, 0},
        PacketCase{"RawEchoReply", true,
                   ipHeader("203.0.113.10", "198.18.0.1", 1, 18) + icmpHeader(0, 0, 0xbeef, 300) + kData,
                   Message::Kind::EchoReply, 0, 0, 0xbeef, 300, 10, "203.0.113.10"},
        PacketCase{"RawEchoReplyWithIpOptions", true,
                   ipHeader("203.0.113.10", "198.18.0.1", 1, 8, 8) + icmpHeader(0, 0, 2, 3),
                   Message::Kind::EchoReply, 0, 0, 2, 3, 0, "203.0.113.10"},
        PacketCase{"RawEchoReplyPaddedPastTotalLength", true,
                   ipHeader("203.0.113.10", "198.18.0.1", 1, 8) + icmpHeader(0, 0, 2, 3) + Bytes(6, 0),
                   Message::Kind::EchoReply, 0, 0, 2, 3, 0, "203.0.113.10"},
        PacketCase{"RawTimeExceeded", true,
                   ipHeader("192.0.2.1", "198.18.0.1", 1, 36) + icmpHeader(11, 0, 0, 0) + quotedRequest(0x4242, 9),
                   Message::Kind::Error, 11, 0, 0x4242, 9, 0, "192.0.2.1", "203.0.113.10"},
        PacketCase{"RawHostUnreachableQuotingMoreData", true,
                   ipHeader("192.0.2.9", "198.18.0.1", 1, 40) + icmpHeader(3, 1, 0, 0) +
                       quotedRequest(5, 6) + Bytes{1, 2, 3, 4},
                   Message::Kind::Error, 3, 1, 5, 6, 4, "192.0.2.9", "203.0.113.10"},
        PacketCase{"DatagramParameterProblem", false, icmpHeader(12, 0, 0, 0) + quotedRequest(8, 9),
                   Message::Kind::Error, 12, 0, 8, 9, 0, nullptr, "203.0.113.10"},
        PacketCase{"ErrorQuotingUdpIsNotOurs", true,
                   ipHeader("192.0.2.1", "198.18.0.1", 1, 36) + icmpHeader(3, 3, 0, 0) +
                       ipHeader("198.18.0.1", "203.0.113.10", 17, 8) + Bytes(8, 0),
                   std::nullopt},
        PacketCase{"ErrorQuotingAnEchoReplyIsNotOurs", true,
                   ipHeader("192.0.2.1", "198.18.0.1", 1, 36) + icmpHeader(11, 0, 0, 0) +
                       quotedRequest(1, 1, "203.0.113.10", 0),
                   std::nullopt},
        PacketCase{"ErrorWithShortQuote", true,
                   ipHeader("192.0.2.1", "198.18.0.1", 1, 32) + icmpHeader(11, 0, 0, 0) +
                       ipHeader("198.18.0.1", "203.0.113.10", 1, 8) + Bytes{8, 0, 0, 0},
                   std::nullopt},
        PacketCase{"EchoRequestIsNotAnAnswer", true,
                   ipHeader("198.18.0.1", "127.0.0.1", 1, 8) + icmpHeader(8, 0, 1, 1), std::nullopt},
        PacketCase{"RedirectIsNotAnAnswer", false, icmpHeader(5, 1, 0, 0) + quotedRequest(1, 1),
                   std::nullopt},
        PacketCase{"ShorterThanAnIcmpHeader", false, Bytes{0, 0, 0, 0, 0, 0, 0}, std::nullopt},
        PacketCase{"ShorterThanAnIpHeader", true, Bytes(19, 0x45), std::nullopt},
        PacketCase{"NotIpVersion4", true, Bytes{0x60} + Bytes(39, 0), std::nullopt},
        PacketCase{"HeaderLengthPastTheEnd", true, Bytes{0x4f} + Bytes(30, 0), std::nullopt},
        PacketCase{"NotIcmp", true, ipHeader("203.0.113.10", "198.18.0.1", 6, 8) + icmpHeader(0, 0, 1, 1),
                   std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// An IPv6 header carrying `payload` bytes after it, the first of them of type next.
Bytes ip6Header(const char* to, uint8_t next, size_t payload)
{
    Bytes h(40, 0);
    h[0] = 0x60;
    // Unlike the IPv4 total length, this leaves out the 40 bytes of the header itself.
    h[4] = uint8_t(payload >> 8);
    h[5] = uint8_t(payload);
    h[6] = next;
    h[7] = 1;
    inet_pton(AF_INET6, "2001:db8:ffff::1", &h[8]);
    inet_pton(AF_INET6, to, &h[24]);
    return h;
}

TEST(Icmp6Packet, Decodes)
{
    const char* to = "2001:db8::cb00:710a";
    const Bytes request = icmpHeader(128, 0, 0x4242, 9) + kData;
    // Each case that decodes uses identifier 0x4242 and sequence 9, which the loop checks as
    // constants. A quote may be cut short: the too-big case declares 18 bytes but holds 8, and
    // still counts as ours with no data. Extension headers are followed by their type, 0 to 44 to
    // 58. In the later fragment the offset field 0x0008 means 8 bytes in, so what follows is not
    // the start of a request, even though it looks like one.
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<Message::Kind> kind;
        size_t dataSize = 0;
    } cases[] = {
        {"EchoReply", icmpHeader(129, 0, 0x4242, 9) + kData, Message::Kind::EchoReply, 10},
        {"TimeExceeded", icmpHeader(3, 0, 0, 0) + ip6Header(to, 58, request.size()) + request,
         Message::Kind::Error, 10},
        {"PacketTooBigQuotingEightBytes", icmpHeader(2, 0, 0, 0) + ip6Header(to, 58, 18) + icmpHeader(128, 0, 0x4242, 9),
         Message::Kind::Error, 0},
        {"BehindHopByHopAndFragment",
         icmpHeader(1, 3, 0, 0) + ip6Header(to, 0, 34) + Bytes{44, 0, 1, 4, 0, 0, 0, 0} +
             Bytes{58, 0, 0, 0, 0, 0, 0, 1} + icmpHeader(128, 0, 0x4242, 9) + Bytes{1, 2},
         Message::Kind::Error, 2},
        {"LaterFragmentIsNotOurs",
         icmpHeader(3, 1, 0, 0) + ip6Header(to, 44, 16) + Bytes{58, 0, 0, 8, 0, 0, 0, 1} +
             icmpHeader(128, 0, 0x4242, 9),
         std::nullopt},
        {"QuotingUdpIsNotOurs", icmpHeader(1, 4, 0, 0) + ip6Header(to, 17, 8) + icmpHeader(128, 0, 0x4242, 9),
         std::nullopt},
        {"QuotingAnIcmpIpv4RequestIsNotOurs", icmpHeader(3, 0, 0, 0) + ip6Header(to, 58, 8) + icmpHeader(8, 0, 0x4242, 9),
         std::nullopt},
        {"QuoteCutInsideTheRequest", icmpHeader(3, 0, 0, 0) + ip6Header(to, 58, 8) + Bytes{128, 0, 0, 0},
         std::nullopt},
        {"IcmpV4EchoReplyIsNotAnAnswer", icmpHeader(0, 0, 0x4242, 9), std::nullopt},
        {"NeighbourSolicitation", icmpHeader(135, 0, 0, 0) + Bytes(16, 0), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto m = parseIcmp6(c.bytes);
        ASSERT_EQ(m.has_value(), c.kind.has_value()) << c.name;
        if (!m)
            continue;
        EXPECT_EQ(m->kind, *c.kind) << c.name;
        EXPECT_EQ(m->identifier, 0x4242) << c.name;
        EXPECT_EQ(m->sequence, 9) << c.name;
        EXPECT_EQ(m->data.size(), c.dataSize) << c.name;
        EXPECT_EQ(m->source, IpAddress{}) << c.name << ": the socket names the sender";
        // Only an error quotes a packet, so an echo reply must leave this address empty.
        EXPECT_EQ(m->quotedDestination, *c.kind == Message::Kind::Error ? address(to) : IpAddress{}) << c.name;
    }
}

// The 16-bit words add up to 0x2ddf0; folding the carry back in gives 0xddf0 + 2 = 0xddf2.
TEST(IcmpPacket, ChecksumMatchesTheStandardExample)
{
    // The worked example of the Internet checksum: sum 0xddf2, checksum its complement.
    EXPECT_EQ(checksum(Bytes{0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7}), 0x220d);
    // The lone byte is summed as 0xff00, whose complement is 0x00ff.
    EXPECT_EQ(checksum(Bytes{0xff}), 0x00ff) << "an odd byte counts as the high half";
    EXPECT_EQ(checksum(Bytes{}), 0xffff);
}

TEST(IcmpPacket, EchoRequestCarriesItsFieldsAndAValidChecksum)
{
    // Empty data, odd and even sizes: an odd size makes the checksum handle a last byte without a
    // partner.
    for (size_t size : {0u, 1u, 7u, 8u, 56u, 1473u}) {
        Bytes data(size, 0);
        // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so data copied
        // at a shifted position would not compare equal.
        for (size_t i = 0; i < size; ++i)
            data[i] = uint8_t(i * 7 + 1);
        const Bytes packet = buildEchoRequest(0xabcd, 0x0102, data);
        ASSERT_EQ(packet.size(), 8 + size);
        EXPECT_EQ(packet[0], kEchoRequest);
        EXPECT_EQ(packet[1], 0);
        EXPECT_EQ(packet[4], 0xab);
        EXPECT_EQ(packet[5], 0xcd);
        EXPECT_EQ(packet[6], 0x01);
        EXPECT_EQ(packet[7], 0x02);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), packet.begin() + 8));
        // Summing a packet together with its own correct checksum gives 0xffff, whose complement
        // is 0. This checks bytes 2 and 3 without working out their value here.
        EXPECT_EQ(checksum(packet), 0) << "size " << size;
    }
}

TEST(IcmpPacket, StatusOfEachAnswer)
{
    // Type 3 codes 6, 13 and 15 share the status of code 1, while type 12 gives one status for
    // both codes tried.
    struct Case {
        uint8_t type, code;
        uint32_t status;
    } cases[] = {
        {0, 0, 0},      {11, 0, 11013}, {11, 1, 11014}, {3, 0, 11002},  {3, 1, 11003},
        {3, 2, 11004},  {3, 3, 11005},  {3, 4, 11009},  {3, 5, 11012},  {3, 6, 11003},
        {3, 13, 11003}, {3, 15, 11003}, {12, 0, 11015}, {12, 2, 11015}, {4, 0, 11016},
    };
    // The casts make a failure print numbers; a uint8_t would be streamed as a character.
    for (const Case& c : cases)
        EXPECT_EQ(statusOf(c.type, c.code), c.status) << int(c.type) << "/" << int(c.code);
}

TEST(Icmp6Packet, StatusOfEachAnswer)
{
    // The type numbers differ from IPv4, hence the separate function: 3/0 is 11013 here but 11002
    // there. Code 255 of type 1 checks that an unassigned code still gets a status, 11003.
    struct Case {
        uint8_t type, code;
        uint32_t status;
    } cases[] = {
        {129, 0, 0},    {3, 0, 11013},  {3, 1, 11014},  {2, 0, 11009},  {4, 0, 11015},
        {4, 1, 11015},  {4, 2, 11015},  {1, 0, 11002},  {1, 1, 11003},  {1, 2, 11002},
        {1, 3, 11003},  {1, 4, 11005},  {1, 5, 11003},  {1, 6, 11003},  {1, 7, 11012},
        {1, 8, 11003},  {1, 255, 11003},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusOf6(c.type, c.code), c.status) << int(c.type) << "/" << int(c.code);
}

TEST(Icmp6Packet, EchoRequestLeavesTheChecksumToTheKernel)
{
    // The last argument selects the ICMPv6 form. Comparing the whole packet also proves that the
    // checksum bytes are zero, as icmpHeader leaves them; the ICMPv6 checksum covers the IP
    // addresses too, and the source is not among the arguments.
    const Bytes packet = buildEchoRequest(0xabcd, 0x0102, kData, true);
    EXPECT_EQ(packet, icmpHeader(128, 0, 0xabcd, 0x0102) + kData);
}

}  // namespace
}  // namespace tarvelin::icmp
