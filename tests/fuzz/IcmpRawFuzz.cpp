// Fuzz target: the answer decoder of the raw ICMP backend (icmp::parseIpPacket), which gets whole
// IPv4 packets. The IP layer is checked here (sound header, protocol ICMP, total length trusted
// only within what was read, the sender taken from it); the ICMP message inside must decode as
// the datagram backend decodes it. Answers built from the input, wrapped in IP headers with
// options and followed by link-layer padding, must decode back to their request.
#include "IcmpChecks.h"

namespace {

using namespace tarvelin;

void checkIpDecoding(std::span<const uint8_t> bytes, const std::optional<icmp::Message>& m)
{
    const size_t header = bytes.empty() ? 0 : size_t(bytes[0] & 0x0f) * 4;
    const bool sound = bytes.size() >= 20 && (bytes[0] >> 4) == 4 && header >= 20 &&
                       header <= bytes.size() && bytes[9] == 1;
    if (!sound) {
        FUZZ_CHECK(!m);
        return;
    }
    size_t total = fuzz::read16(&bytes[2]);
    if (total < header || total > bytes.size())
        total = bytes.size();
    const auto message = bytes.subspan(header, total - header);
    const auto inner = icmp::parseIcmp(message);
    fuzz::checkIcmpDecoding(message, inner);
    FUZZ_CHECK(inner.has_value() == m.has_value());
    if (!m)
        return;
    FUZZ_CHECK(m->source == IpAddress::fromV4(fuzz::raw32(&bytes[12])));
    FUZZ_CHECK(m->kind == inner->kind && m->type == inner->type && m->code == inner->code);
    FUZZ_CHECK(m->identifier == inner->identifier && m->sequence == inner->sequence);
    FUZZ_CHECK(m->quotedDestination == inner->quotedDestination);
    FUZZ_CHECK(fuzz::sameSpan(m->data, inner->data));
}

std::vector<uint8_t> wrap(std::span<const uint8_t> message, size_t options, uint32_t source, size_t padding)
{
    auto packet = fuzz::ipHeader(options, uint16_t(20 + options * 4 + message.size()), source, 0x0200000au);
    packet.insert(packet.end(), message.begin(), message.end());
    packet.insert(packet.end(), padding, 0xee);  // beyond the total length: not ours to read
    return packet;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    checkIpDecoding(bytes, icmp::parseIpPacket(bytes));

    const auto built = fuzz::buildAnswers(bytes);
    // Keep the whole packet within the 16-bit total length.
    if (!built || built->reply.size() > 60000)
        return 0;
    const size_t options = built->sequence % 11;
    const size_t padding = built->identifier % 47;
    const uint32_t source = built->destination ^ 0x01010101u;
    const auto replyPacket = wrap(built->reply, options, source, padding);
    const auto errorPacket = wrap(built->error, options, source, padding);
    const auto reply = icmp::parseIpPacket(replyPacket);
    const auto error = icmp::parseIpPacket(errorPacket);
    checkIpDecoding(replyPacket, reply);
    checkIpDecoding(errorPacket, error);
    fuzz::checkDecodedAnswers(*built, reply, error);
    FUZZ_CHECK(reply->source == IpAddress::fromV4(source) && error->source == IpAddress::fromV4(source));
    return 0;
}
