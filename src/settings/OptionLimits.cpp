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

ValueRange acceptedRange(AlertField field)
{
    switch (field) {
    case AlertField::SlowMs:
        return {0, 60000};  // 0: answers are never too late, only losses count
    case AlertField::BadInARow:
    case AlertField::GoodInARow:
        return {1, 100};
    case AlertField::LossPercent:
        return {0, 100};    // 0: no loss alert
    case AlertField::LossWindow:
        return {10, 3600};  // fewer probes make too coarse a share; 3600 is an hour at one a second
    }
    return {0, 0};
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
