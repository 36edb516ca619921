// Network owner benchmark: the 30 nodes of the poll benchmark's route (29 routers 192.0.2.1-29 and
// the destination 203.0.113.30) in 5 ASes, their owners asked of a DNS server of the benchmark's
// own that answers each query 20 ms after it came (tests/network/TxtDnsServer.h on 127.0.0.1:53,
// where the lab's resolv.conf sends the system's resolver). Every run starts cold: a new lookup
// (no AS names remembered) and a new resolver.
//
// The resolver alone: the wall time from handing all 30 addresses to the resolver until the last
// owner is reported, held against the design's cost (one query's round trip, measured in the same
// run, times the 35 queries shared by the workers), and the longest time one request() call took.
//
// The window: the real main window (a child process, offscreen, Advanced mode) traces the route
// with the program's owner lookup; the time from Trace until every hop's row shows its network,
// held against the resolver alone, and the UI thread's longest stall meanwhile (a heartbeat every
// 5 ms), held against the same trace in a window without the lookup.
#include "../common/BenchSupport.h"
#include "../common/GuiSupport.h"

#include "network/TxtDnsServer.h"
#include "probes/OwnerDns.h"
#include "probes/OwnerLookup.h"
#include "probes/OwnerRecords.h"
#include "probes/OwnerResolver.h"
#include "shared/Options.h"

#include <QComboBox>

#include <condition_variable>
#include <mutex>

namespace tarvelin::bench {

namespace {

constexpr int kNodes = 30;
constexpr int kDelayMs = 20;
constexpr uint32_t kFirstAs = 64500;

std::string nodeAddress(int i) { return i < kNodes ? "192.0.2." + std::to_string(i) : "203.0.113.30"; }
uint32_t asOf(int i) { return kFirstAs + uint32_t(i <= 3 ? 0 : i <= 10 ? 1 : i <= 20 ? 2 : i < kNodes ? 3 : 4); }

netlab::Scenario route()
{
    netlab::Scenario s;
    netlab::Route r;
    for (int i = 1; i < kNodes; ++i)
        r.hops.push_back(netlab::router(nodeAddress(i), "", 1));
    r.destination = netlab::host(nodeAddress(kNodes), "", 1);
    s.routes.push_back(r);
    return s;
}

struct Run {
    double allMs = 0;           // until the last report
    double longestRequestUs = 0;
    bool complete = false;
};

Run runOnce(int workers)
{
    std::mutex mutex;
    std::condition_variable done;
    int reported = 0;
    int found = 0;
    auto lookup = std::make_shared<OwnerLookup>(nullptr);
    Run run;
    const auto start = Clock::now();
    {
        OwnerResolver resolver(
            lookup,
            [&](const IpAddress&, const OwnerAnswer& answer) {
                std::lock_guard lock(mutex);
                ++reported;
                found += answer.found() ? 1 : 0;
                done.notify_all();
            },
            OwnerResolver::Settings{workers, std::chrono::milliseconds(60000)});
        for (int i = 1; i <= kNodes; ++i) {
            const auto before = Clock::now();
            resolver.request(*IpAddress::parse(nodeAddress(i)));
            run.longestRequestUs =
                std::max(run.longestRequestUs, std::chrono::duration<double, std::micro>(Clock::now() - before).count());
        }
        std::unique_lock lock(mutex);
        done.wait_for(lock, std::chrono::seconds(30), [&] { return reported == kNodes; });
        run.allMs = msSince(start);
        run.complete = found == kNodes;
    }
    return run;
}

// The window's side, in a child: one trace of the route, with the program's owner lookup or
// without any. Prints how long the trace and the networks took and the UI thread's longest gap.
int childWindow(bool owners)
{
    const auto app = makeApplication("owner_bench");
    MainWindowUnderTest window([owners](WindowSetup& setup) {
        if (owners)
            setup.engine.owners = systemOwnerLookup();
    });
    window->resize(kWindowWidth, kWindowHeight);
    window->show();
    serveUntil([] { return false; }, 300);  // shown and painted, start-up work done
    window->options().set(OptionId::MaxTimeout, 500);
    window->options().set(OptionId::MaxHops, kNodes);
    window->hostBox()->setEditText(QString::fromStdString(nodeAddress(kNodes)));

    Heartbeat heart;
    serveUntil([] { return false; }, 300);
    heart.restart();
    const auto start = Clock::now();
    double traceMs = 0;
    window->runCommand(cmd::kTraceroute);
    const auto allOwned = [&] {
        const auto rows = window->results().rows();
        return int(rows.size()) == kNodes &&
               std::all_of(rows.begin(), rows.end(), [](const ResultRow& r) { return r.owner.has_value(); });
    };
    const bool done = serveUntil(
        [&] {
            if (traceMs == 0 && !window->commandRunning() && !window->engine().traceRunning())
                traceMs = msSince(start);
            return traceMs > 0 && (!owners || allOwned());
        },
        30000);
    const double allMs = msSince(start);
    heart.beat();
    std::printf("trace_ms=%.1f\nall_ms=%.1f\nlongest_ms=%.1f\nown_ms=%.1f\nrows=%d\n", traceMs, allMs,
                heart.longestMs(), heart.longestOwnMs(), window->rowCount());
    return done ? 0 : 1;
}

}  // namespace

}  // namespace tarvelin::bench

int main(int argc, char** argv)
{
    using namespace tarvelin;
    using namespace tarvelin::bench;
    if (argc == 3 && std::string(argv[1]) == "--child-window")
        return childWindow(std::string(argv[2]) == "owners");
    int runs = 5;
    if (!parseIntOptions(argc, argv, {{"--runs", &runs}})) {
        std::fprintf(stderr, "usage: owner_bench [--runs N]\n");
        return 2;
    }
    if (const int code = enterLabForDriver(argc, argv, route()); code >= 0)
        return code;

    test::TxtDnsServer server;
    if (!server.error().empty()) {
        std::fprintf(stderr, "%s\n", server.error().c_str());
        return 2;
    }
    for (int i = 1; i <= kNodes; ++i) {
        const auto address = *IpAddress::parse(nodeAddress(i));
        const std::string prefix = i < kNodes ? "192.0.2.0/24" : "203.0.113.0/24";
        server.setRecord(originQueryName(address),
                         {std::to_string(asOf(i)) + " | " + prefix + " | US | arin | 2006-01-01"});
    }
    for (uint32_t as = kFirstAs; as < kFirstAs + 5; ++as)
        server.setRecord(asNameQueryName(as),
                         {std::to_string(as) + " | US | arin | 2006-01-01 | NET-" + std::to_string(as) + " - Example, US"});
    server.setDelay(std::chrono::milliseconds(kDelayMs));

    // One query's round trip through the system's resolver, as the reference.
    std::vector<double> single;
    for (int i = 0; i < 10; ++i) {
        const auto start = Clock::now();
        queryTxtRecords(asNameQueryName(kFirstAs), nullptr);
        single.push_back(msSince(start));
    }
    const double query = median(single);
    const int queries = kNodes + 5;

    std::printf("owner_bench: %d nodes in 5 ASes, DNS %d ms away, one query %.1f ms, %d runs\n", kNodes, kDelayMs,
                query, runs);
    double resolverMs = 0;  // the default resolver alone: the window's reference
    for (int workers : {2, 1, 4}) {
        std::vector<double> all;
        std::vector<double> longest;
        bool complete = true;
        for (int r = 0; r < runs; ++r) {
            const Run run = runOnce(workers);
            all.push_back(run.allMs);
            longest.push_back(run.longestRequestUs);
            complete = complete && run.complete;
        }
        // The design: the 35 queries shared by the workers, each one round trip.
        const double design = query * double((queries + workers - 1) / workers);
        const double wall = median(all);
        std::printf("  %d worker(s): %.0f ms (runs %.0f-%.0f), longest request() %.1f us%s\n", workers, wall,
                    *std::min_element(all.begin(), all.end()), *std::max_element(all.begin(), all.end()),
                    *std::max_element(longest.begin(), longest.end()), complete ? "" : ", NOT ALL FOUND");
        const std::string measure = "networks of 30 hops, " + std::to_string(workers) + " worker" +
                                    (workers == 1 ? "" : "s") + (workers == 2 ? " (default)" : "");
        addTableRow({measure, format("%.0f ms", wall), format("design %.0f ms", design),
                     format("%.2fx", wall / design), workers == 2 ? "within 1.2x" : "for comparison",
                     complete && wall <= 1.2 * design, workers == 2});
        if (workers == 2) {
            resolverMs = wall;
            const double worst = *std::max_element(longest.begin(), longest.end());
            addTableRow({"longest request() call, 30 hops", format("%.0f us", worst), "window stall 50 ms",
                         format("%.4fx", worst / 50000.0), "under 1 ms", worst < 1000.0});
        }
    }

    // The window, cold each run (a new window, engine and lookup), against the resolver alone and
    // against the same trace without the lookup.
    std::vector<double> networks, stalls, ownStalls, plainStalls, traces, plainTraces;
    for (int r = 0; r < runs; ++r) {
        for (const bool owners : {true, false}) {
            const ChildResult child = runSelf({"--child-window", owners ? "owners" : "plain"});
            if (!child.ok)
                failed(owners ? "the window with networks" : "the window without networks", child);
            const auto values = keyValues(child.output);
            if (owners) {
                networks.push_back(numberOf(values, "all_ms"));
                stalls.push_back(numberOf(values, "longest_ms"));
                ownStalls.push_back(numberOf(values, "own_ms"));
                traces.push_back(numberOf(values, "trace_ms"));
            } else {
                plainStalls.push_back(numberOf(values, "longest_ms"));
                plainTraces.push_back(numberOf(values, "trace_ms"));
            }
        }
    }
    const auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("  window: networks %.0f ms (runs %.0f-%.0f), trace %.0f ms (without networks %.0f ms), longest stall "
                "%.1f ms (own %.1f, without networks %.1f)\n",
                median(networks), *std::min_element(networks.begin(), networks.end()), worst(networks), median(traces),
                median(plainTraces), worst(stalls), worst(ownStalls), worst(plainStalls));
    addTableRow({"window: every hop's network, 30-hop trace", format("%.0f ms", median(networks)),
                 format("resolver alone %.0f ms", resolverMs), format("%.2fx", median(networks) / resolverMs),
                 "within 1.3x", median(networks) <= 1.3 * resolverMs});
    addTableRow({"window: longest UI stall meanwhile (worst)", format("%.1f ms", worst(stalls)),
                 format("no lookup %.1f ms", worst(plainStalls)), format("%.2fx", worst(stalls) / worst(plainStalls)),
                 "under 50 ms", worst(stalls) < 50.0});
    addTableRow({"the same, run-queue waits taken out", format("%.1f ms", worst(ownStalls)), "-", "-", "under 50 ms",
                 worst(ownStalls) < 50.0});
    addTableRow({"window: the trace itself, with the lookup", format("%.0f ms", median(traces)),
                 format("no lookup %.0f ms", median(plainTraces)), format("%.2fx", median(traces) / median(plainTraces)),
                 "within 1.2x", median(traces) <= 1.2 * median(plainTraces)});
    return 0;
}
