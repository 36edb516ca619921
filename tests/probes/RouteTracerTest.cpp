// The trace with many hops in flight, in the test network: the same hops and completion codes as
// the one-hop-at-a-time worker on the lab's routes, UDP and TCP traces by an ordinary user who
// may not send echoes, a server that drops echoes but takes TCP, routers that limit their ICMP
// errors, and an abort during a burst.
#include "probes/RouteTracer.h"

#include "LabScenario.h"
#include "netlab/NetLabTest.h"
#include "netlab/OrdinaryUser.h"
#include "probes/EchoSocket.h"
#include "probes/NameService.h"
#include "shared/CancelSignal.h"
#include "shared/StatusCodes.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace tarvelin::test {
namespace {

using namespace std::chrono_literals;
using netlab::lab;
using netlab::PortState;
using Clock = std::chrono::steady_clock;

// Routes besides probeScenario()'s (game: gw 1, core 2, game 3; silent host behind gw; a
// destination behind a router that answers host unreachable).
constexpr const char* kFar = "203.0.113.20";        // gw, a silent router, core2, far
constexpr const char* kFlakyEnd = "203.0.113.30";   // a router that loses its first request
constexpr const char* kRefused = "203.0.113.40";    // gw, a router saying host unreachable, core
constexpr const char* kLong = "203.0.113.50";       // a slow first router, then silent ones
constexpr const char* kServer = "203.0.113.90";     // edge, server (ports by kind)
constexpr const char* kEdge = "192.0.2.90";
constexpr const char* kEcholess = "203.0.113.91";   // edge, then a host that drops echoes
constexpr const char* kLimited = "203.0.113.95";    // six rate-limited routers, limited itself
constexpr uint16_t kGamePort = 27015, kClosedPort = 27016;

netlab::Scenario traceScenario()
{
    using namespace netlab;
    Scenario s = probeScenario();
    s.routes.push_back({host(kFar, "far.netlab.test", 3),
                        {router(kGateway, "gw.netlab.test", 1), silentRouter("192.0.2.2"),
                         router("198.51.100.8", "core2.netlab.test", 2)}});
    s.routes.push_back({host(kFlakyEnd), {router("192.0.2.3", "flaky.netlab.test", 1, Loss::of({1}))}});
    Node refusing = router("192.0.2.6", "edge.netlab.test", 1);
    refusing.answer = Answer::hostUnreachable();
    s.routes.push_back({host(kRefused), {router(kGateway), refusing, router(kCore)}});
    std::vector<Node> longHops = {router("192.0.2.60", "slowgw.netlab.test", 60)};
    for (int i = 61; i < 66; ++i)
        longHops.push_back(silentRouter("192.0.2." + std::to_string(i)));
    s.routes.push_back({host(kLong), longHops});
    Node server = host(kServer, "server.netlab.test", 2);
    server.tcpPorts = {{kGamePort, PortState::Open}};
    s.routes.push_back({server, {router(kEdge, "", 1)}});
    Node echoless = silentHost(kEcholess);
    echoless.tcpPorts = {{kGamePort, PortState::Open}};
    s.routes.push_back({echoless, {router(kEdge)}});
    // Each router, and the destination, sends one error and then one a second: the probes that
    // pass the destination's hop find it out of answers.
    Route limited{host(kLimited), {}};
    limited.destination.icmpLimit = {1, 1};
    for (int i = 0; i < 6; ++i) {
        limited.hops.push_back(router("198.51.100." + std::to_string(120 + i), "", 1));
        limited.hops.back().icmpLimit = {1, 1};
    }
    s.routes.push_back(limited);
    return s;
}

// A hop as both tracers give it, without the round trip.
struct Row {
    uint16_t hop;
    std::string address;
    uint32_t status;
    std::string name;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& r)
{
    return out << r.hop << " " << r.address << " " << r.status << " " << r.name;
}

struct Trace {
    std::vector<Row> rows;
    uint32_t code = 0xffffffff;
};

// The one-hop-at-a-time trace the program ran before the tracer, kept here as the oracle the
// tracer's rows and codes are held to: one echo at a time, a TTL after the other, only a
// time-out tried again.
Trace sequentialTrace(const std::string& host, const TraceParams& p)
{
    Trace t;
    const IpAddress destination = *IpAddress::parse(host);
    auto socket = EchoSocket::open(EchoBackend::Automatic, destination.family());
    if (!socket) {
        t.code = kStatusGeneralFailure;
        return t;
    }
    const IpAddress nobody = destination.isV6() ? IpAddress::fromV6({}) : IpAddress::fromV4(0);
    const auto goesOn = [](uint32_t status) {
        return status == kStatusTimedOut || status == kStatusTtlExpired || status == kStatusTtlExpiredReassembly;
    };
    const uint32_t lastHop = std::min<uint32_t>(p.maxHops, 255);
    uint32_t hopNumber = p.firstHop;
    uint32_t status = 0;
    bool stopped = false;
    t.code = 0;
    do {
        EchoOutcome outcome;
        outcome.status = p.attempts == 0 ? uint32_t(kStatusBadRequest) : uint32_t(kStatusTimedOut);
        for (uint16_t attempt = 0; attempt < p.attempts; ++attempt) {
            outcome = socket->echo(destination, 0, uint8_t(hopNumber & 0xff), p.typeOfService, p.timeoutMs);
            if (outcome.status != kStatusTimedOut)
                break;
        }
        if (outcome.status == kStatusTimedOut)
            outcome = EchoOutcome{kStatusTimedOut, nobody, 0};
        status = outcome.status;
        const IpAddress address = outcome.address.family() == IpAddress::Family::None ? nobody : outcome.address;
        if (status != 0 && !goesOn(status))
            stopped = true;
        if (!stopped)
            t.rows.push_back({uint16_t(hopNumber), address.text(), status,
                              address.isUnspecified() ? std::string() : lookupAddress(address).value_or("")});
        ++hopNumber;
    } while (hopNumber <= lastHop && status != 0 && !stopped);
    if (stopped)
        t.code = status;
    if (hopNumber > lastHop && goesOn(status))
        t.code = kStatusMaximumHopsExceeded;
    return t;
}

std::string reverseName(const IpAddress& a) { return lookupAddress(a).value_or(""); }

Trace parallelTrace(const std::string& host, const TraceParams& p, ProbeKind kind = {}, const CancelSignal* cancel = nullptr)
{
    Prober prober(kind, EchoBackend::Automatic);
    CancelSignal own;
    Trace t;
    t.code = traceRoute(*IpAddress::parse(host), p, prober, cancel != nullptr ? *cancel : own,
                        [&](const HopReport& hop) {
                            t.rows.push_back({hop.hopNumber, hop.address.text(), hop.status, hop.hostName});
                        },
                        reverseName);
    return t;
}

class RouteTracerTest : public netlab::LabTest {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        if (IsSkipped())
            return;
        lab().setScenario(netlab::ipv6Available() ? netlab::dualStack(traceScenario()) : traceScenario());
    }
};

TraceParams params(uint16_t firstHop, uint16_t maxHops, uint16_t attempts)
{
    TraceParams p;
    p.firstHop = firstHop;
    p.maxHops = maxHops;
    p.attempts = attempts;
    p.timeoutMs = 150;
    return p;
}

// Silent hops, a hop answering on its second attempt, an unreachable mid-route and at the first
// hop, hop limits and no attempts: the worker's hops and codes, over both families.
TEST_F(RouteTracerTest, SameHopsAndCodesAsTheSequentialWorker)
{
    struct Case {
        const char* name;
        const char* host;
        TraceParams p;
        uint32_t code;
        size_t rows;
    } cases[] = {
        {"whole_route", kGame, params(1, 30, 3), 0, 3},
        {"skip_first_two", kGame, params(2, 30, 3), 0, 2},
        {"hops_run_out", kGame, params(1, 2, 3), kStatusMaximumHopsExceeded, 2},
        {"max_below_first", kGame, params(2, 1, 3), kStatusMaximumHopsExceeded, 1},
        {"silent_router", kFar, params(1, 30, 2), 0, 4},
        {"second_attempt", kFlakyEnd, params(1, 30, 2), 0, 2},
        {"unreachable_mid_route", kRefused, params(1, 30, 2), kStatusHostUnreachable, 1},
        {"unreachable_first", kUnreachable, params(1, 30, 2), kStatusHostUnreachable, 0},
        {"silent_to_max_hops", kLong, params(1, 4, 2), kStatusMaximumHopsExceeded, 4},
        {"silent_destination", kSilent, params(1, 3, 2), kStatusMaximumHopsExceeded, 3},
        {"no_attempts", kGame, params(1, 30, 0), kStatusBadRequest, 0},
    };
    for (const bool v6 : {false, true}) {
        if (v6 && !netlab::ipv6Available())
            continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (v6 ? " (IPv6)" : ""));
            const std::string host = v6 ? netlab::sixOf(c.host) : c.host;
            lab().resetCounters();
            const Trace sequential = sequentialTrace(host, c.p);
            lab().resetCounters();
            const Trace parallel = parallelTrace(host, c.p);
            EXPECT_EQ(sequential.code, c.code);
            EXPECT_EQ(sequential.rows.size(), c.rows);
            EXPECT_EQ(parallel.code, sequential.code);
            EXPECT_EQ(parallel.rows, sequential.rows);
        }
    }
}

// The group range without any group: no echo for an ordinary user (and no raw socket either).
class NoEchoForAnyone final {
public:
    NoEchoForAnyone() { write("1 0"); }
    NoEchoForAnyone(const NoEchoForAnyone&) = delete;
    NoEchoForAnyone& operator=(const NoEchoForAnyone&) = delete;
    ~NoEchoForAnyone() { write("0 2147483647"); }  // the lab's own

private:
    static void write(const char* range)
    {
        const int fd = ::open("/proc/sys/net/ipv4/ping_group_range", O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        EXPECT_EQ(::write(fd, range, std::strlen(range)), ssize_t(std::strlen(range)));
        ::close(fd);
    }
};

// An ordinary user outside ping_group_range: the ICMP trace has no socket (11023), the UDP and
// TCP traces reach the server all the same, router by router, in both families.
TEST_F(RouteTracerTest, UdpAndTcpTracesForAnOrdinaryUserWithoutEcho)
{
    NoEchoForAnyone range;
    netlab::OrdinaryUser user;
    ASSERT_TRUE(user.dropped());
    for (const bool v6 : {false, true}) {
        if (v6 && !netlab::ipv6Available())
            continue;
        SCOPED_TRACE(v6 ? "IPv6" : "IPv4");
        const std::string server = v6 ? netlab::sixOf(kServer) : kServer;
        const std::string edge = v6 ? netlab::sixOf(kEdge) : kEdge;
        const Trace icmp = parallelTrace(server, params(1, 30, 3));
        EXPECT_EQ(icmp.code, kStatusGeneralFailure);
        EXPECT_TRUE(icmp.rows.empty());
        const std::vector<Row> expected = {{1, edge, kStatusTtlExpired, ""}, {2, server, 0, "server.netlab.test"}};
        for (const ProbeKind kind : {ProbeKind{ProbeProtocol::Udp, kClosedPort}, ProbeKind{ProbeProtocol::Tcp, kGamePort},
                                     ProbeKind{ProbeProtocol::Tcp, kClosedPort}}) {
            SCOPED_TRACE(probeKindText(kind));
            const Trace t = parallelTrace(server, params(1, 30, 3), kind);
            EXPECT_EQ(t.code, 0u);
            EXPECT_EQ(t.rows, expected);
        }
    }
}

// A host that drops echoes: the ICMP trace never reaches it, the TCP trace to its game port does.
TEST_F(RouteTracerTest, ServerThatDropsEchoesAnswersTcp)
{
    const Trace icmp = parallelTrace(kEcholess, params(1, 4, 2));
    EXPECT_EQ(icmp.code, kStatusMaximumHopsExceeded);
    ASSERT_EQ(icmp.rows.size(), 4u);
    EXPECT_EQ(icmp.rows[1].address, "0.0.0.0");
    const Trace tcp = parallelTrace(kEcholess, params(1, 4, 2), {ProbeProtocol::Tcp, kGamePort});
    EXPECT_EQ(tcp.code, 0u);
    EXPECT_EQ(tcp.rows, (std::vector<Row>{{1, kEdge, kStatusTtlExpired, ""}, {2, kEcholess, 0, ""}}));
}

// Routers that send one error and then one a second, and a destination that runs out of
// answers under the probes that pass its hop: every hop still answers, for each kind.
TEST_F(RouteTracerTest, RateLimitingRoutersStillGiveEveryHop)
{
    std::vector<Row> expected;
    for (int i = 0; i < 6; ++i)
        expected.push_back({uint16_t(i + 1), "198.51.100." + std::to_string(120 + i), kStatusTtlExpired, ""});
    expected.push_back({7, kLimited, 0, ""});
    for (const ProbeKind kind : {ProbeKind{ProbeProtocol::Udp, kClosedPort}, ProbeKind{}, ProbeKind{ProbeProtocol::Tcp, kGamePort}}) {
        SCOPED_TRACE(probeKindText(kind));
        lab().setScenario(traceScenario());  // full buckets
        const Trace t = parallelTrace(kLimited, params(1, 30, 3), kind);
        EXPECT_EQ(t.code, 0u);
        EXPECT_EQ(t.rows, expected);
        if (kind.protocol == ProbeProtocol::Udp) {
            EXPECT_GT(lab().limitedAt(kLimited), 0u) << "the limit was reached";
        }
    }
}

// An abort fired while a burst of probes waits for silent hops ends the trace at once.
TEST_F(RouteTracerTest, AbortDuringABurst)
{
    for (const ProbeKind kind : {ProbeKind{}, ProbeKind{ProbeProtocol::Udp, kClosedPort}, ProbeKind{ProbeProtocol::Tcp, kGamePort}}) {
        SCOPED_TRACE(probeKindText(kind));
        CancelSignal cancel;
        Clock::time_point fired;
        std::thread firing([&] {
            std::this_thread::sleep_for(150ms);
            fired = Clock::now();
            cancel.fire();
        });
        TraceParams p = params(1, 30, 3);
        p.timeoutMs = 5000;
        lab().resetCounters();
        const Trace t = parallelTrace(kLong, p, kind, &cancel);
        const auto ended = Clock::now();
        firing.join();
        EXPECT_EQ(t.code, kStatusTraceAborted);
        EXPECT_EQ(t.rows.size(), 1u) << "the slow gateway only: the silent hop after it holds the rest";
        EXPECT_LT(ended - fired, 200ms);
        EXPECT_GE(lab().totalRequests(), 16u) << "a burst was in flight";
    }
    CancelSignal fired;
    fired.fire();
    lab().resetCounters();
    EXPECT_EQ(parallelTrace(kGame, params(1, 30, 3), {}, &fired).code, kStatusTraceAborted);
    EXPECT_EQ(lab().totalRequests(), 0u);
}

}  // namespace
}  // namespace tarvelin::test
