// The probe settings a user had before a Link Test, unlike the Link Test's own in every field, and
// how the tests put them in place and read the settings in force.
#pragma once

#include "shared/Options.h"

namespace tarvelin::test {

inline constexpr ProbeSettings kUserSettings = {900, 100, 32, 250, 2, 25, 1, 1};

inline void setProbeSettings(const ProbeSettings& values)
{
    for (int i = 0; i < kProbeOptionCount; ++i)
        options().set(static_cast<OptionId>(i), values[size_t(i)]);
}

inline ProbeSettings probeSettings()
{
    ProbeSettings now{};
    for (int i = 0; i < kProbeOptionCount; ++i)
        now[size_t(i)] = options().get(static_cast<OptionId>(i));
    return now;
}

}  // namespace tarvelin::test
