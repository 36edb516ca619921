// Echo benchmark: how truly Tarvelin measures a round trip, and what one echo costs, beside ping
// and fping on the same emulated route in the same run.
//
//   Accuracy: for routes of 1, 20, 150 and 400 ms, over IPv4 and over IPv6 (the route's twin on
//   2001:db8::/32; ping -6, fping -6), the mean and worst absolute error of the round-trip times
//   (microseconds, before the truncation to whole milliseconds) against the emulator's delay,
//   for EchoProbe, ping and fping.
//   Cost: CPU time per echo (all threads) of EchoProbe alone and of one poll visit through the
//   whole engine (main window offscreen, cells read back and written on the UI thread), against
//   fping's (and ping's) CPU per echo.
//
// Every subject runs as a child process inside the route's namespace: this program again
// (--child-echo, --child-poll) or the peer. Medians over several runs; ratios within a run.
#include "../common/BenchSupport.h"
#include "../common/GuiSupport.h"

#include "DeviceCapture.h"
#include "shared/Options.h"
#include "probes/EchoProbe.h"

#include <cmath>
#include <regex>

namespace tarvelin::bench {

namespace {

struct Delay {
    double ms;
    const char* address;
    bool judged;  // false: the route's own floor, shown to explain the errors above it
};
constexpr Delay kDelays[] = {{0, "203.0.113.100", false},
                             {1, "203.0.113.1", true},
                             {20, "203.0.113.20", true},
                             {150, "203.0.113.150", true},
                             {400, "203.0.113.40", true}};
constexpr const char* kCostAddress = "203.0.113.1";  // the 1 ms route: echoes back to back
constexpr int kPollRows = 30;                         // the list of a polled route

// Row k of the 30-row poll: a 1 ms host of its own, so the status text changes at every visit.
std::string pollRowAddress(int row) { return "203.0.113." + std::to_string(201 + row); }
constexpr uint16_t kDataSize = 56;                   // ping's and fping's default, the Link Test's too
constexpr uint32_t kTimeoutMs = 2000;

netlab::Scenario scenario()
{
    netlab::Scenario s;
    for (const Delay& d : kDelays) {
        s.routes.push_back({netlab::host(d.address, "", d.ms), {}});
        s.routes.push_back({netlab::host(netlab::sixOf(d.address), "", d.ms), {}});
    }
    for (int row = 0; row < kPollRows; ++row)
        s.routes.push_back({netlab::host(pollRowAddress(row), "", 1), {}});
    return s;
}

// ---- Children ----

// EchoProbe count times, one after the other, as the poll thread sends them (no reverse lookup).
int childEcho(const std::string& address, int count)
{
    std::string rtts;
    EchoResult result;
    int answered = 0;
    const ProbeContext context{echoBackendFromEnvironment(), nullptr};
    EchoParams params;
    params.dataSize = kDataSize;
    params.timeoutMs = kTimeoutMs;
    params.reverseLookup = false;
    const rusage before = usage(RUSAGE_SELF);
    for (int i = 0; i < count; ++i) {
        if (echoProbe(context, address, params, result)) {
            ++answered;
            rtts += "rtt_us=" + std::to_string(result.roundTripMicros) + "\n";
        }
    }
    const rusage after = usage(RUSAGE_SELF);
    std::printf("%scpu_us=%.0f\nechoes=%d\n", rtts.c_str(), cpuMicros(after) - cpuMicros(before), answered);
    return answered == count ? 0 : 1;
}

// Counts the paint events the widgets receive, to show where a visit's time goes.
class PaintCounter final : public QObject {
public:
    PaintCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_count;
        return false;
    }
    int count() const { return m_count; }

private:
    int m_count = 0;
};

// The main window polling `rows` rows (1: the Link Test's single row on the 1 ms route; else
// one 1 ms host per row) until it has made at least `visits` visits; CPU of the whole process
// (UI thread, poll thread, everything) from the start of polling to its stop.
int childPoll(int rows, uint32_t visits)
{
    const auto app = makeApplication("echo_bench_poll");
    MainWindowUnderTest window;
    window->options().set(OptionId::PingPause, 0);
    window->options().set(OptionId::MaxTimeout, uint16_t(kTimeoutMs));
    window->options().set(OptionId::PingBuff, kDataSize);
    window->resize(kWindowWidth, kWindowHeight);
    window->show();
    for (int row = 0; row < rows; ++row) {
        const std::string address = rows == 1 ? std::string(kCostAddress) : pollRowAddress(row);
        const std::string number = std::to_string(row + 1);
        test::addShownRow(*window, "host" + number + " \t" + address + " \t" + number + "\t1ms", 0);
    }
    serveUntil([] { return false; }, 300);  // shown and painted, start-up work done
    const uint32_t perRow = (visits + uint32_t(rows) - 1) / uint32_t(rows);

    PaintCounter paints;
    const rusage before = usage(RUSAGE_SELF);
    const auto start = Clock::now();
    window->runCommand(cmd::kPoll);
    const bool done = serveUntil([&] { return sentCount(*window, rows - 1) >= perRow; }, 120000);
    window->runCommand(cmd::kPoll);  // the stop returns once the poll thread let go
    const double wallMs = msSince(start);
    const rusage after = usage(RUSAGE_SELF);
    uint64_t made = 0;
    for (int row = 0; row < rows; ++row)
        made += sentCount(*window, row);
    std::printf("visits=%llu\ncpu_us=%.0f\nwall_ms=%.0f\npaints=%d\n", static_cast<unsigned long long>(made),
                cpuMicros(after) - cpuMicros(before), wallMs, paints.count());
    window.reset();
    return done ? 0 : 1;
}

// ---- Peers ----

// ping's summary: "rtt min/avg/max/mdev = 20.081/20.102/20.131/0.014 ms", in microseconds. Its
// per-echo lines are rounded to three significant digits; the summary keeps microseconds.
struct PingFigures {
    bool ok = false;
    double avg = 0;
    std::vector<double> times;  // per echo in sequence order, as printed (rounded)
};

PingFigures parsePing(const std::string& output)
{
    static const std::regex summary(R"(= ([\d.]+)/([\d.]+)/([\d.]+)/)");
    static const std::regex line(R"(icmp_seq=(\d+) .*time=([\d.]+) ms)");
    PingFigures f;
    std::smatch m;
    if (std::regex_search(output, m, summary)) {
        f.ok = true;
        f.avg = std::stod(m[2].str()) * 1000;
    }
    std::map<int, double> bySequence;
    std::istringstream lines(output);
    for (std::string text; std::getline(lines, text);)
        if (std::regex_search(text, m, line))
            bySequence[std::stoi(m[1].str())] = std::stod(m[2].str()) * 1000;
    for (const auto& [sequence, us] : bySequence)
        f.times.push_back(us);
    return f;
}

// fping -C: "203.0.113.20 : 20.1 20.1 - 20.2", in microseconds ("-" for a lost echo).
std::vector<double> parseFpingTimes(const std::string& output, const std::string& address)
{
    std::vector<double> times;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(address + " ", 0) != 0)
            continue;
        // After " : " (an IPv6 address has colons of its own).
        const size_t colon = line.find(" : ");
        if (colon == std::string::npos)
            continue;
        std::istringstream words(line.substr(colon + 3));
        for (std::string w; words >> w;)
            if (w != "-")
                times.push_back(std::stod(w) * 1000);
    }
    return times;
}

// The printed resolution of ping's echo lines and of fping at a given time, in microseconds:
// both round to three significant digits.
double printedResolutionUs(double ms) { return ms < 1 ? 1 : ms < 10 ? 10 : ms < 100 ? 100 : 1000; }

// ---- Accuracy ----

struct Errors {
    double mean = 0;   // microseconds
    double worst = 0;
};

// Errors of measured times against the true ones, echo by echo (both in sending order).
Errors errorsOf(const std::vector<double>& measured, const std::vector<double>& truth)
{
    Errors e;
    const size_t n = std::min(measured.size(), truth.size());
    for (size_t i = 0; i < n; ++i) {
        e.mean += std::fabs(measured[i] - truth[i]);
        e.worst = std::max(e.worst, std::fabs(measured[i] - truth[i]));
    }
    if (n > 0)
        e.mean /= double(n);
    return e;
}

Errors errorsOf(const std::vector<double>& measured, double nominal)
{
    return errorsOf(measured, std::vector<double>(measured.size(), nominal));
}

double mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / double(values.size());
}

struct SubjectErrors {
    std::vector<double> means, worsts;
    void add(const Errors& e)
    {
        means.push_back(e.mean);
        worsts.push_back(e.worst);
    }
    Errors median() const { return {bench::median(means), bench::median(worsts)}; }
};

// One subject over the runs: errors against the true round trips and against the nominal delay.
struct Subject {
    SubjectErrors device, nominal;
};

std::string ms3(double us) { return format("%.3f", us / 1000); }

void measureAccuracy(DeviceCapture& capture, int runs, int echoes, bool v6)
{
    std::printf("\nRound-trip accuracy over %s: %d runs of %d echoes per subject and route. Error of each\n"
                "echo's time against the round trip stamped on the emulator's device (true) and against\n"
                "the nominal delay; medians over the runs of the mean and the worst absolute error, ms\n",
                v6 ? "IPv6" : "IPv4", runs, echoes);
    const char* familyFlag = v6 ? "-6" : "-4";
    std::printf("  %-7s %-7s %-24s %-24s %-24s\n", "route", "against", "tarvelin mean / worst", "ping mean / worst",
                "fping mean / worst");
    std::vector<TableRow> rows;
    for (const Delay& delay : kDelays) {
        const std::string address = v6 ? netlab::sixOf(delay.address) : std::string(delay.address);
        struct {
            double ms;
            const char* address;
            bool judged;
        } d{delay.ms, address.c_str(), delay.judged};
        const double nominal = d.ms * 1000;
        Subject tarvelin, ping, fping;
        std::vector<double> overshoot;  // the emulator's own excess over its nominal delay
        const std::string count = std::to_string(echoes);
        auto truthOf = [&](const char* who, const ChildResult& child) {
            std::vector<double> truth = capture.roundTrips(d.address, size_t(echoes));
            if (truth.size() != size_t(echoes))
                failed(std::string("the device capture of ") + who + " (" + std::to_string(truth.size()) + " of " +
                           std::to_string(echoes) + " echoes seen)",
                       child);
            overshoot.push_back(mean(truth) - nominal);
            return truth;
        };
        for (int run = 0; run < runs; ++run) {
            capture.clear();
            const ChildResult t = runSelf({"--child-echo", d.address, count});
            if (!t.ok)
                failed("tarvelin's echoes", t);
            std::vector<double> times;
            std::istringstream lines(t.output);
            for (std::string line; std::getline(lines, line);)
                if (line.rfind("rtt_us=", 0) == 0)
                    times.push_back(std::stod(line.substr(7)));
            std::vector<double> truth = truthOf("tarvelin", t);
            tarvelin.device.add(errorsOf(times, truth));
            tarvelin.nominal.add(errorsOf(times, nominal));

            capture.clear();
            const ChildResult p = runChild({"ping", familyFlag, "-n", "-c", count, "-i", "0.05", "-s", std::to_string(kDataSize),
                                            "-W", "2", d.address});
            const PingFigures pf = parsePing(p.output);
            if (!p.ok || !pf.ok || pf.times.size() != size_t(echoes))
                failed("ping", p);
            truth = truthOf("ping", p);
            // The mean from the exact summary (every echo comes back after its true time, so
            // the mean error is the average's excess); the worst from the rounded echo lines.
            ping.device.add({std::fabs(pf.avg - mean(truth)), errorsOf(pf.times, truth).worst});
            ping.nominal.add({std::fabs(pf.avg - nominal), errorsOf(pf.times, nominal).worst});

            capture.clear();
            const ChildResult f = runChild({"fping", familyFlag, "-q", "-C", count, "-p", "50", "-t", std::to_string(kTimeoutMs),
                                            "-b", std::to_string(kDataSize), d.address});
            const std::vector<double> ftimes = parseFpingTimes(f.output, d.address);
            if (!f.ok || ftimes.size() != size_t(echoes))
                failed("fping", f);
            truth = truthOf("fping", f);
            fping.device.add(errorsOf(ftimes, truth));
            fping.nominal.add(errorsOf(ftimes, nominal));
        }
        const double resolution = printedResolutionUs(d.ms);
        const Errors te = tarvelin.device.median(), pe = ping.device.median(), fe = fping.device.median();
        const Errors tn = tarvelin.nominal.median(), pn = ping.nominal.median(), fn = fping.nominal.median();
        std::printf("  %4.0f ms true    %11s / %-10s %11s / %-10s %11s / %-10s\n", d.ms, ms3(te.mean).c_str(),
                    ms3(te.worst).c_str(), ms3(pe.mean).c_str(), ms3(pe.worst).c_str(), ms3(fe.mean).c_str(),
                    ms3(fe.worst).c_str());
        std::printf("          nominal %11s / %-10s %11s / %-10s %11s / %-10s\n", ms3(tn.mean).c_str(),
                    ms3(tn.worst).c_str(), ms3(pn.mean).c_str(), ms3(pn.worst).c_str(), ms3(fn.mean).c_str(),
                    ms3(fn.worst).c_str());
        std::printf("          (the route's true round trip exceeds the nominal delay by %.3f ms; the peers print\n"
                    "          their echoes to %.3f ms)\n",
                    median(overshoot) / 1000, resolution / 1000);

        // fping's figure counts only where its rounding (half a printed step) is finer than the
        // errors at stake; ping's mean comes from its exact summary at every delay.
        double best = pe.mean;
        std::string bestName = "ping";
        if (resolution <= 10 && fe.mean < best) {
            best = fe.mean;
            bestName = "fping";
        }
        TableRow row;
        const std::string family = v6 ? " (IPv6)" : "";
        row.measure = d.judged ? "RTT error" + family + ", " + format("%.0f", d.ms) + " ms route, mean/worst"
                               : "RTT error" + family + ", 0 ms route (floor), mean/worst";
        row.tarvelin = ms3(te.mean) + "/" + ms3(te.worst) + " ms";
        row.reference = "ping " + ms3(pe.mean) + ", fping " + ms3(fe.mean) +
                        (resolution > 10 ? format(" (+-%.2f)", resolution / 2000) : "");
        row.ratio = best > 0 ? format("%.2fx ", te.mean / best) + bestName : "-";
        row.target = "<= best, < 0.2 ms";
        // Within 2 us of the best peer counts as no larger: the clocks read to 1 us.
        row.met = te.mean <= best + 2 && te.mean < 200;
        row.judged = d.judged;
        rows.push_back(row);
    }
    std::printf("\n");
    for (const TableRow& row : rows)
        addTableRow(row);
}

// ---- Cost ----

void measureCost(int runs, int echoes)
{
    std::printf("\nCPU per echo on 1 ms routes: %d runs of %d echoes each; medians (us)\n", runs, echoes);
    const std::string count = std::to_string(echoes);
    struct Visits {
        std::vector<double> perVisit, ratio, paints, wallMs;
    };
    std::vector<double> facility, fping, ping;
    Visits oneRow, manyRows;
    auto poll = [&](int rows, Visits& into) {
        const ChildResult v = runSelf({"--child-poll", std::to_string(rows), count});
        if (!v.ok)
            failed("the poll window", v);
        const auto values = keyValues(v.output);
        const double visits = numberOf(values, "visits");
        into.perVisit.push_back(numberOf(values, "cpu_us") / visits);
        into.paints.push_back(numberOf(values, "paints") / visits);
        into.wallMs.push_back(numberOf(values, "wall_ms") / visits);
    };
    for (int run = 0; run < runs; ++run) {
        const ChildResult e = runSelf({"--child-echo", kCostAddress, count});
        if (!e.ok)
            failed("tarvelin's echoes", e);
        facility.push_back(numberOf(keyValues(e.output), "cpu_us") / echoes);
        poll(1, oneRow);
        poll(kPollRows, manyRows);

        // The peers' start-up is taken out: the difference between a long run and one echo.
        // fping's time-out must be given: in count mode it would shrink to the period.
        const ChildResult f1 = runChild({"fping", "-q", "-c", "1", "-p", "2", "-t", "1000", kCostAddress});
        const ChildResult fn = runChild({"fping", "-q", "-c", count, "-p", "2", "-t", "1000", kCostAddress});
        if (!f1.ok || !fn.ok)
            failed("fping", fn.ok ? f1 : fn);
        fping.push_back((fn.cpuUs - f1.cpuUs) / (echoes - 1));
        oneRow.ratio.push_back(oneRow.perVisit.back() / fping.back());
        manyRows.ratio.push_back(manyRows.perVisit.back() / fping.back());

        // ping spins between echoes sent less than 20 ms apart, so it is given that interval
        // (and fewer echoes, to keep the run short).
        const int pingEchoes = std::max(2, echoes / 4);
        const ChildResult p1 = runChild({"ping", "-n", "-q", "-c", "1", kCostAddress});
        const ChildResult pn =
            runChild({"ping", "-n", "-q", "-c", std::to_string(pingEchoes), "-i", "0.02", kCostAddress});
        if (!p1.ok || !pn.ok)
            failed("ping", pn.ok ? p1 : pn);
        ping.push_back((pn.cpuUs - p1.cpuUs) / (pingEchoes - 1));
        std::printf("  run %d: EchoProbe %.1f, poll visit (1 row) %.1f, (%d rows) %.1f, fping %.1f, ping %.1f\n",
                    run + 1, facility.back(), oneRow.perVisit.back(), kPollRows, manyRows.perVisit.back(),
                    fping.back(), ping.back());
    }
    std::printf("  per visit: %.1f paint events and %.2f ms wall (1 row), %.1f and %.2f ms (%d rows)\n",
                median(oneRow.paints), median(oneRow.wallMs), median(manyRows.paints), median(manyRows.wallMs),
                kPollRows);
    const double f = median(fping);
    std::printf("\n");
    addTableRow({"CPU per echo, echo facility (EchoProbe)", format("%.1f us", median(facility)),
                 "fping " + format("%.1f", f) + ", ping " + format("%.1f us", median(ping)),
                 format("%.2fx fping", median(facility) / f), "-", false, false});
    addTableRow({"CPU per poll visit, 1 row (the Link Test's)", format("%.1f us", median(oneRow.perVisit)),
                 "fping " + format("%.1f us", f), format("%.2fx fping", median(oneRow.ratio)), "<= 3x fping",
                 median(oneRow.ratio) <= 3.0});
    addTableRow({"CPU per poll visit, " + std::to_string(kPollRows) + " rows",
                 format("%.1f us", median(manyRows.perVisit)),
                 "fping " + format("%.1f us", f), format("%.2fx fping", median(manyRows.ratio)), "<= 3x fping",
                 median(manyRows.ratio) <= 3.0});
}

int usageError(const char* self)
{
    std::fprintf(stderr, "usage: %s [--runs N] [--accuracy-echoes N] [--cost-echoes N]\n"
                         "       %s --in-lab COMMAND [ARGS...]   (runs a command on the emulated routes)\n",
                 self, self);
    return 2;
}

int runDriver(int argc, char** argv)
{
    int runs = 5, accuracyEchoes = 10, costEchoes = 400;
    if (!parseIntOptions(argc, argv, {{"--runs", &runs}, {"--accuracy-echoes", &accuracyEchoes},
                                      {"--cost-echoes", &costEchoes, 2}}))
        return usageError(argv[0]);
    if (const int done = enterLabForDriver(argc, argv, scenario()); done >= 0)
        return done;
    DeviceCapture capture{std::string(netlab::kTunName)};
    if (!capture.ok()) {
        std::fprintf(stderr, "cannot watch the emulator's device: %s\n", capture.error().c_str());
        return 2;
    }
    measureAccuracy(capture, runs, accuracyEchoes, false);
    if (netlab::ipv6Available())
        measureAccuracy(capture, runs, accuracyEchoes, true);
    else
        std::printf("\nNo IPv6 figures: %s\n", netlab::ipv6UnavailableReason().c_str());
    measureCost(runs, costEchoes);
    return 0;
}

}  // namespace

}  // namespace tarvelin::bench

int main(int argc, char** argv)
{
    using namespace tarvelin::bench;
    if (argc == 4 && std::strcmp(argv[1], "--child-echo") == 0)
        return childEcho(argv[2], std::atoi(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--child-poll") == 0)
        return childPoll(std::max(1, std::atoi(argv[2])), uint32_t(std::atoi(argv[3])));
    return runDriver(argc, argv);
}
