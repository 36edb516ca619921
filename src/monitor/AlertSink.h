// AlertSink: the monitor's records turned into alerts. Every target (several hosts may be
// watched at once) has its alerts (LinkAlerts), fed with the probes of the host itself; the
// routers' probes pass by. What they raise and clear goes to an AlertNotifier.
#pragma once

#include "monitor/AlertNotifier.h"
#include "monitor/LinkAlerts.h"
#include "shared/AlertRules.h"
#include "shared/ProbeRecord.h"

#include <map>
#include <mutex>
#include <string>

namespace tarvelin {

class AlertSink final : public ProbeSink {
public:
    // notifier must outlive the sink; it is told on the probing threads. names: what the user
    // calls a target where the records name it otherwise (a game server's name for its host); the
    // notices carry that name.
    AlertSink(const AlertRules& rules, AlertNotifier& notifier, std::map<std::string, std::string> names = {});

    // The alerts follow the host whatever route it is reached by: a new route changes nothing.
    void onRoute(const RouteRecord& route) override;
    void onProbe(const ProbeRecord& probe) override;
    // Watching has ended (timeMs: when): every alert still raised is withdrawn, and later probes
    // are let pass.
    void end(int64_t timeMs);

private:
    std::mutex m_mutex;  // the targets' alerts, and the notices told in their order
    AlertRules m_rules;
    AlertNotifier& m_notifier;
    const std::map<std::string, std::string> m_names;
    std::map<std::string, LinkAlerts> m_targets;
    bool m_ended = false;
};

}  // namespace tarvelin
