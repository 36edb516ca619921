// The report mode's measurement (`--report HOST`): the route traced with the user's settings,
// then every hop that answered polled in rounds (one echo per hop a round), by the engine the
// window uses.
#pragma once

#include "console/RouteReport.h"
#include "engine/Engine.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

struct RouteReportRequest {
    std::string host;          // as the host box would hold it: a host, or a game server's entry
    ProbeSettings settings;    // the user's: the settings file's, with the command line's over them
    int count = 10;                            // poll rounds; 0: until stopped
    std::chrono::milliseconds interval{1000};  // from the start of one round to the next
};

// A short line on what the run does now ("Tracing route: 3 hops"), for a progress display.
using ProgressFn = std::function<void(const std::string&)>;

// Runs the trace and the rounds; stop (Ctrl-C) ends the run at once with what was measured.
RouteReport runRouteReport(const RouteReportRequest& request, const std::atomic<bool>& stop,
                           const ProgressFn& progress = {}, const EngineSeams& seams = {});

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
