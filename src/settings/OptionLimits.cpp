// The ranges of the probe settings and the repair of loaded values that would break every probe.
#include "settings/OptionLimits.h"

#include "probes/IcmpPacket.h"

#include <algorithm>

namespace tarvelin {

ValueRange acceptedRange(OptionId id, uint16_t firstHop)
{
    switch (id) {
    case OptionId::MaxTimeout:
        return {1, 0xFFFF};  // 0 ms would end every wait before its reply
    case OptionId::PingBuff:
        return {0, icmp::kMaxEchoData};
    case OptionId::TTL:
        return {1, 255};
    case OptionId::PingRetries:
        return {1, 0xFFFF};
    case OptionId::MaxHops:
        return {std::max<uint32_t>(firstHop, 1), kHighestHop};
    default:
        return {0, 0xFFFF};
    }
}

void sanitizeLoadedOptions(Options& record)
{
    auto reset = [&](OptionId id) { record.set(id, Options::defaultValue(id)); };
    if (record.maxTimeout() == 0)
        reset(OptionId::MaxTimeout);
    if ((record.ttl() & 0xFF) == 0)  // only the low byte travels
        reset(OptionId::TTL);
    if (record.pingBuff() > icmp::kMaxEchoData)
        reset(OptionId::PingBuff);
    if (record.pingRetries() == 0)
        reset(OptionId::PingRetries);
    if (record.maxHops() == 0 || record.maxHops() < record.skipFirst()) {
        reset(OptionId::MaxHops);
        if (record.maxHops() < record.skipFirst())
            reset(OptionId::SkipFirst);
    }
}

}  // namespace tarvelin
