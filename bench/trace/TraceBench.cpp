// Traceroute benchmark: the wall time of a trace over a 12-hop emulated route with two silent
// hops, held against the cost the design sets for it: the answering hops' round trips, plus
// retries x time-out for each silent hop, plus one reverse lookup per answering hop. Measured
// for the traceroute worker alone and for the Traceroute command of the main window (rows
// added on the UI thread); traceroute -I and mtr --report -c 1 on the same route are shown for
// the reader's comparison.
//
// Every subject runs as a child process inside the route's namespace: this program again
// (--child-worker, --child-window) or the peer. Medians over several runs.
#include "../common/BenchSupport.h"
#include "../common/GuiSupport.h"

#include "shared/Options.h"
#include "probes/NameService.h"
#include "probes/Traceroute.h"
#include "shared/CancelSignal.h"

#include <QComboBox>

#include <arpa/inet.h>

#include <condition_variable>
#include <mutex>

namespace tarvelin::bench {

namespace {

constexpr const char* kDestination = "203.0.113.12";
constexpr int kHops = 12;                     // the destination is hop 12
constexpr int kSilentHops[] = {4, 8};
// Round trip of each hop's answer, ms: hop 1 first, the destination last.
constexpr double kDelayMs[kHops] = {1, 3, 5, 7, 9, 12, 15, 18, 20, 25, 30, 35};
constexpr uint16_t kTimeoutMs = 250;          // per attempt
constexpr uint16_t kRetries = 3;              // attempts per hop

bool silent(int hop)
{
    for (int s : kSilentHops)
        if (s == hop)
            return true;
    return false;
}

std::string routerAddress(int hop) { return "192.0.2." + std::to_string(hop); }

netlab::Scenario scenario()
{
    netlab::Route route;
    route.destination = netlab::host(kDestination, "game.trace.netlab.test", kDelayMs[kHops - 1]);
    for (int hop = 1; hop < kHops; ++hop) {
        const std::string name = "r" + std::to_string(hop) + ".trace.netlab.test";
        route.hops.push_back(silent(hop) ? netlab::silentRouter(routerAddress(hop), name)
                                         : netlab::router(routerAddress(hop), name, kDelayMs[hop - 1]));
    }
    netlab::Scenario s;
    s.routes.push_back(route);
    return s;
}

// The design's cost without the lookups, ms.
double designCostMs()
{
    double ms = 0;
    for (int hop = 1; hop <= kHops; ++hop)
        ms += silent(hop) ? double(kRetries) * kTimeoutMs : kDelayMs[hop - 1];
    return ms;
}

// One reverse lookup of every answering hop, as the worker makes them, us.
double lookupsUs()
{
    std::vector<double> rounds;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        for (int hop = 1; hop <= kHops; ++hop) {
            if (silent(hop))
                continue;
            in_addr a{};
            inet_pton(AF_INET, hop == kHops ? kDestination : routerAddress(hop).c_str(), &a);
            lookupAddress(a.s_addr);
        }
        rounds.push_back(msSince(start) * 1000);
    }
    return median(rounds);
}

// ---- Children ----

// The trace itself on this thread, without a window: its hops counted, its completion code.
int childWorker()
{
    CancelSignal cancel;
    int hops = 0;
    const rusage before = usage(RUSAGE_SELF);
    const auto start = Clock::now();
    TraceParams params;
    params.firstHop = 1;
    params.maxHops = 30;
    params.timeoutMs = kTimeoutMs;
    params.attempts = kRetries;
    const int code = traceRoute({echoBackendFromEnvironment(), nullptr}, kDestination, params, cancel,
                                [&](const HopReport&) { ++hops; });
    const double wallMs = msSince(start);
    const rusage after = usage(RUSAGE_SELF);
    std::printf("wall_ms=%.2f\ncpu_us=%.0f\nhops=%d\ncode=%d\nlookups_us=%.0f\n", wallMs,
                cpuMicros(after) - cpuMicros(before), hops, code, lookupsUs());
    return code == 0 && hops == kHops ? 0 : 1;
}

// The Traceroute command of the main window, from the press to the handled completion.
int childWindow()
{
    const auto app = makeApplication("trace_bench_window");
    MainWindowUnderTest window;
    window->options().set(OptionId::MaxTimeout, kTimeoutMs);
    window->options().set(OptionId::PingRetries, kRetries);
    window->options().set(OptionId::SkipFirst, 1);
    window->options().set(OptionId::MaxHops, 30);
    window->options().set(OptionId::MiscFlags, 0);
    window->resize(kWindowWidth, kWindowHeight);
    window->show();
    window->hostBox()->setEditText(QString::fromLatin1(kDestination));
    serveUntil([] { return false; }, 300);  // shown and painted, start-up work done

    const rusage before = usage(RUSAGE_SELF);
    const auto start = Clock::now();
    window->runCommand(cmd::kTraceroute);
    // The trace starts on the command thread: done once that start and the worker have ended.
    const bool done = serveUntil([&] { return !window->commandRunning() && !window->engine().traceRunning(); }, 60000);
    const double wallMs = msSince(start);
    const rusage after = usage(RUSAGE_SELF);
    const int rows = window->rowCount();
    const std::string status = window->statusText();
    std::printf("wall_ms=%.2f\ncpu_us=%.0f\nhops=%d\nstatus=%s\nlookups_us=%.0f\n", wallMs,
                cpuMicros(after) - cpuMicros(before), rows, status.c_str(), lookupsUs());
    window.reset();
    return done && rows == kHops ? 0 : 1;
}

// ---- Driver ----

struct Runs {
    std::vector<double> wall, cpu, lookups;
};

void addRun(Runs& runs, const ChildResult& child, const char* what)
{
    if (!child.ok)
        failed(what, child);
    const auto values = keyValues(child.output);
    runs.wall.push_back(numberOf(values, "wall_ms"));
    runs.cpu.push_back(numberOf(values, "cpu_us"));
    runs.lookups.push_back(numberOf(values, "lookups_us"));
}

int usageError(const char* self)
{
    std::fprintf(stderr,
                 "usage: %s [--runs N] [--peer-runs N]\n"
                 "       %s --in-lab COMMAND [ARGS...]   (runs a command on the emulated route)\n",
                 self, self);
    return 2;
}

int runDriver(int argc, char** argv)
{
    int runs = 5, peerRuns = 3;
    if (!parseIntOptions(argc, argv, {{"--runs", &runs}, {"--peer-runs", &peerRuns}}))
        return usageError(argv[0]);
    if (const int done = enterLabForDriver(argc, argv, scenario()); done >= 0)
        return done;

    const std::string timeoutSeconds = format("%.3f", kTimeoutMs / 1000.0);
    std::printf("\nTraceroute over %d hops (hops %d and %d silent), time-out %u ms, %u attempts per hop;\n"
                "%d runs of Tarvelin, %d of each peer; medians\n",
                kHops, kSilentHops[0], kSilentHops[1], kTimeoutMs, kRetries, runs, peerRuns);
    Runs worker, window, traceroute, mtr;
    for (int run = 0; run < runs; ++run) {
        addRun(worker, runSelf({"--child-worker"}), "the traceroute worker");
        addRun(window, runSelf({"--child-window"}), "the Traceroute command");
        if (run < peerRuns) {
            // The peers' whole run, start-up included: that is what their user waits for.
            const ChildResult t = runChild({"traceroute", "-I", "-q", std::to_string(kRetries), "-w", timeoutSeconds,
                                            "-m", "30", kDestination});
            if (!t.ok)
                failed("traceroute -I", t);
            traceroute.wall.push_back(t.wallMs);
            traceroute.cpu.push_back(t.cpuUs);
            const ChildResult m = runChild({"mtr", "--report", "-c", "1", kDestination});
            if (!m.ok)
                failed("mtr --report -c 1", m);
            mtr.wall.push_back(m.wallMs);
            mtr.cpu.push_back(m.cpuUs);
        }
        std::string peers;
        if (run < peerRuns)
            peers = format(", traceroute -I %.1f ms", traceroute.wall.back()) +
                    format(", mtr %.1f ms", mtr.wall.back());
        std::printf("  run %d: worker %.1f ms, window %.1f ms%s\n", run + 1, worker.wall.back(), window.wall.back(),
                    peers.c_str());
    }

    const double lookupsMs = median(worker.lookups) / 1000;
    const double design = designCostMs() + lookupsMs;
    std::printf("  design cost: %.1f ms = answers' round trips %.1f + %zu silent hops x %u x %u ms + lookups %.2f\n",
                design, designCostMs() - double(std::size(kSilentHops)) * kRetries * kTimeoutMs, std::size(kSilentHops),
                kRetries, kTimeoutMs, lookupsMs);
    std::printf("  CPU of a trace: worker %.0f us, window %.0f us, traceroute -I %.0f us, mtr %.0f us"
                " (peers with start-up)\n\n",
                median(worker.cpu), median(window.cpu), median(traceroute.cpu), median(mtr.cpu));

    auto judged = [&](const std::string& what, const Runs& r) {
        const double wall = median(r.wall);
        const double over = wall / design - 1;
        addTableRow({what, format("%.0f ms", wall), format("design %.0f ms", design), format("%+.1f%%", over * 100),
                     "within 5%", std::fabs(over) <= 0.05});
    };
    judged("Trace 12 hops/2 silent, worker", worker);
    judged("Trace 12 hops/2 silent, Traceroute command", window);
    const std::string windowWall = format("%.0f ms", median(window.wall));
    addTableRow({"Trace 12 hops/2 silent, vs traceroute -I", windowWall,
                 format("traceroute -I %.0f ms", median(traceroute.wall)),
                 format("%.2fx", median(window.wall) / median(traceroute.wall)), "for comparison", false, false});
    addTableRow({"Trace 12 hops/2 silent, vs mtr --report -c 1", windowWall, format("mtr %.0f ms", median(mtr.wall)),
                 format("%.2fx", median(window.wall) / median(mtr.wall)), "for comparison", false, false});
    return 0;
}

}  // namespace

}  // namespace tarvelin::bench

int main(int argc, char** argv)
{
    using namespace tarvelin::bench;
    if (argc == 2 && std::strcmp(argv[1], "--child-worker") == 0)
        return childWorker();
    if (argc == 2 && std::strcmp(argv[1], "--child-window") == 0)
        return childWindow();
    return runDriver(argc, argv);
}
