// The command line's probe settings, checked as the Options dialog checks its fields.
#include "console/ProbeOptions.h"

#include "settings/OptionLimits.h"

#include <algorithm>
#include <cstdint>

namespace tarvelin {

namespace {

// A whole number of decimal digits alone (no sign, no blank), at most max + 1 so that a long
// one stays out of range; none for anything else.
std::optional<uint32_t> wholeNumber(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // The cap is applied after each digit, so the product always fits in 64 bits however long
        // the text is: 99999999999 ends as 4294967295. Leading zeros are accepted, so 0030 is 30.
        v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(c - '0'), UINT32_MAX);
    }
    return static_cast<uint32_t>(v);
}

std::string outOfRange(const char* option, const char* what, ValueRange range, const std::string& given)
{
    return std::string(option) + " wants " + what + " from " + std::to_string(range.min) + " to " +
           std::to_string(range.max) + ", not '" + given + "'";
}

}  // namespace

std::string applyProbeOptions(ProbeSettings& settings, const ProbeOptionValues& values)
{
    // All changes go to a copy that is written back at the very end, so an error in a later option
    // leaves nothing of the earlier ones behind.
    ProbeSettings s = settings;
    if (values.timeoutMs) {
        const ValueRange range = acceptedRange(OptionId::MaxTimeout, s.firstHop);
        const auto v = wholeNumber(*values.timeoutMs);
        // Checked at full width before the narrowing cast below, which could otherwise turn a
        // large number into a small valid one.
        if (!v || *v < range.min || *v > range.max)
            return outOfRange("--timeout", "milliseconds", range, *values.timeoutMs);
        s.timeoutMs = static_cast<uint16_t>(*v);
    }
    // Must come before max hops, whose accepted range depends on the first hop set here.
    if (values.firstHop) {
        const ValueRange range{1, kHighestHop};
        const auto v = wholeNumber(*values.firstHop);
        if (!v || *v < range.min || *v > range.max)
            return outOfRange("--first-hop", "a hop number", range, *values.firstHop);
        s.firstHop = static_cast<uint16_t>(*v);
    }
    if (values.maxHops) {
        const ValueRange range = acceptedRange(OptionId::MaxHops, s.firstHop);
        const auto v = wholeNumber(*values.maxHops);
        if (!v || *v < range.min || *v > range.max)
            return outOfRange("--max-hops", "a hop number", range, *values.maxHops) +
                   (s.firstHop > 1 ? " (the trace starts at hop " + std::to_string(s.firstHop) + ")" : "");
        s.maxHops = static_cast<uint16_t>(*v);
    } else if (values.firstHop && s.firstHop > s.maxHops) {
        return "--first-hop " + std::to_string(s.firstHop) + " lies beyond the last hop traced, " +
               std::to_string(s.maxHops) + " (give --max-hops as well)";
    }
    if (values.numeric)
        s.reverseLookups = false;
    settings = s;
    return {};
}

}  // namespace tarvelin
