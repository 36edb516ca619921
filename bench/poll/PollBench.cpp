// Polling benchmark: the main window polling the 30 nodes of an emulated route, measured for CPU
// time per visit (all threads) and peak memory, beside mtr probing the same route and a bare Qt
// Widgets window (QMainWindow with an empty QTreeWidget) as the memory baseline.
//
// Every subject runs as a child process inside the route's namespace, so each figure belongs to
// one process alone: this program again (--child-poll, --child-poll-hidden, --child-bare) or mtr.
// Medians over several runs; ratios within a run.
#include "../common/BenchSupport.h"
#include "../common/GuiSupport.h"

#include "shared/Options.h"


#include <cmath>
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

// The whole program: the main window with one row per node, polled until every row has been
// visited `visitsPerRow` times. CPU of the whole process (UI thread, poll thread, everything)
// from the start of polling to its stop. Hidden, the window paints nothing: what is left is the
// engine, the echoes and the window's requests.
int childPoll(uint32_t visitsPerRow, bool shown)
{
    const auto app = makeApplication("poll_bench_window");
    MainWindowUnderTest window;
    // The Link Test's probe settings: echoes back to back, 56 bytes of data.
    window->options().set(OptionId::PingPause, 0);
    window->options().set(OptionId::MaxTimeout, 1500);
    window->options().set(OptionId::PingBuff, 56);
    window->resize(kWindowWidth, kWindowHeight);
    if (shown)
        window->show();
    for (int row = 0; row < kRouteNodes; ++row)
        test::addShownRow(*window, "hop" + std::to_string(row + 1) + " \t" + nodeAddress(row) + " \t" +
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

struct PeerRun {
    ChildResult child;
    uint64_t probes = 0;
};

// mtr's report, every 0.1 s a round: CPU of mtr and its mtr-packet helper read from /proc.
PeerRun runMtr(int count)
{
    PeerRun run;
    run.child = runWatched({"mtr", "--report", "-c", std::to_string(count), "-i", "0.1", "-n", kDestination});
    run.probes = mtrProbes(run.child.output);
    return run;
}

// fping's count mode toward the destination (1 ms away), an echo every 2 ms; its `-t` keeps
// the count mode from shrinking the time-out to the period.
PeerRun runFping(int count)
{
    PeerRun run;
    run.child = runWatched({"fping", "-q", "-c", std::to_string(count), "-p", "2", "-t", "1000", "-b", "56", kDestination});
    run.probes = uint64_t(count);
    return run;
}

double mib(double kb) { return kb / 1024.0; }

std::string range(const std::vector<double>& values, const char* unit)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    char text[96];
    std::snprintf(text, sizeof text, "%.0f-%.0f %s (spread %.0f%%)", *low, *high, unit, spread(values) * 100);
    return text;
}

// One subject's CPU per visit: the window shown or hidden, this build's or the one before.
struct Subject {
    std::string name;      // in the table
    std::string program;   // the benchmark program whose child polls
    bool shown = true;
    std::vector<double> perVisit, toMtr, toFping, rss;
};

std::string listed(const std::vector<double>& figures)
{
    std::string text;
    for (double f : figures)
        text += format(" %.1f", f);
    return text;
}

// How often the peers' one-probe runs (their start-up) are measured in each run.
constexpr int kStartRepeats = 3;

void measure(int runs, uint32_t visitsPerRow, int mtrCount, int repeats, int mtrRepeats, int fpingCount,
             const std::string& beforeProgram)
{
    std::printf("\nPolling the %d nodes of the emulated route (%.0f ms each): %d runs of %u visits "
                "per row; mtr -c %d -i 0.1 and fping -c %d in each run; every figure of a run a "
                "low one of its measurements (%d; mtr %d), the k-th lowest with k / (n + 1) nearest "
                "a sixth; medians over the runs\n",
                kRouteNodes, kNodeDelayMs, runs, visitsPerRow, mtrCount, fpingCount, repeats, mtrRepeats);
    const std::string visits = std::to_string(visitsPerRow);
    std::vector<Subject> subjects = {{"window shown", "/proc/self/exe", true, {}, {}, {}, {}},
                                     {"window hidden", "/proc/self/exe", false, {}, {}, {}, {}}};
    if (!beforeProgram.empty()) {
        subjects.push_back({"window shown, before", beforeProgram, true, {}, {}, {}, {}});
        subjects.push_back({"window hidden, before", beforeProgram, false, {}, {}, {}, {}});
    }
    std::vector<double> mtrProbe, fpingEcho, bareRss, rssRatios;
    for (int run = 0; run < runs; ++run) {
        const ChildResult bare = runSelf({"--child-bare"});
        if (!bare.ok)
            failed("the bare window", bare);
        bareRss.push_back(numberOf(keyValues(bare.output), "maxrss_kb"));

        // Interleaved, so that a slow spell of the machine falls on every subject alike.
        std::vector<std::vector<double>> perVisit(subjects.size()), rss(subjects.size());
        // A peer's start-up (its one-probe run) holds within a few per cent and its lowest is
        // taken out; its long run does not hold: mtr's CPU for the same 1500 probes and the same
        // number of wake-ups ranges over a factor of two on this virtual machine. So mtr's long
        // run is measured more often.
        std::vector<double> mtrStart, mtrLong, fpingStart, fpingLong;
        uint64_t mtrProbesSent = 0, mtrProbesStart = 0;
        const int rounds = std::max({repeats, mtrRepeats, kStartRepeats});
        for (int r = 0; r < rounds; ++r) {
            for (size_t i = 0; i < subjects.size() && r < repeats; ++i) {
                const Subject& subject = subjects[i];
                const ChildResult c =
                    runChild({subject.program, subject.shown ? "--child-poll" : "--child-poll-hidden", visits});
                if (!c.ok)
                    failed("polling, " + subject.name, c);
                const auto p = keyValues(c.output);
                perVisit[i].push_back(numberOf(p, "cpu_us") / numberOf(p, "visits"));
                rss[i].push_back(numberOf(p, "maxrss_kb"));
            }
            if (r < kStartRepeats) {
                const PeerRun mtr1 = runMtr(1);
                const PeerRun fping1 = runFping(1);
                if (!mtr1.child.ok)
                    failed("mtr", mtr1.child);
                if (!fping1.child.ok)
                    failed("fping", fping1.child);
                mtrStart.push_back(mtr1.child.cpuUs);
                mtrProbesStart = mtr1.probes;
                fpingStart.push_back(fping1.child.cpuUs);
            }
            if (r < mtrRepeats) {
                const PeerRun mtrN = runMtr(mtrCount);
                if (!mtrN.child.ok || mtrN.probes == 0)
                    failed("mtr", mtrN.child);
                mtrLong.push_back(mtrN.child.cpuUs);
                mtrProbesSent = mtrN.probes;
            }
            if (r < repeats) {
                const PeerRun fpingN = runFping(fpingCount);
                if (!fpingN.child.ok)
                    failed("fping", fpingN.child);
                fpingLong.push_back(fpingN.child.cpuUs);
            }
        }
        // On a shared machine other work only ever adds to a figure, so each figure of a run is
        // a low one of its measurements: the k-th lowest of n, k / (n + 1) nearest a sixth, the
        // same share whatever n is (the lowest of 5, the second lowest of 10), so that neither
        // side gets the luckier draw for being measured more often.
        const auto lowest = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
        const auto low = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            const size_t k = std::max<size_t>(1, size_t(std::lround(double(v.size() + 1) / 6.0)));
            return v[std::min(k, v.size()) - 1];
        };
        if (mtrProbesSent <= mtrProbesStart)
            failed("mtr", ChildResult{});
        // Each long run's figure with the lowest start-up taken out.
        const auto perProbeOf = [&](const std::vector<double>& longRuns, double start, double probes) {
            std::vector<double> figures;
            for (double cpu : longRuns)
                figures.push_back((cpu - start) / probes);
            return figures;
        };
        const std::vector<double> mtrRepeatsPerProbe =
            perProbeOf(mtrLong, lowest(mtrStart), double(mtrProbesSent - mtrProbesStart));
        const std::vector<double> fpingRepeatsPerEcho = perProbeOf(fpingLong, lowest(fpingStart), double(fpingCount - 1));
        mtrProbe.push_back(low(mtrRepeatsPerProbe));
        fpingEcho.push_back(low(fpingRepeatsPerEcho));
        std::printf("  run %d: mtr %.1f us per probe (%llu probes, start-up %.0f us; measured:%s), fping %.1f us "
                    "per echo (measured:%s); bare window %.1f MiB\n",
                    run + 1, mtrProbe.back(), static_cast<unsigned long long>(mtrProbesSent), lowest(mtrStart),
                    listed(mtrRepeatsPerProbe).c_str(), fpingEcho.back(), listed(fpingRepeatsPerEcho).c_str(),
                    mib(bareRss.back()));
        for (size_t i = 0; i < subjects.size(); ++i) {
            Subject& subject = subjects[i];
            subject.perVisit.push_back(low(perVisit[i]));
            subject.toMtr.push_back(subject.perVisit.back() / mtrProbe.back());
            subject.toFping.push_back(subject.perVisit.back() / fpingEcho.back());
            subject.rss.push_back(median(rss[i]));
            std::printf("    %-22s %.1f us per visit (%.2fx mtr, %.2fx fping; measured:%s), %.1f MiB\n",
                        subject.name.c_str(), subject.perVisit.back(), subject.toMtr.back(),
                        subject.toFping.back(), listed(perVisit[i]).c_str(), mib(subject.rss.back()));
        }
        rssRatios.push_back(subjects[0].rss.back() / bareRss.back());
    }

    const double m = median(mtrProbe);
    const double f = median(fpingEcho);
    std::printf("\n  over the runs: mtr per probe %s; fping per echo %s\n", range(mtrProbe, "us").c_str(),
                range(fpingEcho, "us").c_str());
    for (const Subject& subject : subjects)
        std::printf("                 %s %s\n", subject.name.c_str(), range(subject.perVisit, "us").c_str());
    if (runs > 1 && spread(mtrProbe) > 0.2)
        std::printf("  note: the mtr reference did not hold within a fifth in this run: its ratios prove nothing\n");
    std::printf("\n");
    for (const Subject& subject : subjects) {
        const double toMtr = median(subject.toMtr), toFping = median(subject.toFping);
        const std::string what = "CPU per poll visit, 30 rows, " + subject.name;
        if (subject.shown) {
            addTableRow({what, format("%.1f us", median(subject.perVisit)), "mtr " + format("%.1f us", m) + " per probe",
                         format("%.2fx mtr", toMtr), "<= 1x mtr", toMtr <= 1.0});
            addTableRow({what, format("%.1f us", median(subject.perVisit)), "fping " + format("%.1f us", f) + " per echo",
                         format("%.2fx fping", toFping), "<= 3x fping", toFping <= 3.0});
        } else {
            addTableRow({what, format("%.1f us", median(subject.perVisit)), "mtr " + format("%.1f us", m) + " per probe",
                         format("%.2fx mtr", toMtr), "<= 0.5x mtr", toMtr <= 0.5});
        }
    }
    addTableRow({"Peak RSS while polling 30 rows", format("%.1f MiB", mib(median(subjects[0].rss))),
                 "bare Qt window " + format("%.1f MiB", mib(median(bareRss))),
                 format("%.2fx bare", median(rssRatios)), "<= 1.4x bare", median(rssRatios) <= 1.4});
}

int usageError(const char* self)
{
    std::fprintf(stderr, "usage: %s [--runs N] [--visits PER_ROW] [--mtr-count N] [--repeats N] [--mtr-repeats N] [--fping-count N] [--before PROGRAM]\n"
                         "       %s --in-lab COMMAND [ARGS...]   (runs a command on the emulated route)\n",
                 self, self);
    return 2;
}

int runDriver(int argc, char** argv)
{
    int runs = 3, visitsPerRow = 100, mtrCount = 50, repeats = 5, mtrRepeats = 10, fpingCount = 1000;
    // "--before PROGRAM": the poll_bench of an earlier build, whose children poll beside this
    // build's in every run, against the same references.
    std::string beforeProgram;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && i + 1 < argc && std::strcmp(argv[i], "--before") == 0 && !inLabCommand(argc, argv))
            beforeProgram = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    if (!parseIntOptions(int(rest.size()), rest.data(),
                         {{"--runs", &runs}, {"--visits", &visitsPerRow}, {"--mtr-count", &mtrCount, 2},
                          {"--repeats", &repeats}, {"--mtr-repeats", &mtrRepeats}, {"--fping-count", &fpingCount, 2}}))
        return usageError(argv[0]);
    if (const int done = enterLabForDriver(argc, argv, routeScenario()); done >= 0)
        return done;
    measure(runs, uint32_t(visitsPerRow), mtrCount, repeats, mtrRepeats, fpingCount, beforeProgram);
    return 0;
}

}  // namespace

}  // namespace tarvelin::bench

int main(int argc, char** argv)
{
    using namespace tarvelin::bench;
    if (argc == 2 && std::strcmp(argv[1], "--child-bare") == 0)
        return runBareWindow("poll_bench_bare");
    if (argc == 3 && std::strcmp(argv[1], "--child-poll") == 0)
        return childPoll(uint32_t(std::atoi(argv[2])), true);
    if (argc == 3 && std::strcmp(argv[1], "--child-poll-hidden") == 0)
        return childPoll(uint32_t(std::atoi(argv[2])), false);
    return runDriver(argc, argv);
}
