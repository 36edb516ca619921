// The prober in the test network: what each probe kind reports for each answer (both families,
// ICMP over the datagram and the raw socket), many probes in flight whose answers come back in
// reverse order, decoy answers beside probes that differ only in their sequence, a cancel during
// a burst, and the pacing.
#include "probes/Prober.h"

#include "netlab/NetLabTest.h"
#include "shared/CancelSignal.h"
#include "shared/StatusCodes.h"

#include <chrono>
#include <map>
#include <string>
#include <thread>

namespace tarvelin::test {
namespace {

using namespace std::chrono_literals;
using netlab::lab;
using netlab::PortState;
using Clock = std::chrono::steady_clock;

constexpr const char* kServer = "203.0.113.90";     // behind kEdge; ports of each state
constexpr const char* kEdge = "192.0.2.90";
constexpr const char* kEcholess = "203.0.113.91";   // drops echoes, takes TCP on the game port
constexpr const char* kSilent = "203.0.113.92";     // answers nothing
constexpr const char* kBehindWall = "203.0.113.93"; // its router answers host unreachable
constexpr const char* kWall = "192.0.2.93";
constexpr const char* kLong = "203.0.113.94";       // 32 routers, the nearest answering last
constexpr uint16_t kOpen = 27015, kClosed = 27016, kFiltered = 27017;

std::string routerOfLong(int hop) { return "198.51.100." + std::to_string(hop); }

netlab::Scenario scenario()
{
    using namespace netlab;
    Scenario s;
    Node server = host(kServer, "", 3);
    server.udpPorts = {{kOpen, PortState::Open}, {kFiltered, PortState::Filtered}};
    server.tcpPorts = {{kOpen, PortState::Open}, {kFiltered, PortState::Filtered}};
    s.routes.push_back({server, {router(kEdge, "", 1)}});
    Node echoless = silentHost(kEcholess);
    echoless.tcpPorts = {{kOpen, PortState::Open}};
    s.routes.push_back({echoless, {router(kEdge)}});
    s.routes.push_back({silentHost(kSilent), {}});
    Node wall = router(kWall, "", 1);
    wall.answer = Answer::hostUnreachable();
    s.routes.push_back({host(kBehindWall), {wall}});
    Route longRoute{host(kLong, "", 1), {}};
    for (int hop = 1; hop <= 32; ++hop)
        longRoute.hops.push_back(router(routerOfLong(hop), "", 33 - hop));
    s.routes.push_back(longRoute);
    return s;
}

struct Family {
    bool v6;
    std::string operator()(const char* v4) const { return v6 ? netlab::sixOf(v4) : std::string(v4); }
    IpAddress address(const char* v4) const { return *IpAddress::parse((*this)(v4)); }
};

class ProberTest : public netlab::LabTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        if (IsSkipped())
            return;
        if (GetParam() && !netlab::ipv6Available())
            GTEST_SKIP() << "the test network has no IPv6: " << netlab::ipv6UnavailableReason();
        lab().setScenario(netlab::dualStack(scenario()));
    }
    Family family{GetParam()};
};
INSTANTIATE_TEST_SUITE_P(Families, ProberTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "IPv6" : "IPv4"; });

const char* nameOf(ProbeProtocol p) { return p == ProbeProtocol::Udp ? "udp" : p == ProbeProtocol::Tcp ? "tcp" : "icmp"; }

// Each kind against each answer, in one batch per kind: the status and who answered.
TEST_P(ProberTest, EachKindReportsEachAnswer)
{
    struct Case {
        ProbeKind kind;
        const char* to;
        uint8_t ttl;
        uint32_t status;
        const char* from;  // null: nobody
    } cases[] = {
        {{ProbeProtocol::Icmp, 0}, kServer, 64, 0, kServer},
        {{ProbeProtocol::Icmp, 0}, kServer, 1, kStatusTtlExpired, kEdge},
        {{ProbeProtocol::Icmp, 0}, kEcholess, 64, kStatusTimedOut, nullptr},
        {{ProbeProtocol::Icmp, 0}, kBehindWall, 64, kStatusHostUnreachable, kWall},
        {{ProbeProtocol::Udp, kOpen}, kServer, 64, 0, kServer},
        {{ProbeProtocol::Udp, kClosed}, kServer, 64, 0, kServer},
        {{ProbeProtocol::Udp, kFiltered}, kServer, 64, kStatusTimedOut, nullptr},
        {{ProbeProtocol::Udp, kOpen}, kServer, 1, kStatusTtlExpired, kEdge},
        {{ProbeProtocol::Udp, kOpen}, kBehindWall, 64, kStatusHostUnreachable, kWall},
        {{ProbeProtocol::Udp, kOpen}, kSilent, 64, kStatusTimedOut, nullptr},
        {{ProbeProtocol::Tcp, kOpen}, kServer, 64, 0, kServer},
        {{ProbeProtocol::Tcp, kClosed}, kServer, 64, 0, kServer},
        {{ProbeProtocol::Tcp, kFiltered}, kServer, 64, kStatusTimedOut, nullptr},
        {{ProbeProtocol::Tcp, kOpen}, kServer, 1, kStatusTtlExpired, kEdge},
        {{ProbeProtocol::Tcp, kOpen}, kEcholess, 64, 0, kEcholess},
        {{ProbeProtocol::Tcp, kOpen}, kEcholess, 1, kStatusTtlExpired, kEdge},
        {{ProbeProtocol::Tcp, kOpen}, kBehindWall, 64, kStatusHostUnreachable, kWall},
    };
    std::map<std::pair<ProbeProtocol, uint16_t>, std::vector<const Case*>> byKind;
    for (const Case& c : cases)
        byKind[{c.kind.protocol, c.kind.port}].push_back(&c);
    for (const auto& [k, list] : byKind) {
        // ICMP over both sockets: the datagram one, and the raw one that sees every ICMP message.
        for (const EchoBackend backend : {EchoBackend::Datagram, EchoBackend::Raw}) {
            if (k.first != ProbeProtocol::Icmp && backend == EchoBackend::Raw)
                continue;
            SCOPED_TRACE(backend == EchoBackend::Raw ? "raw" : "datagram");
            Prober prober(ProbeKind{k.first, k.second}, backend);
            std::vector<ProbeRequest> batch;
            for (const Case* c : list)
                batch.push_back({family.address(c->to), c->ttl, 0, 12});
            const auto outcomes = prober.run(batch, 400, nullptr);
            ASSERT_EQ(outcomes.size(), list.size());
            for (size_t i = 0; i < list.size(); ++i) {
                const Case& c = *list[i];
                SCOPED_TRACE(std::string(nameOf(c.kind.protocol)) + ":" + std::to_string(c.kind.port) + " to " +
                             c.to + " TTL " + std::to_string(c.ttl));
                EXPECT_EQ(outcomes[i].status, c.status);
                EXPECT_EQ(outcomes[i].address, c.from != nullptr ? family.address(c.from) : IpAddress{});
                if (c.status == 0 && std::string(c.to) == kServer) {
                    EXPECT_GE(outcomes[i].roundTripMicros, 3000u) << "the server's 3 ms";
                }
            }
        }
    }
}

// 32 probes in flight at once, to TTLs 1 to 32 of a route whose nearest routers answer last:
// every answer comes back in the reverse order of the probes and lands on its own probe.
TEST_P(ProberTest, ThirtyTwoInFlightAnswersReordered)
{
    const std::pair<ProbeKind, EchoBackend> kinds[] = {{ProbeKind{}, EchoBackend::Datagram},
                                                       {ProbeKind{}, EchoBackend::Raw},
                                                       {ProbeKind{ProbeProtocol::Udp, kClosed}, EchoBackend::Automatic},
                                                       {ProbeKind{ProbeProtocol::Tcp, kOpen}, EchoBackend::Automatic}};
    for (const auto& [kind, backend] : kinds) {
        SCOPED_TRACE(probeKindText(kind) + (backend == EchoBackend::Raw ? " raw" : ""));
        lab().resetCounters();
        Prober prober(kind, backend);
        prober.setPacing({32, 0});
        std::map<Prober::Ticket, int> hopOf;
        for (int hop = 1; hop <= 32; ++hop)
            hopOf[prober.send({family.address(kLong), uint8_t(hop), 0, 16}, 2000)] = hop;
        EXPECT_EQ(prober.inFlight(), 32u);
        std::vector<Prober::Settled> settled;
        const auto end = Clock::now() + 5s;
        while (settled.size() < 32 && Clock::now() < end)
            ASSERT_TRUE(prober.collect(end, nullptr, settled));
        ASSERT_EQ(settled.size(), 32u);
        std::vector<int> order;
        for (const auto& s : settled) {
            const int hop = hopOf.at(s.ticket);
            order.push_back(hop);
            EXPECT_EQ(s.outcome.status, kStatusTtlExpired) << "hop " << hop;
            EXPECT_EQ(s.outcome.address, family.address(routerOfLong(hop).c_str())) << "hop " << hop;
            EXPECT_GE(s.outcome.roundTripMicros, uint32_t(33 - hop) * 1000) << "hop " << hop;
        }
        EXPECT_GT(order.front(), order.back()) << "the answers came back reordered";
        EXPECT_EQ(lab().totalRequests(), 32u);
    }
}

// Echoes to one destination with consecutive sequence numbers, each preceded by a decoy that
// shares all but one field with it, a sequence number of the batch among them: every probe
// gets the destination's real reply, never a decoy.
TEST_P(ProberTest, DecoysBesideEchoesInFlight)
{
    for (const netlab::Decoy decoy : {netlab::Decoy::WrongSequence, netlab::Decoy::WrongPayload,
                                      netlab::Decoy::OtherSource, netlab::Decoy::ErrorOtherSequence,
                                      netlab::Decoy::ErrorOtherData, netlab::Decoy::ErrorQuotingUdp}) {
        SCOPED_TRACE(int(decoy));
        netlab::Scenario s;
        netlab::Route route{netlab::host("203.0.113.70", "", 30), {}, decoy};
        s.routes.push_back(route);
        lab().setScenario(family.v6 ? netlab::sixOf(s) : s);
        for (const EchoBackend backend : {EchoBackend::Datagram, EchoBackend::Raw}) {
            SCOPED_TRACE(backend == EchoBackend::Raw ? "raw" : "datagram");
            Prober prober(ProbeKind{}, backend);
            const std::vector<ProbeRequest> batch(8, ProbeRequest{family.address("203.0.113.70"), 64, 0, 16});
            for (const EchoOutcome& o : prober.run(batch, 1000, nullptr, {8, 0})) {
                EXPECT_EQ(o.status, 0u);
                EXPECT_EQ(o.address, family.address("203.0.113.70"));
                EXPECT_GE(o.roundTripMicros, 30000u) << "the real reply, not the decoy sent at once";
            }
        }
    }
}

// A cancel fired while a burst waits ends the wait at once, for every kind; fired before, it
// sends nothing.
TEST_P(ProberTest, CancelEndsABurstAtOnce)
{
    for (const ProbeKind kind : {ProbeKind{}, ProbeKind{ProbeProtocol::Udp, kFiltered}, ProbeKind{ProbeProtocol::Tcp, kFiltered}}) {
        SCOPED_TRACE(probeKindText(kind));
        Prober prober(kind, EchoBackend::Automatic);
        const std::vector<ProbeRequest> batch(16, ProbeRequest{family.address(kind.port ? kServer : kSilent), 64, 0, 0});
        CancelSignal cancel;
        cancel.fire();
        lab().resetCounters();
        for (const EchoOutcome& o : prober.run(batch, 5000, &cancel))
            EXPECT_EQ(o.status, kStatusCancelled);
        EXPECT_EQ(lab().totalRequests(), 0u);
        cancel.reset();
        Clock::time_point fired;
        std::thread firing([&] {
            std::this_thread::sleep_for(100ms);
            fired = Clock::now();
            cancel.fire();
        });
        const auto outcomes = prober.run(batch, 5000, &cancel, {16, 0});
        const auto ended = Clock::now();
        firing.join();
        EXPECT_LT(ended - fired, 200ms);
        for (const EchoOutcome& o : outcomes)
            EXPECT_EQ(o.status, kStatusCancelled);
        EXPECT_EQ(lab().totalRequests(), 16u);
    }
}

// Pacing: a burst of 4 back to back, then at most 4 within every 40 ms.
TEST_P(ProberTest, PacingSpacesTheBursts)
{
    Prober prober(ProbeKind{ProbeProtocol::Udp, kClosed}, EchoBackend::Automatic);
    const std::vector<ProbeRequest> batch(12, ProbeRequest{family.address(kServer), 64, 0, 0});
    const auto start = Clock::now();
    for (const EchoOutcome& o : prober.run(batch, 1000, nullptr, {4, 40000}))
        EXPECT_EQ(o.status, 0u);
    EXPECT_GE(Clock::now() - start, 80ms) << "three bursts, two pauses";
}

}  // namespace
}  // namespace tarvelin::test
