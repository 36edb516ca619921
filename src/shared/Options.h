// The Options record: the thirteen persisted settings, each an unsigned 16-bit word, the
// address family, the probe kind, the last Link Test's server and the alerts' rules. One record belongs to each front end that keeps settings (the window reads it
// from the settings file and the Options dialog edits it); operations never read it, they are
// handed a ProbeSettings (or AlertRules) value made from it.
#pragma once

#include "shared/AlertRules.h"
#include "shared/ProbeSettings.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace tarvelin {

// Order matters: it is the order of the keys in the settings file (string ids 100 to 112).
enum class OptionId : int {
    MaxTimeout,   // echo time-out, ms
    TTL,          // time-to-live of Ping and polling; only the low 8 bits travel
    PingBuff,     // echo data size, bytes
    PingPause,    // pause of polling after each row, ms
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
// The first eight fields are the probe settings.
inline constexpr int kProbeOptionCount = 8;

inline constexpr uint16_t kNoReverseLookups = 0x1;  // MiscFlags bit 0

class Options final {
public:
    Options() { resetToDefaults(); }

    static uint16_t defaultValue(OptionId id);
    void resetToDefaults();

    uint16_t get(OptionId id) const { return m_values[index(id)]; }
    void set(OptionId id, uint16_t v) { m_values[index(id)] = v; }

    uint16_t maxTimeout() const { return get(OptionId::MaxTimeout); }
    uint16_t ttl() const { return get(OptionId::TTL); }
    uint16_t pingBuff() const { return get(OptionId::PingBuff); }
    uint16_t pingPause() const { return get(OptionId::PingPause); }
    uint16_t pingRetries() const { return get(OptionId::PingRetries); }
    uint16_t maxHops() const { return get(OptionId::MaxHops); }
    uint16_t skipFirst() const { return get(OptionId::SkipFirst); }
    uint16_t miscFlags() const { return get(OptionId::MiscFlags); }
    bool advanced() const { return get(OptionId::Advanced) != 0; }

    // 0 automatic, 4 IPv4 only, 6 IPv6 only (the AddressFamily key).
    uint16_t addressFamily() const { return m_addressFamily; }
    void setAddressFamily(uint16_t v) { m_addressFamily = v; }

    // What the probes send (the Probe key): ICMP echo, or UDP or TCP to a port.
    ProbeKind probeKind() const { return m_probe; }
    void setProbeKind(const ProbeKind& kind) { m_probe = kind; }

    // The last Link Test's server as the HostBox showed it (the LastServer key), preselected at
    // the next start; empty: none yet.
    const std::string& lastServer() const { return m_lastServer; }
    void setLastServer(std::string text) { m_lastServer = std::move(text); }

    // The Link Test's basic test (the LinkTestSeconds key): 0 the quick test of thirty echoes,
    // else its length in seconds at ten echoes a second (30, 120 or 300).
    uint16_t linkTestSeconds() const { return m_linkTestSeconds; }
    void setLinkTestSeconds(uint16_t seconds) { m_linkTestSeconds = seconds; }

    // The monitor's alerts (the Alert... keys): when they are raised and cleared, and whether
    // they also go to the desktop's notifications.
    const AlertRules& alertRules() const { return m_alertRules; }
    void setAlertRules(const AlertRules& rules) { m_alertRules = rules; }
    bool alertNotify() const { return m_alertNotify; }
    void setAlertNotify(bool on) { m_alertNotify = on; }

    // The settings an operation started now runs with.
    ProbeSettings probeSettings() const;

    friend bool operator==(const Options&, const Options&) = default;

private:
    static size_t index(OptionId id) { return static_cast<size_t>(id); }

    std::array<uint16_t, kOptionCount> m_values{};
    uint16_t m_addressFamily = 0;
    ProbeKind m_probe;
    std::string m_lastServer;
    uint16_t m_linkTestSeconds = 0;
    AlertRules m_alertRules;
    bool m_alertNotify = true;
};

// Key of a field in the settings file's "Options" section (string ids 100 to 112).
std::string_view optionKey(OptionId id);

}  // namespace tarvelin
