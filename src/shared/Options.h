// The Options record: the thirteen persisted settings, each an unsigned 16-bit word.
// Shared without locks by the UI thread, the poll thread, traceroute workers and the Link Test,
// so every field is a std::atomic: a reader may see a mix of old and new settings, never a torn one.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

namespace tarvelin {

// Order matters: it is the order of the keys in the settings file (string ids 100 to 112).
enum class OptionId : int {
    MaxTimeout,   // echo time-out, ms
    TTL,          // time-to-live of Ping and polling; only the low 8 bits travel
    PingBuff,     // echo data size, bytes
    PingPause,    // pause of the poll engine after each row, ms
    PingRetries,  // attempts per Ping and per traceroute hop
    MaxHops,      // last hop number a traceroute probes
    SkipFirst,    // TTL of the first traceroute probe
    MiscFlags,    // bit 0: no reverse name lookups
    Width,        // main window width in Advanced mode, dialog units (settings file only)
    Height,       // main window height in Advanced mode, dialog units (settings file only)
    Left,         // main window left edge from the work area's, pixels (settings file only)
    Top,          // main window top edge from the work area's, pixels (settings file only)
    Advanced,     // 0: simple mode, else Advanced mode
};
inline constexpr int kOptionCount = 13;
// The first eight fields are the probe settings that a Link Test replaces while it runs.
inline constexpr int kProbeOptionCount = 8;
using ProbeSettings = std::array<uint16_t, kProbeOptionCount>;

class Options final {
public:
    Options() { resetToDefaults(); }
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;

    static uint16_t defaultValue(OptionId id);
    void resetToDefaults();

    uint16_t get(OptionId id) const { return m_values[index(id)].load(std::memory_order_relaxed); }
    void set(OptionId id, uint16_t v) { m_values[index(id)].store(v, std::memory_order_relaxed); }

    uint16_t maxTimeout() const { return get(OptionId::MaxTimeout); }
    uint16_t ttl() const { return get(OptionId::TTL); }
    uint16_t pingBuff() const { return get(OptionId::PingBuff); }
    uint16_t pingPause() const { return get(OptionId::PingPause); }
    uint16_t pingRetries() const { return get(OptionId::PingRetries); }
    uint16_t maxHops() const { return get(OptionId::MaxHops); }
    uint16_t skipFirst() const { return get(OptionId::SkipFirst); }
    uint16_t miscFlags() const { return get(OptionId::MiscFlags); }
    bool advanced() const { return get(OptionId::Advanced) != 0; }

    // Which address family names resolve to: 0 automatic, 4 IPv4 only, 6 IPv6 only (the
    // AddressFamily key; outside the thirteen words, and outside what a Link Test lends).
    uint16_t addressFamily() const { return m_addressFamily.load(std::memory_order_relaxed); }
    void setAddressFamily(uint16_t v) { m_addressFamily.store(v, std::memory_order_relaxed); }

    // A Link Test lends the eight probe fields its own values and gives the user's back at its
    // end. Meanwhile the user's values stay readable (userValue), so that a save while the
    // test runs writes them and not the temporary ones.
    void lendProbeSettings(const ProbeSettings& temporary);
    void restoreProbeSettings();
    bool probeSettingsLent() const { return m_lent.load(std::memory_order_acquire); }
    uint16_t userValue(OptionId id) const;

private:
    static int index(OptionId id) { return static_cast<int>(id); }

    std::array<std::atomic<uint16_t>, kOptionCount> m_values;     // the record in force
    std::array<std::atomic<uint16_t>, kProbeOptionCount> m_saved{}; // the user's values while lent
    std::atomic<bool> m_lent{false};                               // a Link Test holds the record
    std::atomic<uint16_t> m_addressFamily{0};                      // 0, 4 or 6
};

// The one record of the running program.
Options& options();

// Key of a field in the settings file's "Options" section (string ids 100 to 112).
std::string_view optionKey(OptionId id);

}  // namespace tarvelin
