// The test network itself: namespace files, routes through the emulator, counters and loss.
#include "netlab/NetLabTest.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>
#include <fstream>
#include <string>

namespace tarvelin::netlab {
namespace {

class RouteEmulatorTest : public LabTest {};

Scenario sampleScenario()
{
    Scenario s;
    s.routes.push_back({host("203.0.113.10", "game.netlab.test", 3),
                        {router("192.0.2.1", "gw.netlab.test", 1), silentRouter("192.0.2.2"),
                         router("198.51.100.7", "core.netlab.test", 2)}});
    s.routes.push_back({host("203.0.113.20", "lossy.netlab.test", 0, Loss::every(2)), {}});
    s.hosts.push_back({"127.0.0.1", {"whois.netlab.test"}});
    return s;
}

std::string reverseName(const char* dotted)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    inet_pton(AF_INET, dotted, &in.sin_addr);
    char name[NI_MAXHOST] = {};
    if (getnameinfo(reinterpret_cast<sockaddr*>(&in), sizeof in, name, sizeof name, nullptr, 0,
                    NI_NAMEREQD) != 0)
        return {};
    return name;
}

TEST_F(RouteEmulatorTest, SelfCheckPassesForAScenario)
{
    lab().setScenario(sampleScenario());
    EXPECT_EQ(lab().selfCheck(), "");
    EXPECT_EQ(lab().totalRequests(), 0u) << "the self-check zeroes the counters";
}

TEST_F(RouteEmulatorTest, HostsFileGivesForwardAndReverseNames)
{
    lab().setScenario(sampleScenario());
    EXPECT_EQ(reverseName("192.0.2.1"), "gw.netlab.test");
    EXPECT_EQ(reverseName("203.0.113.10"), "game.netlab.test");
    EXPECT_EQ(reverseName("192.0.2.2"), "") << "a node without a name has no reverse name";

    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    ASSERT_EQ(getaddrinfo("whois.netlab.test", nullptr, &hints, &found), 0);
    EXPECT_EQ(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    freeaddrinfo(found);
    EXPECT_NE(getaddrinfo("nowhere.netlab.test", nullptr, &hints, &found), 0);
}

TEST_F(RouteEmulatorTest, NoDnsServerOutsideIsConsulted)
{
    std::ifstream ns("/etc/nsswitch.conf");
    std::string all((std::istreambuf_iterator<char>(ns)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("hosts: files\n"), std::string::npos);
    EXPECT_EQ(all.find("dns"), std::string::npos);
}

TEST_F(RouteEmulatorTest, AnswersEachTtlFromItsHop)
{
    lab().setScenario(sampleScenario());
    struct Case {
        int ttl;
        int type;
        const char* from;
    } cases[] = {{1, 11, "192.0.2.1"}, {2, -1, ""}, {3, 11, "198.51.100.7"}, {4, 0, "203.0.113.10"},
                 {64, 0, "203.0.113.10"}};
    for (const Case& c : cases) {
        EchoAnswer a = sendEcho("203.0.113.10", c.ttl, c.type < 0 ? 200 : 1000);
        EXPECT_EQ(a.type, c.type) << "TTL " << c.ttl;
        EXPECT_EQ(a.from, c.from) << "TTL " << c.ttl;
    }
    EXPECT_EQ(lab().requestsAt("192.0.2.1"), 1u);
    EXPECT_EQ(lab().requestsAt("192.0.2.2"), 1u);
    EXPECT_EQ(lab().requestsAt("203.0.113.10"), 2u);
    EXPECT_EQ(lab().requestsTo("203.0.113.10"), 5u);
}

TEST_F(RouteEmulatorTest, RoutersAnswerEchoesToTheirOwnAddress)
{
    lab().setScenario(sampleScenario());
    EXPECT_EQ(sendEcho("198.51.100.7").type, 0);
    EXPECT_EQ(sendEcho("198.51.100.7", 1).from, "192.0.2.1") << "the routers before it still count";
    EXPECT_EQ(sendEcho("192.0.2.2", 64, 200).type, -1) << "a silent router stays silent";
}

TEST_F(RouteEmulatorTest, LossPatternDropsTheNamedRequests)
{
    Scenario s = sampleScenario();
    s.routes[1].destination.loss = Loss{3, {1}};  // 1, 3 and 6 are lost
    lab().setScenario(s);
    std::string pattern;
    for (int i = 0; i < 6; ++i)
        pattern += sendEcho("203.0.113.20", 64, 200).type == 0 ? 'r' : '-';
    EXPECT_EQ(pattern, "-r-rr-");
    EXPECT_EQ(lab().requestsAt("203.0.113.20"), 6u);
}

TEST_F(RouteEmulatorTest, UnroutedAddressesAreCountedAndDropped)
{
    lab().setScenario(sampleScenario());
    EXPECT_EQ(sendEcho("198.51.100.99", 64, 200).type, -1);
    EXPECT_EQ(lab().requestsTo("198.51.100.99"), 1u);
}

}  // namespace
}  // namespace tarvelin::netlab
