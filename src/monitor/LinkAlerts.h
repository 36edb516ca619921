// The alerts of one watched host, probe by probe, with the hysteresis that keeps them from
// flapping. Two alerts, each told once:
//  - a bad spell: badInARow bad probes in a row (lost, or answered slowMs or later) raise it,
//    goodInARow good ones in a row clear it, so one good answer inside a bad spell does not end
//    it;
//  - the loss alert: scattered losses that never make a spell (a steady 10 % loses three in a row
//    about once in a thousand probes) raise it once lossPercent of the last lossWindow probes are
//    lost, and it clears when at most half as many are. The losses of a bad spell are the
//    spell's own and do not count here (one burst, one alert), and while a spell is raised the
//    loss alert stays as it was.
// Only the host itself is watched, never the routers on the way: a router's own answers may lag
// or stop while it forwards the game's packets well.
#pragma once

#include "monitor/AlertNotifier.h"
#include "shared/AlertRules.h"
#include "shared/ProbeRecord.h"

#include <cstdint>
#include <vector>

namespace tarvelin {

class LinkAlerts final {
public:
    explicit LinkAlerts(const AlertRules& rules);

    // One probe of the host, as it landed: the notices it brings, in order (none most of the
    // time; a probe may raise or clear both alerts).
    std::vector<AlertNotice> probe(const ProbeRecord& record);
    // Watching ends (timeMs: when): a withdrawing notice for each alert still raised.
    std::vector<AlertNotice> end(int64_t timeMs);

    bool raised(AlertKind kind) const { return kind == AlertKind::BadSpell ? m_spell : m_lossRaised; }

private:
    AlertNotice notice(AlertChange change, AlertKind kind, int64_t timeMs) const;
    // Raises or clears the loss alert on the window's count, outside a bad spell.
    void judgeLoss(int64_t timeMs, std::vector<AlertNotice>& notices);

    AlertRules m_rules;
    std::string m_target;       // as the last probe named it
    IpAddress m_address;

    int m_badRun = 0;           // bad probes in a row, up to now
    int m_goodRun = 0;
    int m_lostInRun = 0;        // of the bad run: lost probes (the others were late)
    uint32_t m_worstInRun = 0;  // of the bad run: its slowest answer, ms
    bool m_spell = false;       // the bad spell's alert is raised

    // The last lossWindow probes: 1 where a loss counts toward the loss alert.
    std::vector<uint8_t> m_window;
    size_t m_next = 0;          // where the next probe goes
    int m_filled = 0;           // probes in it so far
    int m_counted = 0;          // losses in it that count
    bool m_lossRaised = false;
};

}  // namespace tarvelin
