// EchoProbe against the test network, with both echo backends over IPv4 and IPv6: replies and
// their names and times, time-outs, routers' and destinations' ICMP errors, names that do not
// resolve, odd settings, and echo replies that are not ours. Also how the facility is opened.
#include "probes/EchoProbe.h"
#include "probes/EchoSocket.h"

#include "LabScenario.h"
#include "EchoBackendTest.h"
#include "probes/NameService.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace tarvelin::test {
namespace {

using netlab::lab;
using Clock = std::chrono::steady_clock;

IpAddress addr(std::string_view text) { return IpAddress::parse(text).value_or(IpAddress{}); }

// One echo's settings: data size, TTL, time-out, and whether whoever answers is named.
EchoParams params(uint16_t dataSize, uint16_t ttl, uint32_t timeoutMs, bool reverseLookup = true)
{
    EchoParams p;
    p.dataSize = dataSize;
    p.ttl = ttl;
    p.timeoutMs = timeoutMs;
    p.reverseLookup = reverseLookup;
    return p;
}

class EchoProbeTest : public EchoFamilyTest {
protected:
    void SetUp() override
    {
        EchoFamilyTest::SetUp();
        if (IsSkipped())
            return;
        lab().setScenario(family(probeScenario()));
    }
    IpAddress address(std::string_view v4) const { return addr(at(v4)); }
};
TARVELIN_INSTANTIATE_FOR_BOTH_FAMILIES(EchoProbeTest);

TEST_P(EchoProbeTest, ReplyCarriesAddressNameAndTime)
{
    EchoResult r;
    ASSERT_TRUE(echoProbe(context(), "game.netlab.test", params(32, 64, 3000), r));
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.address, address(kGame));
    EXPECT_EQ(r.hostName, "game.netlab.test");
    EXPECT_GE(r.roundTripMicros, 5000u) << "the route's 5 ms are measured";
    EXPECT_LT(r.roundTripMicros, 3000000u);
    EXPECT_EQ(r.roundTripTime, r.roundTripMicros / 1000) << "whole milliseconds, truncated";
    EXPECT_EQ(lab().requestsAt(at(kGame)), 1u);
}

TEST_P(EchoProbeTest, AddressWithTrailingBlankIsThatAddress)
{
    EchoResult r;
    ASSERT_TRUE(echoProbe(context(), at(kGame) + " ", params(0, 64, 3000), r));
    EXPECT_EQ(r.address, address(kGame));
    EXPECT_EQ(r.hostName, "game.netlab.test");
}

TEST_P(EchoProbeTest, ReverseLookupNoneEmptyOrName)
{
    EchoResult r;
    ASSERT_TRUE(echoProbe(context(), at(kGame), params(8, 64, 3000, false), r));
    EXPECT_FALSE(r.hostName.has_value()) << "flag bit 0: no lookup made";

    ASSERT_TRUE(echoProbe(context(), at(kNameless), params(8, 64, 3000), r));
    ASSERT_TRUE(r.hostName.has_value()) << "a lookup was made";
    EXPECT_EQ(*r.hostName, "") << "and found no name";

    ASSERT_TRUE(echoProbe(context(), loopback(), params(8, 64, 3000), r));
    EXPECT_EQ(r.hostName, "localhost");
}

TEST_P(EchoProbeTest, SilentHostTimesOut)
{
    EchoResult r;
    const auto start = Clock::now();
    EXPECT_FALSE(echoProbe(context(), "silent.netlab.test", params(32, 64, 150), r));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_EQ(r.status, 11010u);
    EXPECT_TRUE(r.address.isUnspecified());
    EXPECT_FALSE(r.hostName.has_value()) << "nobody answered, so nobody is looked up";
    EXPECT_EQ(lab().requestsAt(at(kSilent)), 1u);
}

// The poll thread keeps its sockets from echo to echo: an answer that comes after its echo gave
// up, or a router's error for an earlier echo, must never pass for the next echo's answer.
TEST_P(EchoProbeTest, KeptSocketsTakeOnlyEachEchosOwnAnswer)
{
    // A host 300 ms away behind the gateway: an echo that gives up after 100 ms has its reply
    // arrive while the next echo waits (margins wide enough for a slow sanitizer build).
    netlab::Scenario s = probeScenario();
    const std::string slow = "203.0.113.90";
    s.routes.push_back({netlab::host(slow, "", 300), {netlab::router(kGateway, "gw.netlab.test", 1)}});
    lab().setScenario(family(s));

    EchoSockets sockets(backend());
    EchoResult r;
    EXPECT_FALSE(echoProbe(context(), address(slow), params(8, 64, 100, false), r, nullptr, &sockets));
    EXPECT_EQ(r.status, 11010u);
    ASSERT_TRUE(echoProbe(context(), address(slow), params(8, 64, 3000, false), r, nullptr, &sockets));
    EXPECT_GE(r.roundTripMicros, 300000u) << "the earlier echo's late reply was taken";

    EXPECT_FALSE(echoProbe(context(), address(kGame), params(8, 1, 3000, false), r, nullptr, &sockets));
    EXPECT_EQ(r.address, address(kGateway)) << "time exceeded at hop 1";
    ASSERT_TRUE(echoProbe(context(), address(kGame), params(8, 64, 3000, false), r, nullptr, &sockets));
    EXPECT_EQ(r.address, address(kGame));
    EXPECT_EQ(r.status, 0u);
}

TEST_P(EchoProbeTest, RouterAnswersWhereTheTtlRunsOut)
{
    struct Case {
        uint16_t ttl;
        uint32_t status;
        const char* from;
        const char* name;
    } cases[] = {
        {1, 11013, kGateway, "gw.netlab.test"},
        {2, 11013, kCore, "core.netlab.test"},
        {257, 11013, kGateway, "gw.netlab.test"},  // only the low 8 bits travel
        {3, 0, kGame, "game.netlab.test"},
    };
    for (const Case& c : cases) {
        EchoResult r;
        EXPECT_EQ(echoProbe(context(), at(kGame), params(32, c.ttl, 3000), r), c.status == 0) << "TTL " << c.ttl;
        EXPECT_EQ(r.status, c.status) << "TTL " << c.ttl;
        EXPECT_EQ(r.address, address(c.from)) << "TTL " << c.ttl;
        EXPECT_EQ(r.hostName, c.name) << "TTL " << c.ttl << ": routers are named too";
    }
    EXPECT_EQ(lab().requestsTo(at(kGame)), 4u);
}

TEST_P(EchoProbeTest, IcmpErrorsMapToStatusCodes)
{
    // An IPv6 node answers the ICMPv6 counterpart of the IPv4 answer (netlab::Answer), or the
    // ICMPv6 type and code given; status6 0: the case is IPv4's alone (or IPv6's alone, status 0).
    struct Case {
        netlab::Answer answer;
        uint32_t status;
        uint32_t status6;
        uint32_t datagramStatus = 0;  // where the kernel keeps it from a datagram socket
    } cases[] = {
        {netlab::Answer::netUnreachable(), 11002, 11002},       // v6: no route
        {netlab::Answer::hostUnreachable(), 11003, 11003},      // v6: address unreachable
        {netlab::Answer::protocolUnreachable(), 11004, 11015},  // v6: unrecognised next header
        {netlab::Answer::portUnreachable(), 11005, 11005},
        {netlab::Answer::fragmentationNeeded(), 11009, 11009},  // v6: packet too big
        {netlab::Answer::sourceRouteFailed(), 11012, 11012},    // v6: source routing header
        {netlab::Answer::adminProhibited(), 11003, 11003},
        // The kernel passes IPv4's "reassembly time exceeded" to raw sockets only; ICMPv6's
        // reaches a datagram socket too.
        {netlab::Answer::reassemblyTimeExceeded(), 11014, 11014, 11010},
        {netlab::Answer::parameterProblem(), 11015, 11015},
        {netlab::Answer::icmp6Error(1, 2), 0, 11002},   // beyond the scope of the source
        {netlab::Answer::icmp6Error(1, 5), 0, 11003},   // source address failed policy
        {netlab::Answer::icmp6Error(1, 6), 0, 11003},   // reject route
        {netlab::Answer::icmp6Error(1, 99), 0, 11003},  // a code not yet known
        {netlab::Answer::icmp6Error(4, 2), 0, 11015},   // unrecognised option
    };
    netlab::Scenario s;
    for (size_t i = 0; i < std::size(cases); ++i) {
        netlab::Node dest = netlab::host("203.0.113." + std::to_string(100 + i));
        dest.answer = cases[i].answer;
        s.routes.push_back({dest, {}});
    }
    lab().setScenario(family(s));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const uint32_t expected = v6() ? cases[i].status6 : cases[i].status;
        if (expected == 0)
            continue;
        const std::string to = at("203.0.113." + std::to_string(100 + i));
        const bool datagramOnly = backend() == EchoBackend::Datagram && !v6() && cases[i].datagramStatus != 0;
        const uint32_t status = datagramOnly ? cases[i].datagramStatus : expected;
        EchoResult r;
        EXPECT_FALSE(echoProbe(context(), to, params(32, 64, datagramOnly ? 200 : 3000, false), r)) << to;
        EXPECT_EQ(r.status, status) << to;
        EXPECT_EQ(r.address, status == 11010 ? IpAddress{} : addr(to)) << to;
    }
}

TEST_P(EchoProbeTest, NameThatDoesNotResolve)
{
    EchoResult r;
    EXPECT_FALSE(echoProbe(context(), "nowhere.netlab.test", params(32, 64, 3000), r));
    EXPECT_EQ(r.status, 11021u);
    EXPECT_TRUE(r.address.isUnspecified());
    EXPECT_EQ(lab().totalRequests(), 0u);
}

TEST_P(EchoProbeTest, OddSettingsEndInAStatus)
{
    struct Case {
        const char* name;
        std::string host;
        uint16_t size;
        uint16_t ttl;
        uint32_t timeout;
        uint32_t status;  // UINT32_MAX: a reply or a time-out, whichever comes first
    } cases[] = {
        {"TtlLowByteZero", at(kGame), 32, 256, 3000, 11011},
        {"DataLargerThanADatagram", at(kGame), 65535, 64, 3000, 11011},
        // The largest that crosses the lab's device whole (its MTU is 65535).
        {"LargestDatagram", at(kGame), uint16_t(v6() ? 65535 - 48 : 65507), 64, 3000, 0},
        {"ZeroTimeoutSilent", at(kSilent), 32, 64, 0, 11010},
        {"ZeroTimeoutLoopback", loopback(), 32, 64, 0, UINT32_MAX},
        {"ZeroAddress", v6() ? "::" : "0.0.0.0", 32, 64, 3000, 11018},
        {"BroadcastAddress", v6() ? "ff02::1" : "255.255.255.255", 32, 64, 3000, 11018},
    };
    for (const Case& c : cases) {
        EchoResult r;
        const auto start = Clock::now();
        const bool ok = echoProbe(context(), c.host, params(c.size, c.ttl, c.timeout, false), r);
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(c.timeout + 2000)) << c.name;
        if (c.status == UINT32_MAX) {
            EXPECT_TRUE(r.status == 0 || r.status == 11010) << c.name << ": " << r.status;
        } else {
            EXPECT_EQ(r.status, c.status) << c.name;
            EXPECT_EQ(ok, c.status == 0) << c.name;
        }
    }
}

TEST_P(EchoProbeTest, RepliesToOthersAreNotOurs)
{
    struct Case {
        const char* name;
        netlab::Decoy decoy;
        bool answers;  // the destination's own reply follows 30 ms later
        uint16_t size;
    } cases[] = {
        {"WrongPayloadSilent", netlab::Decoy::WrongPayload, false, 32},
        {"WrongSequenceSilent", netlab::Decoy::WrongSequence, false, 32},
        {"WrongSequenceSilentNoData", netlab::Decoy::WrongSequence, false, 0},
        {"WrongPayloadThenReply", netlab::Decoy::WrongPayload, true, 32},
        {"WrongSequenceThenReplyNoData", netlab::Decoy::WrongSequence, true, 0},
    };
    for (const Case& c : cases) {
        netlab::Scenario s;
        s.routes.push_back({c.answers ? netlab::host("203.0.113.70", "", 30)
                                      : netlab::silentHost("203.0.113.70"),
                            {}, c.decoy});
        lab().setScenario(family(s));
        EchoResult r;
        EXPECT_EQ(echoProbe(context(), at("203.0.113.70"), params(c.size, 64, 300, false), r), c.answers) << c.name;
        if (c.answers) {
            EXPECT_EQ(r.status, 0u) << c.name;
            EXPECT_GE(r.roundTripTime, 30u) << c.name << ": the decoy came at once, ours after 30 ms";
        } else {
            EXPECT_EQ(r.status, 11010u) << c.name;
        }
    }
}

TEST_P(EchoProbeTest, ConcurrentProbesTakeOnlyTheirOwnReplies)
{
    // Two threads ping two hosts at once; on a raw socket each sees the other's replies.
    netlab::Scenario s = probeScenario();
    s.routes.push_back({netlab::host("203.0.113.80", "", 40), {}});
    lab().setScenario(family(s));
    EchoResult slow, fast;
    bool slowOk = false;
    std::thread other([&] {
        slowOk = echoProbe(context(), at("203.0.113.80"), params(16, 64, 3000, false), slow);
    });
    const bool fastOk = echoProbe(context(), at("203.0.113.72"), params(16, 64, 3000, false), fast);
    other.join();
    ASSERT_TRUE(slowOk);
    ASSERT_TRUE(fastOk);
    EXPECT_EQ(slow.address, address("203.0.113.80"));
    EXPECT_GE(slow.roundTripTime, 40u);
    EXPECT_EQ(fast.address, address(kNameless));
    EXPECT_LT(fast.roundTripTime, 40u);
}

class EchoFacilityTest : public netlab::LabTest {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        if (IsSkipped())
            return;
        lab().setScenario(netlab::ipv6Available() ? netlab::dualStack(probeScenario()) : probeScenario());
    }
};

TEST_F(EchoFacilityTest, DatagramSocketFirstRawWhenRefused)
{
    // The one ping_group_range rules the ICMPv6 datagram socket too.
    for (const bool v6 : {false, true}) {
        if (v6 && !netlab::ipv6Available())
            continue;
        const auto family = v6 ? IpAddress::Family::V6 : IpAddress::Family::V4;
        const IpAddress game = addr(v6 ? netlab::sixOf(kGame) : std::string(kGame));
        auto first = EchoSocket::open(EchoBackend::Automatic, family);
        ASSERT_TRUE(first.has_value());
        EXPECT_FALSE(first->isRaw()) << "where ping_group_range allows it, the datagram socket";
        EXPECT_EQ(first->isV6(), v6);
        EXPECT_EQ(first->echo(v6 ? addr(kGame) : addr(netlab::sixOf(kGame)), 8, 64, 0, 3000).status, 11018u)
            << "an address of the other family";

        PingGroupRange closed("1 0");
        EXPECT_FALSE(EchoSocket::open(EchoBackend::Datagram, family).has_value());
        auto fallback = EchoSocket::open(EchoBackend::Automatic, family);
        ASSERT_TRUE(fallback.has_value());
        EXPECT_TRUE(fallback->isRaw());
        const EchoOutcome outcome = fallback->echo(game, 8, 64, 0, 3000);
        EXPECT_EQ(outcome.status, 0u);
        EXPECT_EQ(outcome.address, game);
    }
}

TEST_F(EchoFacilityTest, NeitherSocketGivesGeneralFailure)
{
    PingGroupRange closed("1 0");
    withoutRawCapability([] {
        EXPECT_FALSE(EchoSocket::open(EchoBackend::Automatic).has_value());
        EchoResult r;
        EXPECT_FALSE(echoProbe(ProbeContext{}, kGame, params(32, 64, 1000), r));
        EXPECT_EQ(r.status, 11023u);
        EXPECT_TRUE(r.address.isUnspecified());
    });
    EXPECT_EQ(lab().totalRequests(), 0u);
}

// The program reads the backend from the environment once and hands it on; whoever opens a
// socket names the backend, whatever the environment says.
TEST_F(EchoFacilityTest, BackendFromTheEnvironmentCanBeOverridden)
{
    const char* was = std::getenv("TARVELIN_ECHO_BACKEND");
    const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
    setenv("TARVELIN_ECHO_BACKEND", "raw", 1);
    EXPECT_EQ(echoBackendFromEnvironment(), EchoBackend::Raw);
    EXPECT_TRUE(EchoSocket::open(echoBackendFromEnvironment())->isRaw());
    EXPECT_FALSE(EchoSocket::open(EchoBackend::Automatic)->isRaw()) << "the seam overrides it";
    setenv("TARVELIN_ECHO_BACKEND", "datagram", 1);
    EXPECT_EQ(echoBackendFromEnvironment(), EchoBackend::Datagram);
    unsetenv("TARVELIN_ECHO_BACKEND");
    EXPECT_EQ(echoBackendFromEnvironment(), EchoBackend::Automatic);
    EXPECT_FALSE(EchoSocket::open(echoBackendFromEnvironment())->isRaw());
    if (saved)
        setenv("TARVELIN_ECHO_BACKEND", saved->c_str(), 1);
}

}  // namespace
}  // namespace tarvelin::test
