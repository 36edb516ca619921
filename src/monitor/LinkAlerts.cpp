// One host's alerts: the bad spell and the loss over the last probes.
#include "monitor/LinkAlerts.h"

#include <algorithm>

namespace tarvelin {

LinkAlerts::LinkAlerts(const AlertRules& rules) : m_rules(rules)
{
    // Numbers no settings file or command line lets through still make sense here.
    m_rules.badInARow = std::max(m_rules.badInARow, 1);
    m_rules.goodInARow = std::max(m_rules.goodInARow, 1);
    if (lossAlertRaiseCount(m_rules) > 0)
        m_window.assign(static_cast<size_t>(m_rules.lossWindow), 0);
}

AlertNotice LinkAlerts::notice(AlertChange change, AlertKind kind, int64_t timeMs) const
{
    AlertNotice n;
    n.change = change;
    n.kind = kind;
    n.target = m_target;
    n.address = m_address;
    n.timeMs = timeMs;
    n.rules = m_rules;
    if (kind == AlertKind::BadSpell) {
        n.count = change == AlertChange::Cleared ? m_goodRun : m_badRun;
        n.lost = change == AlertChange::Cleared ? 0 : m_lostInRun;
        n.worstMs = change == AlertChange::Cleared ? 0 : m_worstInRun;
    } else {
        n.count = m_filled;
        n.lost = m_counted;
    }
    return n;
}

std::vector<AlertNotice> LinkAlerts::probe(const ProbeRecord& record)
{
    std::vector<AlertNotice> notices;
    m_target = record.target;
    m_address = record.address;
    const bool lost = !record.roundTripMicros;
    // Whole milliseconds, rounded, as every time the program shows.
    const uint32_t ms = lost ? 0 : (*record.roundTripMicros + 500) / 1000;
    const bool late = !lost && m_rules.slowMs > 0 && ms >= m_rules.slowMs;

    // The window first: the probe drops the oldest out. A loss inside a raised spell is the spell's.
    if (!m_window.empty()) {
        uint8_t& slot = m_window[m_next];
        m_counted -= slot;
        slot = lost && !m_spell ? 1 : 0;
        m_counted += slot;
        m_next = (m_next + 1) % m_window.size();
        m_filled = std::min<int>(m_filled + 1, static_cast<int>(m_window.size()));
    }

    if (lost || late) {
        m_goodRun = 0;
        if (m_badRun == 0) {
            m_lostInRun = 0;
            m_worstInRun = 0;
        }
        ++m_badRun;
        if (lost)
            ++m_lostInRun;
        else
            m_worstInRun = std::max(m_worstInRun, ms);
        if (!m_spell && m_badRun >= m_rules.badInARow) {
            m_spell = true;
            // The run's losses so far become the spell's: the loss alert does not count them.
            if (!m_window.empty()) {
                const size_t size = m_window.size();
                const int back = std::min(m_badRun, m_filled);
                for (int i = 1; i <= back; ++i) {
                    uint8_t& slot = m_window[(m_next + size - static_cast<size_t>(i)) % size];
                    m_counted -= slot;
                    slot = 0;
                }
            }
            notices.push_back(notice(AlertChange::Raised, AlertKind::BadSpell, record.timeMs));
        }
    } else {
        m_badRun = 0;
        ++m_goodRun;
        if (m_spell && m_goodRun >= m_rules.goodInARow) {
            m_spell = false;
            notices.push_back(notice(AlertChange::Cleared, AlertKind::BadSpell, record.timeMs));
        }
    }
    judgeLoss(record.timeMs, notices);
    return notices;
}

void LinkAlerts::judgeLoss(int64_t timeMs, std::vector<AlertNotice>& notices)
{
    // During a spell the losses are the spell's: the loss alert neither rises nor clears.
    if (m_window.empty() || m_spell)
        return;
    if (!m_lossRaised && m_counted >= lossAlertRaiseCount(m_rules)) {
        m_lossRaised = true;
        notices.push_back(notice(AlertChange::Raised, AlertKind::Loss, timeMs));
    } else if (m_lossRaised && m_counted <= lossAlertClearCount(m_rules)) {
        m_lossRaised = false;
        notices.push_back(notice(AlertChange::Cleared, AlertKind::Loss, timeMs));
    }
}

std::vector<AlertNotice> LinkAlerts::end(int64_t timeMs)
{
    std::vector<AlertNotice> notices;
    if (m_spell)
        notices.push_back(notice(AlertChange::Withdrawn, AlertKind::BadSpell, timeMs));
    if (m_lossRaised)
        notices.push_back(notice(AlertChange::Withdrawn, AlertKind::Loss, timeMs));
    m_spell = false;
    m_lossRaised = false;
    return notices;
}

}  // namespace tarvelin
