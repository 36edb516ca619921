// The monitor (`--monitor HOST ...`): every host watched on a thread of its own (RouteWatch),
// the routes and probes handed to the sinks, and at the stop a report of each route as the report
// mode prints it.
#pragma once

#include "console/RouteReport.h"
#include "monitor/RouteWatch.h"

#include <atomic>
#include <string>
#include <vector>

namespace tarvelin {

struct MonitorRequest {
    std::vector<std::string> hosts;   // hosts (a game server's entry already read: its host)
    ProbeSettings settings;
    std::chrono::milliseconds interval{1000};
    std::chrono::milliseconds retraceEvery{std::chrono::minutes(1)};
};

// Watches every host until stop is set; the reports in the hosts' order. A host whose first
// trace found nothing to poll ends its watch at once (its report says why) while the others go on.
std::vector<RouteReport> runMonitor(const MonitorRequest& request, const std::vector<ProbeSink*>& sinks,
                                    const std::atomic<bool>& stop, const WatchProgressFn& progress = {},
                                    const EngineSeams& seams = {});

}  // namespace tarvelin
