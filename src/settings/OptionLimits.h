// What each probe setting can mean: the values the Options dialog accepts, and the repair of a
// loaded settings file whose values would make every probe fail.
#pragma once

#include "shared/AlertRules.h"
#include "shared/Options.h"

#include <cstdint>

namespace tarvelin {

// The values a number field of the Options dialog accepts, both ends included.
struct ValueRange {
    uint32_t min;
    uint32_t max;
};

// The TTL travels as one byte, so no hop past 255 can be reached.
inline constexpr uint32_t kHighestHop = 255;

// The accepted values of MaxTimeout, PingPause, PingBuff, TTL, PingRetries or MaxHops; firstHop
// is the TTL the traceroute starts with (SkipFirst), below which max hops would probe nothing.
ValueRange acceptedRange(OptionId id, uint16_t firstHop);

// The accepted values of an alert rule, in the settings file, the Options dialog and on the
// command line alike. A value outside them in the settings file is read as the default.
ValueRange acceptedRange(AlertField field);

// A settings file keeps its own rules (numbers modulo 65536), but a value with which no probe
// can succeed goes back to its default: a time-out of 0, a TTL whose low byte is 0, a ping
// buffer larger than an echo can carry, no retries, max hops of 0 or below the first hop (and
// then a first hop beyond the default max hops goes back to its default too).
void sanitizeLoadedOptions(Options& record);

}  // namespace tarvelin
