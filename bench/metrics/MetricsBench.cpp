// Metrics feed benchmark: the /metrics answer time under 100 concurrent scrapes, and the timing
// of a real engine poll on the emulated route with and without those scrapes.
//
// Each subject is a child process inside the route's namespace (this program again, --child
// MODE): a MetricsEndpoint fed by an engine polling a 15-node route (1 ms each) a round every
// 100 ms, as the monitor will, and in the same process
//   quiet:  no client at all (the reference of the probe timing),
//   single: one client scraping in a loop (the reference of the answer time),
//   burst:  100 clients scraping at once, four times a second (a hundred Prometheus servers
//           would scrape once in 15 s),
//   flood:  100 clients scraping at once, each round as soon as the last one is answered
//           (for comparison).
// The clients run at the poll thread's priority (nice 19), so that their own work weighs on the
// probes no more than the feed's workers do; burst-normal repeats burst with the clients at
// normal priority, as another program on the machine would be (for comparison).
// Clients ask as Prometheus does (gzip accepted). The probe timing is the spacing of each hop's
// consecutive records as the sink gets them (nominally 100 ms) and the round-trip times they
// carry. The modes take turns in each run; ratios are taken within a run, then the median.
#include "../common/BenchSupport.h"

#include "Http.h"
#include "monitor/MetricsEndpoint.h"
#include "monitor/ProbeFeed.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <atomic>
#include <barrier>
#include <cmath>

namespace tarvelin::bench {

namespace {

constexpr int kNodes = 15;
constexpr int kScrapers = 100;
constexpr auto kRound = std::chrono::milliseconds(100);
constexpr auto kBurstEvery = std::chrono::milliseconds(250);
constexpr const char* kTarget = "game.metrics.netlab.test";

std::string nodeAddress(int i)
{
    return i == kNodes ? "203.0.113.115" : "192.0.2." + std::to_string(100 + i);
}

netlab::Scenario scenario()
{
    netlab::Route route{netlab::host(nodeAddress(kNodes), kTarget, 1), {}};
    for (int i = 1; i < kNodes; ++i)
        route.hops.push_back(netlab::router(nodeAddress(i), "r" + std::to_string(i) + ".metrics.netlab.test", 1));
    netlab::Scenario s;
    s.routes.push_back(route);
    return s;
}

// The nearest-rank percentile (p from 0 to 1) of the values.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double rank = std::ceil(p * double(values.size()));
    return values[size_t(std::clamp(rank - 1, 0.0, double(values.size() - 1)))];
}

// One scrape as Prometheus asks for it; its time in ms, or -1 when it failed.
double scrape(uint16_t port, size_t* bytes = nullptr)
{
    const test::HttpAnswer a = test::httpExchange(
        "127.0.0.1", port,
        "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Prometheus/2.42.0\r\nAccept: text/plain;version=0.0.4\r\n"
        "Accept-Encoding: gzip\r\nConnection: close\r\n\r\n",
        std::chrono::seconds(30));
    if (bytes != nullptr)
        *bytes = a.body.size();
    return a.complete && a.status == 200 ? a.ms : -1;
}

// Clients at the poll thread's priority (nice 19) take no processor from it that the feed's own
// workers would not; at normal priority their own work comes first on a busy machine.
void lowerClient(bool low)
{
    if (low)
        setpriority(PRIO_PROCESS, id_t(gettid()), 19);
}

int child(const std::string& mode, int seconds, bool lowClients)
{
    std::string error;
    const auto endpoint = MetricsEndpoint::start({IpAddress::fromV4(htonl(INADDR_LOOPBACK)), 0}, error);
    if (!endpoint) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    Engine engine;
    test::ProbeFeed feed(*endpoint, kTarget);
    engine.addListener(feed);
    std::vector<test::LabHop> hops;
    std::vector<std::string> addresses;
    for (int i = 1; i <= kNodes; ++i)
        addresses.push_back(nodeAddress(i));
    for (int i = 1; i <= kNodes; ++i)
        hops.push_back({uint16_t(i), addresses[size_t(i - 1)].c_str(), ""});
    feed.setRoute(engine, hops);
    PollRequest request;
    request.settings.timeoutMs = 500;
    request.settings.attempts = 1;
    request.roundInterval = kRound;
    engine.poll(request);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // polling under way, every series there

    std::vector<double> answers;
    std::mutex answersMutex;
    size_t bodyBytes = 0;
    int failedScrapes = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    if (mode == "single") {
        lowerClient(lowClients);
        while (Clock::now() < end) {
            const double ms = scrape(endpoint->port(), &bodyBytes);
            if (ms < 0)
                ++failedScrapes;
            else
                answers.push_back(ms);
        }
    } else if (mode == "burst" || mode == "flood") {
        // burst: the 100 scrapes go out together every kBurstEvery; flood: the next 100 as soon
        // as the last of them is answered.
        std::atomic<bool> going{true};
        std::atomic<int> failures{0};
        auto next = Clock::now();
        std::barrier together(kScrapers, [&]() noexcept {
            if (mode == "burst") {
                next += kBurstEvery;
                std::this_thread::sleep_until(next);
            }
            if (Clock::now() >= end)
                going = false;
        });
        std::vector<std::thread> scrapers;
        for (int i = 0; i < kScrapers; ++i)
            scrapers.emplace_back([&] {
                lowerClient(lowClients);
                std::vector<double> mine;
                while (going.load()) {
                    const double ms = scrape(endpoint->port());
                    if (ms < 0)
                        ++failures;
                    else
                        mine.push_back(ms);
                    together.arrive_and_wait();  // the next round starts all at once
                }
                const std::lock_guard lock(answersMutex);
                answers.insert(answers.end(), mine.begin(), mine.end());
            });
        for (std::thread& t : scrapers)
            t.join();
        failedScrapes = failures.load();
        scrape(endpoint->port(), &bodyBytes);
    } else {
        std::this_thread::sleep_until(end);
    }
    const auto stop = Clock::now();
    engine.stopPolling();
    engine.shutdown();
    engine.removeListener(feed);

    // Each hop's spacing of records over the measured time, against the round interval.
    std::vector<double> deviations;
    std::vector<double> longest;
    for (int hop = 1; hop <= kNodes; ++hop) {
        const auto times = feed.arrivalsOf(uint16_t(hop), start, stop);
        double worst = 0;
        for (size_t i = 1; i < times.size(); ++i) {
            const double gap = std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count();
            deviations.push_back(std::abs(gap - std::chrono::duration<double, std::milli>(kRound).count()));
            worst = std::max(worst, gap);
        }
        longest.push_back(worst);
    }
    std::vector<double> inSink;
    for (const auto& a : feed.arrivals())
        if (a.at >= start && a.at < stop)
            inSink.push_back(std::chrono::duration<double, std::micro>(a.inSink).count());
    // The round trips the records carry: what scraping would do to the probes' accuracy.
    std::vector<double> roundTrips;
    for (const auto& a : feed.arrivals())
        if (a.at >= start && a.at < stop && a.roundTripMicros)
            roundTrips.push_back(*a.roundTripMicros / 1000.0);
    std::printf("low_clients=%d\nmode=%s\nanswers=%zu\nfailed=%d\nbody_bytes=%zu\nanswer_p50_ms=%.3f\nanswer_p99_ms=%.3f\n"
                "answer_max_ms=%.3f\nspacings=%zu\nspacing_dev_p50_ms=%.3f\nspacing_dev_p99_ms=%.3f\n"
                "longest_gap_ms=%.3f\nin_sink_p99_us=%.2f\nin_sink_max_us=%.2f\nrtt_p50_ms=%.3f\nrtt_p99_ms=%.3f\n",
                int(lowClients), mode.c_str(), answers.size(), failedScrapes, bodyBytes, percentile(answers, 0.5),
                percentile(answers, 0.99), percentile(answers, 1.0), deviations.size(), percentile(deviations, 0.5),
                percentile(deviations, 0.99), *std::max_element(longest.begin(), longest.end()), percentile(inSink, 0.99),
                percentile(inSink, 1.0), percentile(roundTrips, 0.5), percentile(roundTrips, 0.99));
    return failedScrapes == 0 && !deviations.empty() ? 0 : 1;
}

int usageError(const char* self)
{
    std::fprintf(stderr,
                 "usage: %s [--runs N] [--seconds N]\n"
                 "       %s --in-lab COMMAND [ARGS...]   (runs a command on the emulated route)\n",
                 self, self);
    return 2;
}

int runDriver(int argc, char** argv)
{
    int runs = 3;
    int seconds = 5;
    if (!parseIntOptions(argc, argv, {{"--runs", &runs}, {"--seconds", &seconds}}))
        return usageError(argv[0]);
    if (const int done = enterLabForDriver(argc, argv, scenario()); done >= 0)
        return done;

    std::printf("\nMetrics feed: a %d-node route polled every %lld ms, %d s per subject, %d runs\n", kNodes,
                static_cast<long long>(kRound.count()), seconds, runs);
    std::map<std::string, std::vector<std::map<std::string, std::string>>> figures;
    std::vector<double> answerRatio, spacingRatio;
    for (int run = 0; run < runs; ++run) {
        std::map<std::string, std::map<std::string, std::string>> thisRun;
        // The subject's name, its mode and its clients' priority.
        const std::vector<std::array<const char*, 3>> subjects = {{"quiet", "quiet", "low"},
                                                                  {"single", "single", "low"},
                                                                  {"burst", "burst", "low"},
                                                                  {"flood", "flood", "low"},
                                                                  {"burst-normal", "burst", "normal"}};
        for (const auto& [name, mode, priority] : subjects) {
            const ChildResult c = runSelf({"--child", mode, std::to_string(seconds), priority});
            if (!c.ok)
                failed(std::string("the ") + name + " subject", c);
            thisRun[name] = keyValues(c.output);
            figures[name].push_back(thisRun[name]);
        }
        const auto& q = thisRun["quiet"];
        const auto& one = thisRun["single"];
        std::printf("  run %d: one scrape alone p50 %.2f ms, p99 %.2f ms (%s bytes gzipped); spacing off 100 ms p99 "
                    "quiet %.3f ms, single %.3f ms; longest gap quiet %.1f ms; onProbe() p99 quiet %.1f us; round "
                    "trip p50/p99 quiet %.3f/%.3f ms\n",
                    run + 1, numberOf(one, "answer_p50_ms"), numberOf(one, "answer_p99_ms"), one.at("body_bytes").c_str(),
                    numberOf(q, "spacing_dev_p99_ms"), numberOf(one, "spacing_dev_p99_ms"), numberOf(q, "longest_gap_ms"),
                    numberOf(q, "in_sink_p99_us"), numberOf(q, "rtt_p50_ms"), numberOf(q, "rtt_p99_ms"));
        for (const char* mode : {"burst", "flood", "burst-normal"}) {
            const auto& m = thisRun[mode];
            std::printf("         %s: 100 at once p50 %.2f ms, p99 %.2f ms, max %.2f ms (%s answers); spacing off "
                        "100 ms p99 %.3f ms; longest gap %.1f ms; onProbe() p99 %.1f us, max %.1f us; round trip "
                        "p50/p99 %.3f/%.3f ms\n",
                        mode, numberOf(m, "answer_p50_ms"), numberOf(m, "answer_p99_ms"), numberOf(m, "answer_max_ms"),
                        m.at("answers").c_str(), numberOf(m, "spacing_dev_p99_ms"), numberOf(m, "longest_gap_ms"),
                        numberOf(m, "in_sink_p99_us"), numberOf(m, "in_sink_max_us"), numberOf(m, "rtt_p50_ms"),
                        numberOf(m, "rtt_p99_ms"));
        }
        answerRatio.push_back(numberOf(thisRun["burst"], "answer_p99_ms") / numberOf(one, "answer_p99_ms"));
        spacingRatio.push_back(numberOf(thisRun["burst"], "spacing_dev_p99_ms") / numberOf(q, "spacing_dev_p99_ms"));
    }
    auto med = [&](const char* mode, const char* key) {
        std::vector<double> v;
        for (const auto& f : figures[mode])
            v.push_back(numberOf(f, key));
        return median(v);
    };
    const double p99 = med("burst", "answer_p99_ms");
    const double alone = med("single", "answer_p99_ms");
    addTableRow({"/metrics answer, 100 concurrent, p99", format("%.1f ms", p99), format("one alone p99 %.2f ms", alone),
                 format("%.1fx", median(answerRatio)), "p99 <= 100 ms", p99 <= 100});
    addTableRow({"/metrics answer, 100 concurrent, median", format("%.1f ms", med("burst", "answer_p50_ms")),
                 format("one alone p50 %.2f ms", med("single", "answer_p50_ms")),
                 format("%.1fx", med("burst", "answer_p50_ms") / med("single", "answer_p50_ms")), "for comparison",
                 false, false});
    const double quietDev = med("quiet", "spacing_dev_p99_ms");
    const double burstDev = med("burst", "spacing_dev_p99_ms");
    addTableRow({"probe spacing off 100 ms, p99, 100 scrapes", format("%.3f ms", burstDev),
                 format("quiet %.3f ms", quietDev), format("%.2fx", median(spacingRatio)), "<= quiet + 5 ms",
                 burstDev <= quietDev + 5});
    const double quietGap = med("quiet", "longest_gap_ms");
    const double burstGap = med("burst", "longest_gap_ms");
    addTableRow({"longest gap of a hop's probes, 100 scrapes", format("%.1f ms", burstGap),
                 format("quiet %.1f ms", quietGap), format("%.2fx", burstGap / quietGap), "<= quiet + 5 ms",
                 burstGap <= quietGap + 5});
    const double quietRtt = med("quiet", "rtt_p99_ms");
    const double burstRtt = med("burst", "rtt_p99_ms");
    addTableRow({"round trip measured, 1 ms hops, p99, 100 scrapes", format("%.3f ms", burstRtt),
                 format("quiet %.3f ms", quietRtt), format("%.2fx", burstRtt / quietRtt), "<= quiet + 0.2 ms",
                 burstRtt <= quietRtt + 0.2});
    addTableRow({"onProbe() time, p99, 100 scrapes", format("%.1f us", med("burst", "in_sink_p99_us")),
                 format("quiet %.1f us", med("quiet", "in_sink_p99_us")),
                 format("%.2fx", med("burst", "in_sink_p99_us") / med("quiet", "in_sink_p99_us")), "<= 100 us",
                 med("burst", "in_sink_p99_us") <= 100});
    const double floodDev = med("flood", "spacing_dev_p99_ms");
    addTableRow({"probe spacing off 100 ms, p99, flood", format("%.3f ms", floodDev), format("quiet %.3f ms", quietDev),
                 format("%.2fx", floodDev / quietDev), "for comparison", false, false});
    addTableRow({"/metrics answer, flood, p99", format("%.1f ms", med("flood", "answer_p99_ms")),
                 format("one alone p99 %.2f ms", alone), format("%.1fx", med("flood", "answer_p99_ms") / alone),
                 "for comparison", false, false});
    const double normalDev = med("burst-normal", "spacing_dev_p99_ms");
    addTableRow({"probe spacing off 100 ms, p99, clients nice 0", format("%.3f ms", normalDev),
                 format("quiet %.3f ms", quietDev), format("%.2fx", normalDev / quietDev), "for comparison", false,
                 false});
    addTableRow({"/metrics answer, 100 concurrent, clients nice 0", format("%.1f ms", med("burst-normal", "answer_p99_ms")),
                 format("one alone p99 %.2f ms", alone), format("%.1fx", med("burst-normal", "answer_p99_ms") / alone),
                 "for comparison", false, false});
    std::printf("\n");
    return 0;
}

}  // namespace

}  // namespace tarvelin::bench

int main(int argc, char** argv)
{
    using namespace tarvelin::bench;
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return child(argv[2], std::atoi(argv[3]), std::strcmp(argv[4], "low") == 0);
    return runDriver(argc, argv);
}
