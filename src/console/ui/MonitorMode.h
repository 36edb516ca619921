// The monitor's mode on the console: its hosts watched with their records going to the recording,
// the alerts (standard error and the desktop) and the metrics feed, then a report of each host.
#pragma once

#include "console/MonitorVerb.h"
#include "console/ReportFormat.h"
#include "monitor/MetricsEndpoint.h"
#include "shared/AlertRules.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tarvelin {

// What the monitor does with its records besides its report: the recording, the alerts (standard
// error and the desktop) and the metrics feed.
struct MonitorOutputs {
    AlertRules rules;
    std::map<std::string, std::string> names;  // host -> what the user calls it
    bool desktop = true;
    std::unique_ptr<MetricsEndpoint> metrics;  // --listen: serving already
    std::optional<std::string> recordPath;     // --record FILE, else the default; none: --no-record
};

// Runs the monitor until stop (Ctrl-C or SIGTERM), then prints the report of every host. explain
// turns a host's error into the line to print (index of the host, the error, whether its name did
// not resolve).
int runMonitorMode(const MonitorRequest& request, const MonitorOutputs& outputs, ReportFormat format, bool mask,
                   const std::atomic<bool>& stop, const EngineSeams& seams,
                   const std::function<std::string(size_t, const std::string&, bool)>& explain);

}  // namespace tarvelin
