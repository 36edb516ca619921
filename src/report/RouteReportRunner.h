// The report mode's measurement: the route to a host traced with the user's settings, then
// every hop that answered polled for a number of rounds, by the same trace worker and poll
// engine as the window, over a ReportWindow instead of a window.
#pragma once

#include "report/RouteReport.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace tarvelin {

struct RouteReportRequest {
    std::string host;  // as the HostBox would hold it: a host, or a game server's entry
    int count = 10;                               // poll rounds
    std::chrono::milliseconds interval{1000};     // from the start of one round to the next
};

// A short line on what the run does now ("Tracing route: 3 hops"), for a progress display.
using ProgressFn = std::function<void(const std::string&)>;

// Runs the trace and the rounds with the probe settings of the Options record (loaded by the
// caller); stop (Ctrl-C) ends the run at once with what was measured. Starts and stops the poll
// thread itself: nothing else may poll meanwhile.
RouteReport runRouteReport(const RouteReportRequest& request, const std::atomic<bool>& stop,
                           const ProgressFn& progress = {});

// What a finished report means for its caller: the exit code, and the one line that explains
// it on standard error (empty when all went well).
struct ReportOutcome {
    int exitCode = exitcode::kDone;
    std::string error;
};
ReportOutcome routeReportOutcome(const RouteReport& report);

// The one-line error of a probe that could not be sent or a host that could not be reached
// (no "tarvelin: " in front).
std::string probeFailureText(std::string_view host, uint32_t status);

}  // namespace tarvelin
