// The monitor's hosts, each watched on a thread of its own.
#include "console/MonitorVerb.h"

#include "diagnosis/DiagnosticReport.h"

#include <thread>

namespace tarvelin {

// Runs one RouteWatch per host, each on a thread of its own, then turns each WatchResult into a
// RouteReport at the same index as its host. The vector of results gets its full size before the
// first thread starts and each worker writes only its own element, so this function needs no lock.
// Leaving the inner block joins the jthreads, which makes the results complete before the loop
// below moves from them.
std::vector<RouteReport> runMonitor(const MonitorRequest& request, const std::vector<ProbeSink*>& sinks,
                                    const std::atomic<bool>& stop, const WatchProgressFn& progress,
                                    const EngineSeams& seams)
{
    const ProbeSettings& s = request.settings;
    std::vector<RouteReport> reports(request.hosts.size());
    std::vector<WatchResult> results(request.hosts.size());
    const std::string started = localTimeText(std::chrono::system_clock::now());
    {
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < request.hosts.size(); ++i)
            threads.emplace_back([&, i] {
                // The lambda copies i because the loop goes on counting while the thread runs; by
                // reference, a thread could take another host's index.
                WatchRequest watch;
                watch.host = request.hosts[i];
                watch.settings = s;
                watch.interval = request.interval;
                watch.retraceEvery = request.retraceEvery;
                // Several hosts share one progress line: only the first tells.
                results[i] = RouteWatch(watch, sinks, seams, i == 0 ? progress : WatchProgressFn{}).run(stop);
            });
    }
    // Taken once the last watch has ended, so a host given up early carries the same end time as
    // the others.
    const std::string ended = localTimeText(std::chrono::system_clock::now());
    for (size_t i = 0; i < reports.size(); ++i) {
        RouteReport& report = reports[i];
        WatchResult& result = results[i];
        report.target = request.hosts[i];
        report.started = started;
        report.ended = ended;
        report.hops = std::move(result.hops);
        report.completion = result.completion;
        report.traceFailed = result.traceFailed;
        report.rounds = result.rounds;
        report.settings = {s.timeoutMs, s.attempts, s.firstHop, s.maxHops, s.ttl, s.dataSize, s.reverseLookups,
                           result.rounds, request.interval, s.probe};
        // A host given up at its first trace was not interrupted: its report says why it ended.
        report.interrupted = stop.load() && result.routes > 0;
        // Searches from the far end for the last hop that answered with an address. If no hop did,
        // source keeps its default.
        for (auto it = report.hops.rbegin(); it != report.hops.rend(); ++it)
            if (!it->silent && !it->address.isUnspecified()) {
                report.source = sourceAddressTowards(it->address).value_or(IpAddress{});
                break;
            }
    }
    return reports;
}

}  // namespace tarvelin
