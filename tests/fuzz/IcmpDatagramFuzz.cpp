// Fuzz target: the answer decoder of the datagram ICMP backend (icmp::parseIcmp), which gets ICMP
// messages without their IP header. Any input is decoded and checked against what the decoder
// must make of it; the input also makes an echo request whose reply and quoting error must
// decode back to it.
#include "IcmpChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tarvelin;
    const std::span<const uint8_t> bytes(data, size);
    fuzz::checkIcmpDecoding(bytes, icmp::parseIcmp(bytes));

    if (const auto built = fuzz::buildAnswers(bytes)) {
        const auto reply = icmp::parseIcmp(built->reply);
        const auto error = icmp::parseIcmp(built->error);
        fuzz::checkIcmpDecoding(built->reply, reply);
        fuzz::checkIcmpDecoding(built->error, error);
        fuzz::checkDecodedAnswers(*built, reply, error);
    }
    return 0;
}
