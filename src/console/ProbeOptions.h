// The probe settings given on the command line (--timeout, --first-hop, --max-hops, --numeric):
// they go over the settings file's for one run and are never written back. They take the values
// the Options dialog accepts.
#pragma once

#include "shared/ProbeSettings.h"

#include <optional>
#include <string>

namespace tarvelin {

// The options as typed; none when not given.
struct ProbeOptionValues {
    std::optional<std::string> timeoutMs;  // --timeout MS
    std::optional<std::string> firstHop;   // --first-hop N
    std::optional<std::string> maxHops;    // --max-hops N, -m N
    bool numeric = false;                  // --numeric, -n: no reverse lookups
};

// Puts the given values over settings. Returns the one-line usage error of the first bad value
// (settings then unchanged), empty when every value is good. Max hops is checked against the
// first hop the run will have, from the command line or the file.
std::string applyProbeOptions(ProbeSettings& settings, const ProbeOptionValues& values);

}  // namespace tarvelin
