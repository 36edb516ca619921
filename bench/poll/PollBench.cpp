// Polling benchmark: the main window polling the 30 nodes of an emulated route, measured for CPU
// time per visit (all threads) and peak memory, beside mtr probing the same route and a bare Qt
// Widgets window (QMainWindow with an empty QTreeWidget) as the memory baseline.
//
// Every subject runs as a child process inside the route's namespace, so each figure belongs to
// one process alone: this program again (--child-poll, --child-poll-hidden, --child-bare) or mtr.
// Medians over several runs; ratios within a run.
#include "../common/BenchSupport.h"
#include "../common/GuiSupport.h"

#include "app/Options.h"
#include "poll/PollEngine.h"

#include <QMainWindow>
#include <QTreeWidget>

#include <regex>

namespace tarvelin::bench {

namespace {

constexpr int kRouteNodes = 30;  // 29 routers and the destination: mtr's default hop limit
constexpr const char* kDestination = "203.0.113.30";
constexpr double kNodeDelayMs = 1.0;  // every node's round trip: visits back to back

std::string routerAddress(int hop) { return "192.0.2." + std::to_string(hop); }

// The node polled in row `row`: routers first, destination last.
std::string nodeAddress(int row)
{
    return row + 1 < kRouteNodes ? routerAddress(row + 1) : std::string(kDestination);
}

netlab::Scenario routeScenario()
{
    netlab::Route route;
    route.destination = netlab::host(kDestination, "", kNodeDelayMs);
    for (int hop = 1; hop < kRouteNodes; ++hop)
        route.hops.push_back(netlab::router(routerAddress(hop), "", kNodeDelayMs));
    netlab::Scenario scenario;
    scenario.routes.push_back(route);
    return scenario;
}

// ---- Children ----

// The baseline: the smallest Qt Widgets program with a list, shown and idle for a moment.
int childBare()
{
    const auto app = makeApplication("poll_bench_bare");
    QMainWindow window;
    window.setCentralWidget(new QTreeWidget);  // owned by the window
    window.resize(kWindowWidth, kWindowHeight);
    window.show();
    serveUntil([] { return false; }, 1000);
    std::printf("maxrss_kb=%ld\n", usage(RUSAGE_SELF).ru_maxrss);
    return 0;
}

// The whole program: the main window with one row per node, polled until every row has been
// visited `visitsPerRow` times. CPU of the whole process (UI thread, poll thread, everything)
// from the start of polling to its stop. Hidden, the window paints nothing: what is left is the
// engine, the echoes and the window's requests.
int childPoll(uint32_t visitsPerRow, bool shown)
{
    const auto app = makeApplication("poll_bench_window");
    MainWindowUnderTest window;
    // The Link Test's probe settings: echoes back to back, 56 bytes of data.
    options().set(OptionId::PingPause, 0);
    options().set(OptionId::MaxTimeout, 1500);
    options().set(OptionId::PingBuff, 56);
    window->resize(kWindowWidth, kWindowHeight);
    if (shown)
        window->show();
    for (int row = 0; row < kRouteNodes; ++row)
        test::AddShownRow(*window, "hop" + std::to_string(row + 1) + " \t" + nodeAddress(row) + " \t" +
                                 std::to_string(row + 1) + "\t1ms",
                             0);
    serveUntil([] { return false; }, 200);

    const rusage before = usage(RUSAGE_SELF);
    const auto start = Clock::now();
    window->runCommand(cmd::kPoll);
    const bool done = serveUntil(
        [&] { return sentCount(*window, kRouteNodes - 1) >= visitsPerRow; }, 10 * 60 * 1000);
    window->runCommand(cmd::kPoll);  // the stop returns once the poll thread let go
    const double wallMs = msSince(start);
    const rusage after = usage(RUSAGE_SELF);

    uint64_t visits = 0;
    for (int row = 0; row < kRouteNodes; ++row)
        visits += sentCount(*window, row);
    std::printf("visits=%llu\ncpu_us=%.0f\nwall_ms=%.0f\nmaxrss_kb=%ld\n",
                static_cast<unsigned long long>(visits), cpuMicros(after) - cpuMicros(before),
                wallMs, after.ru_maxrss);
    window.reset();
    return done ? 0 : 1;
}

// ---- Driver ----

// Probes mtr sent: the sum of its report's Snt column over all hops.
uint64_t mtrProbes(const std::string& report)
{
    static const std::regex hopLine(R"(^\s*\d+\.\|--\s+\S+\s+[\d.]+%\s+(\d+))");
    uint64_t probes = 0;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, hopLine))
            probes += std::stoull(m[1].str());
    }
    return probes;
}

struct MtrRun {
    ChildResult child;
    uint64_t probes = 0;
};

MtrRun runMtr(int count)
{
    MtrRun run;
    run.child = runChild({"mtr", "--report", "-c", std::to_string(count), "-n", kDestination});
    run.probes = mtrProbes(run.child.output);
    return run;
}

double mib(double kb) { return kb / 1024.0; }

void measure(int runs, uint32_t visitsPerRow, int mtrCount)
{
    std::printf("\nPolling the %d nodes of the emulated route (%.0f ms each): %d runs of %u visits "
                "per row, mtr -c %d; medians\n",
                kRouteNodes, kNodeDelayMs, runs, visitsPerRow, mtrCount);
    const std::string visits = std::to_string(visitsPerRow);
    std::vector<double> visit, hiddenVisit, mtrProbe, cpuRatios, pollRss, bareRss, mtrRss, rssRatios;
    for (int run = 0; run < runs; ++run) {
        const ChildResult bare = runSelf({"--child-bare"});
        if (!bare.ok)
            failed("the bare window", bare);
        const ChildResult poll = runSelf({"--child-poll", visits});
        if (!poll.ok)
            failed("the poll window", poll);
        const ChildResult hidden = runSelf({"--child-poll-hidden", visits});
        if (!hidden.ok)
            failed("the hidden poll window", hidden);
        // mtr's start-up is taken out: the difference between a long and a one-round report.
        const MtrRun mtr1 = runMtr(1);
        const MtrRun mtrN = runMtr(mtrCount);
        if (!mtr1.child.ok || !mtrN.child.ok || mtrN.probes <= mtr1.probes)
            failed("mtr", mtrN.child.ok ? mtr1.child : mtrN.child);

        const auto p = keyValues(poll.output);
        const auto h = keyValues(hidden.output);
        visit.push_back(numberOf(p, "cpu_us") / numberOf(p, "visits"));
        hiddenVisit.push_back(numberOf(h, "cpu_us") / numberOf(h, "visits"));
        mtrProbe.push_back((mtrN.child.cpuUs - mtr1.child.cpuUs) / double(mtrN.probes - mtr1.probes));
        cpuRatios.push_back(visit.back() / mtrProbe.back());
        pollRss.push_back(numberOf(p, "maxrss_kb"));
        bareRss.push_back(numberOf(keyValues(bare.output), "maxrss_kb"));
        mtrRss.push_back(double(mtrN.child.maxRssKb));
        rssRatios.push_back(pollRss.back() / bareRss.back());
        std::printf("  run %d: visit %.1f us (hidden %.1f), mtr probe %.1f us; RSS %.1f MiB, bare "
                    "%.1f MiB, mtr %.1f MiB; %.0f visits in %.1f s\n",
                    run + 1, visit.back(), hiddenVisit.back(), mtrProbe.back(), mib(pollRss.back()),
                    mib(bareRss.back()), mib(mtrRss.back()), numberOf(p, "visits"),
                    numberOf(p, "wall_ms") / 1000.0);
    }

    const double m = median(mtrProbe);
    std::printf("\n");
    addTableRow({"CPU per poll visit, 30 rows, window shown", format("%.1f us", median(visit)),
                 "mtr " + format("%.1f us", m) + " per probe", format("%.2fx mtr", median(cpuRatios)),
                 "<= 1x mtr", median(cpuRatios) <= 1.0});
    addTableRow({"CPU per poll visit, 30 rows, window hidden", format("%.1f us", median(hiddenVisit)),
                 "mtr " + format("%.1f us", m) + " per probe",
                 format("%.2fx mtr", median(hiddenVisit) / m), "-", false, false});
    addTableRow({"Peak RSS while polling 30 rows", format("%.1f MiB", mib(median(pollRss))),
                 "bare Qt window " + format("%.1f MiB", mib(median(bareRss))),
                 format("%.2fx bare", median(rssRatios)), "<= 1.4x bare", median(rssRatios) <= 1.4});
}

int usageError(const char* self)
{
    std::fprintf(stderr, "usage: %s [--runs N] [--visits PER_ROW] [--mtr-count N]\n"
                         "       %s --in-lab COMMAND [ARGS...]   (runs a command on the emulated route)\n",
                 self, self);
    return 2;
}

int runDriver(int argc, char** argv)
{
    int runs = 3, visitsPerRow = 100, mtrCount = 10;
    if (!parseIntOptions(argc, argv, {{"--runs", &runs}, {"--visits", &visitsPerRow}, {"--mtr-count", &mtrCount, 2}}))
        return usageError(argv[0]);
    if (const int done = enterLabForDriver(argc, argv, routeScenario()); done >= 0)
        return done;
    measure(runs, uint32_t(visitsPerRow), mtrCount);
    return 0;
}

}  // namespace

}  // namespace tarvelin::bench

int main(int argc, char** argv)
{
    using namespace tarvelin::bench;
    if (argc == 2 && std::strcmp(argv[1], "--child-bare") == 0)
        return childBare();
    if (argc == 3 && std::strcmp(argv[1], "--child-poll") == 0)
        return childPoll(uint32_t(std::atoi(argv[2])), true);
    if (argc == 3 && std::strcmp(argv[1], "--child-poll-hidden") == 0)
        return childPoll(uint32_t(std::atoi(argv[2])), false);
    return runDriver(argc, argv);
}
