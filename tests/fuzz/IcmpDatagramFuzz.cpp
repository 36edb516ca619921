// Fuzz target: the answer decoders that get messages without an IP header: ICMP on a datagram
// socket (icmp::parseIcmp) and ICMPv6 on either kind of socket (icmp::parseIcmp6). Any input is
// decoded by both and checked against what each must make of it; the input also makes echo
// requests whose replies and quoting errors must decode back to them.
#include "IcmpChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tarvelin;
    const std::span<const uint8_t> bytes(data, size);
    fuzz::checkIcmpDecoding(bytes, icmp::parseIcmp(bytes));
    fuzz::checkIcmp6Decoding(bytes, icmp::parseIcmp6(bytes));
    fuzz::checkIcmp6Answers(bytes);

    if (const auto built = fuzz::buildAnswers(bytes)) {
        const auto reply = icmp::parseIcmp(built->reply);
        const auto error = icmp::parseIcmp(built->error);
        fuzz::checkIcmpDecoding(built->reply, reply);
        fuzz::checkIcmpDecoding(built->error, error);
        fuzz::checkDecodedAnswers(*built, reply, error);
    }
    return 0;
}
