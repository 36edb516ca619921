// The monitor's watch of one route: what counts as a changed route, and a watch over the emulated
// route that hands every probe on, sees the route change under it and follows it.
#include "monitor/RouteWatch.h"

#include "netlab/NetLab.h"
#include "netlab/NetLabTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;

// The result of parse is dereferenced unchecked, so text must be a valid address. That is why
// route() keeps "" away from this helper.
IpAddress ip(const char* text) { return *IpAddress::parse(text); }

// A route from (hop, address) pairs; "" is a silent hop. The destination answers at the last hop
// when reached.
RouteRecord route(std::vector<std::pair<uint16_t, const char*>> hops, bool reached = true)
{
    // A hop given as "" keeps its number but gets a default IpAddress, so {2, ""} still takes up
    // hop 2. With reached false, the destination stays at its default too, which is how a trace
    // that stopped short is told from one that arrived.
    RouteRecord r;
    for (const auto& [hop, address] : hops)
        r.hops.push_back({hop, *address ? ip(address) : IpAddress{}, {}});
    if (reached && !r.hops.empty())
        r.destination = r.hops.back().address;
    return r;
}

// One comparison: polled is the route in use, scout the newer trace held against it. The name
// becomes part of the test's name, so it must be unique and made of letters and digits.
struct ChangeCase {
    const char* name;
    RouteRecord polled;
    RouteRecord scout;
    bool changed;
};

class RouteChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(RouteChange, IsSeenOnlyWhereBothTracesGotAnAnswer)
{
    EXPECT_EQ(routeChanged(GetParam().polled, GetParam().scout), GetParam().changed);
}

const RouteRecord kPolled = route({{1, "192.0.2.1"}, {2, "198.51.100.1"}, {3, "203.0.113.9"}});

INSTANTIATE_TEST_SUITE_P(
    Cases, RouteChange,
    ::testing::Values(
        ChangeCase{"Same", kPolled, kPolled, false},
        ChangeCase{"HopSilentThisTime", kPolled, route({{1, "192.0.2.1"}, {2, ""}, {3, "203.0.113.9"}}), false},
        ChangeCase{"HopAnswersThisTime", route({{1, "192.0.2.1"}, {2, ""}, {3, "203.0.113.9"}}), kPolled, false},
        ChangeCase{"OtherRouterAtAHop", kPolled, route({{1, "192.0.2.1"}, {2, "198.51.100.2"}, {3, "203.0.113.9"}}),
                   true},
        ChangeCase{"DestinationOneHopFurther",
                   kPolled, route({{1, "192.0.2.1"}, {2, "198.51.100.1"}, {3, "198.51.100.3"}, {4, "203.0.113.9"}}),
                   true},
        ChangeCase{"DestinationOneHopNearer", kPolled, route({{1, "192.0.2.1"}, {2, "203.0.113.9"}}), true},
        ChangeCase{"ScoutStoppedShort", kPolled, route({{1, "192.0.2.1"}, {2, "198.51.100.1"}}, false), false},
        ChangeCase{"NeitherReached", route({{1, "192.0.2.1"}, {2, ""}}, false),
                   route({{1, "192.0.2.1"}, {2, ""}, {3, ""}}, false), false}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// Takes every record, as a recording would.
class Collected final : public ProbeSink {
public:
    void onRoute(const RouteRecord& r) override
    {
        // The watch delivers records on the runner thread while the test thread reads them, so
        // every access to the two vectors takes this mutex.
        const std::lock_guard lock(m_mutex);
        m_routes.push_back(r);
    }
    void onProbe(const ProbeRecord& p) override
    {
        const std::lock_guard lock(m_mutex);
        m_probes.push_back(p);
    }
    // Returns a copy, so the caller can loop over it without the lock while more records arrive.
    std::vector<RouteRecord> routes()
    {
        const std::lock_guard lock(m_mutex);
        return m_routes;
    }
    std::vector<ProbeRecord> probes()
    {
        const std::lock_guard lock(m_mutex);
        return m_probes;
    }

private:
    std::mutex m_mutex;
    std::vector<RouteRecord> m_routes;
    std::vector<ProbeRecord> m_probes;
};

// The condition is tested before the clock, so it runs at least once and gets a last try after the
// final sleep. It runs on the calling thread.
bool waitFor(const std::function<bool()>& condition, std::chrono::seconds bound = 30s)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class Watch : public netlab::LabTest {};

// The route changes under a running watch (a router of hop 2 replaced): a scout sees it, a second
// confirms it, the route is traced again and its hops polled; every probe before and after went to
// the sinks, the destination's marked as the target's own.
TEST_F(Watch, FollowsAChangedRouteAndHandsEveryProbeOn)
{
    constexpr const char* kGame = "203.0.113.60";
    // The two scenarios differ only in the address of hop 2, so nothing else can account for a
    // second route.
    const auto scenario = [&](const char* second) {
        netlab::Scenario s;
        s.routes.push_back({netlab::host(kGame, "game.netlab.test", 4),
                            {netlab::router("192.0.2.61", "gw.netlab.test", 1), netlab::router(second, "", 2)}});
        return s;
    };
    netlab::lab().setScenario(scenario("198.51.100.61"));

    WatchRequest request;
    request.host = "game.netlab.test";
    request.settings.timeoutMs = 400;
    request.settings.attempts = 1;
    // Short intervals, so that several rounds and scouts fit well within the bound of waitFor.
    request.interval = 100ms;
    request.retraceEvery = 300ms;
    Collected sink;
    std::atomic<bool> stop{false};
    WatchResult result;
    // The thread holds references to request, sink, stop and result, so all must outlive it. The
    // result is written when run() returns and may be read only after the join.
    std::thread runner([&] { result = RouteWatch(request, {&sink}).run(stop); });
    // Counts by address alone, so a probe that got no answer counts as well.
    const auto probesTo = [&](const char* address) {
        size_t n = 0;
        for (const ProbeRecord& p : sink.probes())
            n += p.address.text() == address;
        return n;
    };
    const bool polled = waitFor([&] { return probesTo(kGame) >= 5; });
    netlab::lab().setScenario(scenario("198.51.100.62"));
    // When the first wait failed, the && skips the second one and its 30 seconds.
    const bool followed = polled && waitFor([&] { return probesTo("198.51.100.62") >= 3; });
    // Stop and join come before any ASSERT: a failed ASSERT returns from the test, and destroying
    // a thread that is still joinable ends the process.
    stop = true;
    runner.join();
    ASSERT_TRUE(polled);
    ASSERT_TRUE(followed) << "the changed route was not followed";

    const std::vector<RouteRecord> routes = sink.routes();
    // Exactly two: a scout that finds the route unchanged must not announce it again.
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(result.routes, 2);
    for (const RouteRecord& r : routes) {
        EXPECT_EQ(r.target, "game.netlab.test");
        EXPECT_EQ(r.destination.text(), kGame);
        ASSERT_EQ(r.hops.size(), 3u);
        EXPECT_EQ(r.hops[0].name, "gw.netlab.test");
        EXPECT_GT(r.timeMs, 0);
    }
    EXPECT_EQ(routes[0].hops[1].address.text(), "198.51.100.61");
    EXPECT_EQ(routes[1].hops[1].address.text(), "198.51.100.62");
    EXPECT_GE(routes[1].timeMs, routes[0].timeMs);
    ASSERT_EQ(result.hops.size(), 3u);
    EXPECT_EQ(result.hops[1].address.text(), "198.51.100.62") << "the report shows the route polled last";

    for (const ProbeRecord& p : sink.probes()) {
        EXPECT_EQ(p.target, "game.netlab.test");
        EXPECT_EQ(p.destination, p.address.text() == kGame) << p.address.text();
        // Hop 3 is the host, hop 1 the gateway, and hop 2 whichever of the two second routers was
        // polled.
        EXPECT_EQ(p.hop, p.address.text() == kGame ? 3 : p.address.text() == "192.0.2.61" ? 1 : 2);
        // A lost probe has no round trip. For the others the host's emulated delay of 4 ms sets
        // the floor of 4000 microseconds.
        if (p.address.text() == kGame && p.roundTripMicros) {
            EXPECT_GE(*p.roundTripMicros, 4000u);
        }
    }
    // The four addresses are distinct, so the sum equals the total only if no probe carries any
    // other address.
    EXPECT_EQ(probesTo("198.51.100.61") + probesTo("198.51.100.62") + probesTo("192.0.2.61") + probesTo(kGame),
              sink.probes().size());
}

// A name that does not resolve: the watch gives up at once and says why, also with no stop.
TEST_F(Watch, GivesUpWhenTheFirstTraceFindsNothing)
{
    netlab::lab().setScenario({});
    WatchRequest request;
    request.host = "nowhere.netlab.test";
    Collected sink;
    std::atomic<bool> stop{false};
    // Runs on the test's own thread with stop never set, so run() has to return by itself or the
    // test would hang here.
    const WatchResult result = RouteWatch(request, {&sink}).run(stop);
    EXPECT_EQ(result.routes, 0);
    EXPECT_EQ(result.completion, 11021);
    EXPECT_TRUE(sink.routes().empty());
    EXPECT_TRUE(sink.probes().empty());
}

}  // namespace
}  // namespace tarvelin
