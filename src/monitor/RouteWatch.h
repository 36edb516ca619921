// RouteWatch: one host watched for hours, as `--monitor` does it. The route is traced, then every
// hop is polled at a gentle pace until stopped; a scout trace now and then looks whether the route
// has changed, and a confirmed change is traced again and polled anew. Every route and every probe
// goes to the sinks (the recording, the metrics feed, the alerts) as it comes.
//
//   RouteWatch watch(request, {&recorder, &metrics}, seams);
//   WatchResult result = watch.run(stop);   // on the caller's thread, until stop is set
#pragma once

#include "engine/Engine.h"
#include "shared/ProbeRecord.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarvelin {

struct WatchRequest {
    std::string host;          // the host (a game server's entry already read: its host)
    ProbeSettings settings;    // the user's, with the command line's over them
    std::chrono::milliseconds interval{1000};  // from the start of one poll round to the next
    // How often a scout trace looks for a changed route (0: never).
    std::chrono::milliseconds retraceEvery{std::chrono::minutes(1)};
    // A trace that found nothing to poll (the name stopped resolving, the link is down) is tried
    // again after this.
    std::chrono::milliseconds retryEvery{std::chrono::seconds(10)};
};

// What the watch tells while it runs, for a progress line.
using WatchProgressFn = std::function<void(const std::string&)>;

struct WatchResult {
    std::vector<ResultRow> hops;   // the route last traced, with its poll figures
    uint16_t completion = 0;       // that trace's completion code (0: the host answered)
    bool traceFailed = false;      // the first trace found nothing to poll: the watch gave up
    int routes = 0;                // routes traced (1 + the changes followed)
    int rounds = 0;                // poll rounds of the last route (the most probes a hop was sent)
};

class RouteWatch final {
public:
    RouteWatch(WatchRequest request, std::vector<ProbeSink*> sinks, EngineSeams seams = {},
               WatchProgressFn progress = {});

    // Watches until stop is set (Ctrl-C, SIGTERM), or gives up when the first trace finds nothing
    // to poll (the name does not resolve, no probe can be sent). The round under way when stop
    // comes still lands. Call once.
    WatchResult run(const std::atomic<bool>& stop);

private:
    WatchRequest m_request;
    std::vector<ProbeSink*> m_sinks;
    EngineSeams m_seams;
    WatchProgressFn m_progress;
};

// The route that a trace's rows describe, as the sinks get it.
RouteRecord routeOfRows(const std::string& target, const std::vector<ResultRow>& rows, uint16_t completion,
                        int64_t timeMs, const ProbeKind& probe);

// Whether a scout's route differs from the one polled: a hop answered by another address in both,
// or the destination answering at another hop. A hop silent in one of them is no change (routers
// drop their answers under load), nor is a route that stops short of the other.
bool routeChanged(const RouteRecord& polled, const RouteRecord& scout);

}  // namespace tarvelin
