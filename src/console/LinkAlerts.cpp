// The monitor's alerts with their hysteresis.
#include "console/LinkAlerts.h"

#include "results/CellText.h"
#include "results/Columns.h"

namespace tarvelin {

std::vector<std::string> LinkAlerts::update(const ResultRow& row)
{
    std::vector<std::string> lines;
    const RowCounts now = row.counts;
    // The first look, and counts that restarted (at their limit, or a new row): a new baseline.
    if (!m_seen || now.sent < m_seen->sent || now.received < m_seen->received) {
        m_seen = now;
        return lines;
    }
    const uint32_t sent = now.sent - m_seen->sent;
    const uint32_t received = std::min(now.received - m_seen->received, sent);
    m_seen = now;
    if (sent == 0)
        return lines;
    std::string address = cellText(row, column::kAddress);
    while (!address.empty() && address.back() == ' ')
        address.pop_back();
    // Between two looks the order of the probes is not known: losses first, then the answers,
    // whose time is the last one (looks come far more often than probes).
    const uint32_t lastMs = row.micros.last ? (*row.micros.last + 500) / 1000 : 0;
    for (uint32_t i = received; i < sent; ++i)
        probe(true, address, 0, lines);
    for (uint32_t i = 0; i < received; ++i) {
        const bool slow = m_rules.slowMs > 0 && lastMs >= m_rules.slowMs;
        probe(slow, address, slow ? lastMs : 0, lines);
    }
    return lines;
}

void LinkAlerts::probe(bool bad, const std::string& address, uint32_t ms, std::vector<std::string>& lines)
{
    if (bad) {
        m_goodRun = 0;
        if (m_badRun == 0) {
            m_lostInRun = 0;
            m_worstInRun = 0;
        }
        ++m_badRun;
        if (ms == 0)
            ++m_lostInRun;
        m_worstInRun = std::max(m_worstInRun, ms);
        if (!m_alerting && m_badRun >= m_rules.badInARow) {
            m_alerting = true;
            std::string line = "alert: " + address + ": " + std::to_string(m_badRun) + " bad probes in a row (";
            if (m_lostInRun > 0)
                line += std::to_string(m_lostInRun) + " lost";
            if (m_worstInRun > 0)
                line += std::string(m_lostInRun > 0 ? ", " : "") + "answers up to " + std::to_string(m_worstInRun) +
                        " ms, the limit " + std::to_string(m_rules.slowMs) + " ms";
            lines.push_back(line + ")");
        }
        return;
    }
    m_badRun = 0;
    ++m_goodRun;
    if (m_alerting && m_goodRun >= m_rules.goodInARow) {
        m_alerting = false;
        lines.push_back("cleared: " + address + " answered " + std::to_string(m_goodRun) + " probes in a row" +
                        (m_rules.slowMs > 0 ? " within " + std::to_string(m_rules.slowMs) + " ms" : ""));
    }
}

}  // namespace tarvelin
