// The alerts of every watched host, fed from the monitor's records.
#include "monitor/AlertSink.h"

namespace tarvelin {

AlertSink::AlertSink(const AlertRules& rules, AlertNotifier& notifier, std::map<std::string, std::string> names)
    : m_rules(rules), m_notifier(notifier), m_names(std::move(names))
{
}

void AlertSink::onRoute(const RouteRecord&) {}

void AlertSink::onProbe(const ProbeRecord& probe)
{
    if (!probe.destination)
        return;  // a router's own answers say little of the path through it
    const std::lock_guard lock(m_mutex);
    if (m_ended)
        return;
    auto it = m_targets.find(probe.target);
    if (it == m_targets.end())
        it = m_targets.emplace(probe.target, LinkAlerts(m_rules)).first;
    ProbeRecord named = probe;
    if (const auto name = m_names.find(probe.target); name != m_names.end())
        named.target = name->second;
    // Under the lock, so that one host's notices never overtake each other; the notifier only
    // takes note.
    for (const AlertNotice& notice : it->second.probe(named))
        m_notifier.notify(notice);
}

void AlertSink::end(int64_t timeMs)
{
    const std::lock_guard lock(m_mutex);
    if (m_ended)
        return;
    m_ended = true;
    for (auto& [target, alerts] : m_targets)
        for (const AlertNotice& notice : alerts.end(timeMs))
            m_notifier.notify(notice);
}

}  // namespace tarvelin
