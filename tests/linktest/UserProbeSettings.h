// The probe settings a user had before a Link Test, unlike the Link Test's own in every field, and
// how the tests put them into a user's Options record and read them back.
#pragma once

#include "engine/LinkTestRun.h"
#include "shared/Options.h"

namespace tarvelin::test {

// Time-out 900 ms, TTL 100, 32 bytes, pause 250 ms, 2 attempts, 25 hops from hop 1, no reverse
// lookups.
inline constexpr ProbeSettings kUserSettings = {900, 100, 32, 250, 2, 25, 1, false, AddressFamily::Automatic, {}};

inline void setProbeSettings(Options& options, const ProbeSettings& s)
{
    options.set(OptionId::MaxTimeout, s.timeoutMs);
    options.set(OptionId::TTL, s.ttl);
    options.set(OptionId::PingBuff, s.dataSize);
    options.set(OptionId::PingPause, s.pauseMs);
    options.set(OptionId::PingRetries, s.attempts);
    options.set(OptionId::MaxHops, s.maxHops);
    options.set(OptionId::SkipFirst, s.firstHop);
    options.set(OptionId::MiscFlags, s.reverseLookups ? 0 : kNoReverseLookups);
}

}  // namespace tarvelin::test
