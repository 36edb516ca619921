// The Options record's defaults and the probe settings made from it.
#include "shared/Options.h"

#include "shared/StringTable.h"

namespace tarvelin {

namespace {
constexpr std::array<uint16_t, kOptionCount> kDefaults = {
    1500,  // MaxTimeout
    64,    // TTL
    0,     // PingBuff
    0,     // PingPause
    3,     // PingRetries
    20,    // MaxHops
    1,     // SkipFirst
    0,     // MiscFlags
    0, 0, 0, 0,  // Width, Height, Left, Top: no value until the settings file gives one
    0,     // Advanced
};
}  // namespace

uint16_t Options::defaultValue(OptionId id) { return kDefaults[index(id)]; }

void Options::resetToDefaults()
{
    m_values = kDefaults;
    m_addressFamily = 0;
    m_probe = {};
    m_alertRules = {};
    m_alertNotify = true;
}

ProbeSettings Options::probeSettings() const
{
    ProbeSettings s;
    s.timeoutMs = maxTimeout();
    s.ttl = ttl();
    s.dataSize = pingBuff();
    s.pauseMs = pingPause();
    s.attempts = pingRetries();
    s.maxHops = maxHops();
    s.firstHop = skipFirst();
    s.reverseLookups = (miscFlags() & kNoReverseLookups) == 0;
    s.family = m_addressFamily == 4   ? AddressFamily::V4Only
               : m_addressFamily == 6 ? AddressFamily::V6Only
                                      : AddressFamily::Automatic;
    s.probe = m_probe;
    return s;
}

std::string_view optionKey(OptionId id) { return loadString(100 + static_cast<int>(id)); }

}  // namespace tarvelin
