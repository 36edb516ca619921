// The monitor's alerts: the game server's probes as polling counts them, turned into a line when
// it starts losing probes or answering slowly several times in a row, and another when it has
// answered well as often again (the hysteresis that keeps an alert from flapping).
#pragma once

#include "results/ResultRow.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

struct AlertRules {
    uint32_t slowMs = 200;  // an answer this late or later counts as bad; 0: only losses count
    int badInARow = 3;      // bad probes in a row that raise an alert
    int goodInARow = 5;     // good probes in a row that clear it
};

class LinkAlerts {
public:
    explicit LinkAlerts(AlertRules rules) : m_rules(rules) {}

    // Takes the watched row as polling has counted it so far; returns the lines to tell (none,
    // an alert or its clearing), without "tarvelin: " in front.
    std::vector<std::string> update(const ResultRow& row);

    bool alerting() const { return m_alerting; }

private:
    void probe(bool bad, const std::string& address, uint32_t ms, std::vector<std::string>& lines);

    AlertRules m_rules;
    std::optional<RowCounts> m_seen;  // the counts at the last update
    int m_badRun = 0;
    int m_goodRun = 0;
    int m_lostInRun = 0;              // of the bad run: lost probes (the others were slow)
    uint32_t m_worstInRun = 0;        // of the bad run: the slowest answer, ms
    bool m_alerting = false;
};

}  // namespace tarvelin
