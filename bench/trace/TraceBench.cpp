// Traceroute benchmark on a 30-node emulated route with five silent hops, 3 attempts per hop and
// a 250 ms time-out:
//  - the trace with many hops in flight (traceRoute, 16 hops at once) with ICMP, UDP and TCP
//    probes, against traceroute -I, -U and -T with 16 probes in flight (-N 16), all measured in
//    the same run; target: at most 1.2 times traceroute's time;
//  - the trace one hop at a time (one TTL in flight) and the Traceroute command of the main window,
//    against the design's cost of a sequential trace (the answering hops' round trips, plus
//    attempts x time-out for each silent hop, plus the reverse lookups);
//  - CPU per probe with 16 in flight (Prober::run rounds of 16) against mtr's per probe.
//
// Every subject runs as a child process inside the route's namespace: this program again
// (--child-*) or the peer. The subjects take turns within a run, so that a slow spell of the
// machine falls on all of them; each figure is a low one of its measurements (the machine only
// ever adds to a time).
#include "../common/BenchSupport.h"
#include "../common/GuiSupport.h"

#include "shared/CancelSignal.h"
#include "shared/Options.h"
#include "probes/NameService.h"
#include "probes/RouteTracer.h"
#include "probes/Traceroute.h"

#include <QComboBox>

#include <arpa/inet.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <regex>

namespace tarvelin::bench {

namespace {

constexpr const char* kDestination = "203.0.113.12";
constexpr int kHops = 30;                        // the destination is hop 30
constexpr int kSilentHops[] = {5, 11, 17, 23, 27};
constexpr uint16_t kTimeoutMs = 250;             // per attempt
constexpr uint16_t kAttempts = 3;                // per hop
constexpr uint16_t kPort = 27015;                // UDP closed, TCP open at the destination
constexpr int kInFlight = 16;
constexpr int kCpuRounds = 50;                   // rounds of 16 probes for the CPU figure

// Round trip of hop h's answer, ms: rising by 1.5 ms a hop, from 1 ms to 44 ms.
double delayMs(int hop) { return std::floor(1.5 * hop); }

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
    route.destination = netlab::host(kDestination, "game.trace.netlab.test", delayMs(kHops));
    route.destination.tcpPorts = {{kPort, netlab::PortState::Open}};
    for (int hop = 1; hop < kHops; ++hop) {
        const std::string name = "r" + std::to_string(hop) + ".trace.netlab.test";
        route.hops.push_back(silent(hop) ? netlab::silentRouter(routerAddress(hop), name)
                                         : netlab::router(routerAddress(hop), name, delayMs(hop)));
    }
    netlab::Scenario s;
    s.routes.push_back(route);
    return s;
}

// The design's cost of a sequential trace without the lookups, ms.
double designCostMs()
{
    double ms = 0;
    for (int hop = 1; hop <= kHops; ++hop)
        ms += silent(hop) ? double(kAttempts) * kTimeoutMs : delayMs(hop);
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

// The trace one hop at a time (one TTL in flight), without a window: what every trace cost
// before many TTLs went out at once.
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
    params.attempts = kAttempts;
    params.inFlight = 1;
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
    window->options().set(OptionId::PingRetries, kAttempts);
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
    std::printf("wall_ms=%.2f\ncpu_us=%.0f\nhops=%d\nlookups_us=%.0f\n", wallMs, cpuMicros(after) - cpuMicros(before),
                rows, lookupsUs());
    window.reset();
    return done && rows == kHops ? 0 : 1;
}

std::optional<ProbeKind> kindArgument(const char* text)
{
    const std::string t(text);
    return parseProbeKind(t == "icmp" ? t : t + ":" + std::to_string(kPort));
}

// The trace with many hops in flight, names looked up as the worker does.
int childTracer(const ProbeKind& kind)
{
    const IpAddress destination = *IpAddress::parse(kDestination);
    TraceParams params;
    params.firstHop = 1;
    params.maxHops = 30;
    params.attempts = kAttempts;
    params.timeoutMs = kTimeoutMs;
    params.inFlight = kInFlight;
    CancelSignal cancel;
    const rusage before = usage(RUSAGE_SELF);
    const auto start = Clock::now();
    Prober prober(kind, EchoBackend::Automatic);
    int hops = 0;
    const uint32_t code = traceRoute(destination, params, prober, cancel, [&](const HopReport&) { ++hops; },
                                     [&](const IpAddress& a) { return lookupAddress(a, &cancel).name.value_or(""); });
    const double wallMs = msSince(start);
    const rusage after = usage(RUSAGE_SELF);
    std::printf("wall_ms=%.2f\ncpu_us=%.0f\nhops=%d\ncode=%u\n", wallMs, cpuMicros(after) - cpuMicros(before), hops, code);
    return code == 0 && hops == kHops ? 0 : 1;
}

// Rounds of 16 probes in flight to the 16 nearest answering hops: CPU per probe.
int childCpu(const ProbeKind& kind)
{
    std::vector<ProbeRequest> round;
    for (int hop = 1; round.size() < size_t(kInFlight); ++hop)
        if (!silent(hop))
            round.push_back({*IpAddress::parse(kDestination), uint8_t(hop), 0, 0});
    Prober prober(kind, EchoBackend::Automatic);
    prober.run(round, kTimeoutMs, nullptr);  // sockets opened before the measurement
    const rusage before = usage(RUSAGE_SELF);
    uint64_t probes = 0, answered = 0;
    for (int r = 0; r < kCpuRounds; ++r) {
        for (const EchoOutcome& o : prober.run(round, kTimeoutMs, nullptr)) {
            ++probes;
            answered += o.status == kStatusTtlExpired ? 1 : 0;
        }
    }
    const rusage after = usage(RUSAGE_SELF);
    std::printf("cpu_us=%.0f\nprobes=%llu\nanswered=%llu\n", cpuMicros(after) - cpuMicros(before),
                static_cast<unsigned long long>(probes), static_cast<unsigned long long>(answered));
    return answered == probes ? 0 : 1;
}

// ---- Driver ----

// The k-th lowest of n, k / (n + 1) nearest a sixth: the lowest of 5, the second lowest of 10.
double low(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t k = std::max<size_t>(1, size_t(std::lround(double(v.size() + 1) / 6.0)));
    return v[std::min(k, v.size()) - 1];
}

std::string listed(const std::vector<double>& values, const char* pattern = " %.0f")
{
    std::string text;
    for (double v : values)
        text += format(pattern, v);
    return text;
}

// Probes mtr sent: the sum of its report's Snt column over all hops, the silent ones too (whose
// loss reads "100.0" without its sign).
uint64_t mtrProbes(const std::string& report)
{
    static const std::regex hopLine(R"(^\s*\d+\.\|--\s+\S+\s+[\d.]+%?\s+(\d+))");
    uint64_t probes = 0;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, hopLine))
            probes += std::stoull(m[1].str());
    }
    return probes;
}

struct Subject {
    std::string name;
    std::vector<std::string> args;  // a child of this program, or a peer's command line
    bool peer = false;
    std::vector<double> wall, cpu;
};

int usageError(const char* self)
{
    std::fprintf(stderr,
                 "usage: %s [--runs N] [--cpu-runs N]\n"
                 "       %s --in-lab COMMAND [ARGS...]   (runs a command on the emulated route)\n",
                 self, self);
    return 2;
}

int runDriver(int argc, char** argv)
{
    int runs = 7, cpuRuns = 5;
    if (!parseIntOptions(argc, argv, {{"--runs", &runs}, {"--cpu-runs", &cpuRuns}}))
        return usageError(argv[0]);
    if (const int done = enterLabForDriver(argc, argv, scenario()); done >= 0)
        return done;

    const std::string wait = format("%.3f", kTimeoutMs / 1000.0);
    const std::string port = std::to_string(kPort);
    auto traceroute = [&](const char* method) {
        std::vector<std::string> args = {"traceroute", method, "-N", std::to_string(kInFlight), "-q",
                                         std::to_string(kAttempts), "-w", wait, "-m", "30"};
        if (std::string(method) != "-I") {
            args.push_back("-p");
            args.push_back(port);
        }
        args.push_back(kDestination);
        return args;
    };
    std::vector<Subject> subjects = {
        {"tracer icmp", {"--child-tracer", "icmp"}, false, {}, {}},
        {"tracer udp", {"--child-tracer", "udp"}, false, {}, {}},
        {"tracer tcp", {"--child-tracer", "tcp"}, false, {}, {}},
        {"traceroute -I", traceroute("-I"), true, {}, {}},
        {"traceroute -U", traceroute("-U"), true, {}, {}},
        {"traceroute -T", traceroute("-T"), true, {}, {}},
        {"worker", {"--child-worker"}, false, {}, {}},
        {"window", {"--child-window"}, false, {}, {}},
    };
    std::printf("\nTraceroute over %d nodes (hops 5, 11, 17, 23, 27 silent), time-out %u ms, %u attempts per hop,\n"
                "%d hops in flight; %d runs, each subject in turn; each figure the low share of its runs\n",
                kHops, kTimeoutMs, kAttempts, kInFlight, runs);
    for (int run = 0; run < runs; ++run) {
        std::string line;
        for (Subject& s : subjects) {
            const ChildResult c = s.peer ? runChild(s.args) : runSelf(s.args);
            if (!c.ok)
                failed(s.name, c);
            // A peer's whole run, start-up included: that is what its user waits for.
            const auto values = keyValues(c.output);
            s.wall.push_back(s.peer ? c.wallMs : numberOf(values, "wall_ms"));
            s.cpu.push_back(s.peer ? c.cpuUs : numberOf(values, "cpu_us"));
            line += format(" %.0f", s.wall.back());
        }
        std::printf("  run %d (ms, in the order above):%s\n", run + 1, line.c_str());
    }
    for (const Subject& s : subjects)
        std::printf("  %-14s %6.0f ms (runs:%s), CPU %.1f ms\n", s.name.c_str(), low(s.wall), listed(s.wall).c_str(),
                    low(s.cpu) / 1000);

    // CPU per probe: rounds of 16 in flight against mtr's probes (its long run less its start).
    std::printf("\nCPU per probe: %d rounds of %d probes in flight to the nearest answering hops, against\n"
                "mtr --report -c 10 -i 0.1 less mtr -c 1 (mtr and its mtr-packet helper); %d runs\n",
                kCpuRounds, kInFlight, cpuRuns);
    const char* kinds[] = {"icmp", "udp", "tcp"};
    std::vector<std::vector<double>> perProbe(3);
    std::vector<double> mtrStart, mtrLong;
    uint64_t mtrProbesLong = 0, mtrProbesStart = 0;
    for (int run = 0; run < cpuRuns; ++run) {
        for (size_t k = 0; k < 3; ++k) {
            const ChildResult c = runSelf({"--child-cpu", kinds[k]});
            if (!c.ok)
                failed(std::string("CPU per probe, ") + kinds[k], c);
            const auto v = keyValues(c.output);
            perProbe[k].push_back(numberOf(v, "cpu_us") / numberOf(v, "probes"));
        }
        const ChildResult m1 = runWatched({"mtr", "--report", "-c", "1", "-n", kDestination});
        const ChildResult m10 = runWatched({"mtr", "--report", "-c", "10", "-i", "0.1", "-n", kDestination});
        if (!m1.ok || !m10.ok)
            failed("mtr", m1.ok ? m10 : m1);
        mtrStart.push_back(m1.cpuUs);
        mtrLong.push_back(m10.cpuUs);
        mtrProbesStart = mtrProbes(m1.output);
        mtrProbesLong = mtrProbes(m10.output);
    }
    if (mtrProbesLong <= mtrProbesStart)
        failed("mtr", ChildResult{});
    std::vector<double> mtrPerProbe;
    const double start = *std::min_element(mtrStart.begin(), mtrStart.end());
    for (double cpu : mtrLong)
        mtrPerProbe.push_back((cpu - start) / double(mtrProbesLong - mtrProbesStart));
    std::printf("  mtr %.1f us per probe (runs:%s; %llu probes less %llu)\n", low(mtrPerProbe),
                listed(mtrPerProbe, " %.1f").c_str(), static_cast<unsigned long long>(mtrProbesLong),
                static_cast<unsigned long long>(mtrProbesStart));
    for (size_t k = 0; k < 3; ++k)
        std::printf("  %-4s %.1f us per probe (runs:%s)\n", kinds[k], low(perProbe[k]), listed(perProbe[k], " %.1f").c_str());

    const double lookupsMs = 0.001 * numberOf(keyValues(runSelf({"--child-worker"}).output), "lookups_us");
    const double design = designCostMs() + lookupsMs;
    std::printf("\n  design cost of a sequential trace: %.0f ms = answers' round trips %.0f + 5 silent hops x %u x %u ms"
                " + lookups %.2f\n\n",
                design, designCostMs() - 5.0 * kAttempts * kTimeoutMs, kAttempts, kTimeoutMs, lookupsMs);

    const Subject& icmp = subjects[0];
    const Subject& udp = subjects[1];
    const Subject& tcp = subjects[2];
    auto against = [&](const std::string& what, const Subject& ours, const Subject& peer) {
        const double ratio = low(ours.wall) / low(peer.wall);
        addTableRow({what, format("%.0f ms", low(ours.wall)), peer.name + format(" %.0f ms", low(peer.wall)),
                     format("%.2fx", ratio), "at most 1.2x", ratio <= 1.2});
    };
    against("Trace 30 nodes/5 silent, ICMP", icmp, subjects[3]);
    against("Trace 30 nodes/5 silent, UDP", udp, subjects[4]);
    against("Trace 30 nodes/5 silent, TCP", tcp, subjects[5]);
    const Subject& worker = subjects[6];
    const Subject& window = subjects[7];
    addTableRow({"Trace 30 nodes/5 silent, ICMP vs the worker", format("%.0f ms", low(icmp.wall)),
                 format("worker %.0f ms", low(worker.wall)), format("%.2fx", low(icmp.wall) / low(worker.wall)),
                 "for comparison", false, false});
    auto judged = [&](const std::string& what, const Subject& s) {
        const double over = low(s.wall) / design - 1;
        addTableRow({what, format("%.0f ms", low(s.wall)), format("design %.0f ms", design), format("%+.1f%%", over * 100),
                     "within 5%", std::fabs(over) <= 0.05});
    };
    judged("Trace 30 nodes/5 silent, worker", worker);
    judged("Trace 30 nodes/5 silent, Traceroute command", window);
    for (size_t k = 0; k < 3; ++k) {
        const double ratio = low(perProbe[k]) / low(mtrPerProbe);
        addTableRow({std::string("CPU per probe, 16 in flight, ") + kinds[k], format("%.1f us", low(perProbe[k])),
                     format("mtr %.1f us", low(mtrPerProbe)), format("%.2fx", ratio), "for comparison", false, false});
    }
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
    if (argc == 3 && std::strcmp(argv[1], "--child-tracer") == 0)
        if (const auto kind = kindArgument(argv[2]))
            return childTracer(*kind);
    if (argc == 3 && std::strcmp(argv[1], "--child-cpu") == 0)
        if (const auto kind = kindArgument(argv[2]))
            return childCpu(*kind);
    return runDriver(argc, argv);
}
