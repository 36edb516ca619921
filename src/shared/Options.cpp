// The Options record's defaults and the Link Test's lending of the probe fields.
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

uint16_t Options::defaultValue(OptionId id) { return kDefaults[static_cast<size_t>(index(id))]; }

void Options::resetToDefaults()
{
    for (int i = 0; i < kOptionCount; ++i)
        m_values[static_cast<size_t>(i)].store(kDefaults[static_cast<size_t>(i)]);
    m_lent.store(false);
    m_addressFamily.store(0);
}

void Options::lendProbeSettings(const ProbeSettings& temporary)
{
    for (size_t i = 0; i < kProbeOptionCount; ++i) {
        m_saved[i].store(m_values[i].load());
        m_values[i].store(temporary[i]);
    }
    m_lent.store(true, std::memory_order_release);
}

void Options::restoreProbeSettings()
{
    if (!m_lent.load(std::memory_order_acquire))
        return;
    for (size_t i = 0; i < kProbeOptionCount; ++i)
        m_values[i].store(m_saved[i].load());
    m_lent.store(false, std::memory_order_release);
}

uint16_t Options::userValue(OptionId id) const
{
    const int i = index(id);
    if (i < kProbeOptionCount && m_lent.load(std::memory_order_acquire))
        return m_saved[static_cast<size_t>(i)].load();
    return get(id);
}

Options& options()
{
    static Options record;
    return record;
}

std::string_view optionKey(OptionId id) { return loadString(100 + static_cast<int>(id)); }

}  // namespace tarvelin
