// The test network itself: namespace files, routes through the emulator, counters and loss.
#include "netlab/NetLabTest.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <linux/errqueue.h>
#include <netinet/in.h>

#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace tarvelin::netlab {
namespace {

// Checks the emulated network from the outside: a test installs a scenario through lab(), sends
// packets through the kernel, and compares the answers and the lab's counters with fixed
// expectations. Installing a scenario zeroes the counters, so the exact counts below cover just
// what was sent since the last setScenario. Loss patterns also depend on how many requests went
// before, so adding or reordering probes within a test changes its expected numbers.
class RouteEmulatorTest : public LabTest {};

// Tests patch this scenario by index: routes[0] is the three-hop route, its hops[0] the gateway
// and hops[2] the core router, and routes[1] the lossy host with no hops. Keep that order when
// adding entries. With three hops, TTL 1 to 3 end at the routers and TTL 4 is the first to reach
// 203.0.113.10.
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
    // NI_NAMEREQD makes the lookup fail when there is no name. Without it getnameinfo would return
    // the address as text, and a nameless node would seem to have a name.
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
    // Only IPv4 results are wanted, since the result is read as a sockaddr_in below.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    // An ASSERT, because found is dereferenced next and is set only by a successful lookup.
    ASSERT_EQ(getaddrinfo("whois.netlab.test", nullptr, &hints, &found), 0);
    EXPECT_EQ(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    freeaddrinfo(found);
    EXPECT_NE(getaddrinfo("nowhere.netlab.test", nullptr, &hints, &found), 0);
}

TEST_F(RouteEmulatorTest, NoDnsServerOutsideIsConsulted)
{
    std::ifstream ns("/etc/nsswitch.conf");
    std::string all((std::istreambuf_iterator<char>(ns)), std::istreambuf_iterator<char>());
    // The newline is part of the match: it proves that nothing follows "files" on the hosts line.
    // A file that could not be read leaves the text empty and fails here too, so the check for
    // "dns" below cannot pass by itself.
    EXPECT_NE(all.find("hosts: files\n"), std::string::npos);
    EXPECT_EQ(all.find("dns"), std::string::npos);
}

TEST_F(RouteEmulatorTest, AnswersEachTtlFromItsHop)
{
    lab().setScenario(sampleScenario());
    struct Case {
        // Type 11 is time exceeded, 0 an echo reply, and -1 stands for no answer within the wait,
        // as TTL 2 ends at the silent router.
        int ttl;
        int type;
        const char* from;
    } cases[] = {{1, 11, "192.0.2.1"}, {2, -1, ""}, {3, 11, "198.51.100.7"}, {4, 0, "203.0.113.10"},
                 {64, 0, "203.0.113.10"}};
    for (const Case& c : cases) {
        // An expected silence uses up its whole wait, so it gets a short one; an expected answer
        // gets a full second to tolerate a slow machine.
        EchoAnswer a = sendEcho("203.0.113.10", c.ttl, c.type < 0 ? 200 : 1000);
        EXPECT_EQ(a.type, c.type) << "TTL " << c.ttl;
        EXPECT_EQ(a.from, c.from) << "TTL " << c.ttl;
    }
    // requestsAt counts by the node where a request ended, requestsTo by the address it was sent
    // to. Of the five requests, TTL 1, 2 and 3 end at one router each, while TTL 4 and 64 both
    // reach the destination. The silent router's request counts although it got no answer.
    EXPECT_EQ(lab().requestsAt("192.0.2.1"), 1u);
    EXPECT_EQ(lab().requestsAt("192.0.2.2"), 1u);
    EXPECT_EQ(lab().requestsAt("203.0.113.10"), 2u);
    EXPECT_EQ(lab().requestsTo("203.0.113.10"), 5u);
}

// The scenario's IPv6 twin answers ICMPv6: time exceeded (3) from each hop, silence, the echo
// reply (129), loss, an unreachable router's "no route" (1/0), and names both ways. A dual-stack
// lab holds both at once.
TEST_F(RouteEmulatorTest, AnswersIcmpv6AsTheIpv4Twin)
{
    if (!ipv6Available())
        GTEST_SKIP() << "the test network has no IPv6: " << ipv6UnavailableReason();
    lab().setScenario(dualStack(sampleScenario()));
    EXPECT_EQ(lab().selfCheck(), "");
    Scenario s = sampleScenario();
    Node wall = router("192.0.2.9", "wall.netlab.test", 1);
    // This router answers what it should forward with an error, so even TTL 64 gets no further
    // than 192.0.2.9.
    wall.answer = Answer::netUnreachable();
    s.routes.push_back({host("203.0.113.30"), {wall}});
    lab().setScenario(dualStack(s));
    const std::string game = sixOf("203.0.113.10");
    EXPECT_EQ(game, "2001:db8::cb00:710a");
    struct Case {
        std::string to;
        int ttl;
        int type, code;
        std::string from;
    } cases[] = {{game, 1, 3, 0, sixOf("192.0.2.1")},  {game, 2, -1, -1, ""},
                 {game, 3, 3, 0, sixOf("198.51.100.7")}, {game, 64, 129, 0, game},
                 {sixOf("203.0.113.30"), 64, 1, 0, sixOf("192.0.2.9")},
                 {"203.0.113.10", 64, 0, 0, "203.0.113.10"}};
    // The last case goes to the plain IPv4 address, which shows that both families answer under
    // one scenario.
    for (const Case& c : cases) {
        EchoAnswer a = sendEcho(c.to, c.ttl, c.type < 0 ? 200 : 1000);
        EXPECT_EQ(a.type, c.type) << c.to << " TTL " << c.ttl;
        EXPECT_EQ(a.code, c.code) << c.to << " TTL " << c.ttl;
        EXPECT_EQ(a.from, c.from) << c.to << " TTL " << c.ttl;
    }
    EXPECT_EQ(lab().requestsAt(sixOf("192.0.2.2")), 1u);
    // The table sends to this address with TTL 1, 2, 3 and 64, and all four count wherever they
    // ended.
    EXPECT_EQ(lab().requestsTo(game), 4u);
    EXPECT_EQ(lab().requestsTo("203.0.113.10"), 1u) << "the families count apart";
    std::string pattern;
    // Loss::every(2) drops the second and fourth request. Nothing was sent to this host since the
    // scenario was set, so the pattern starts at its first request.
    for (int i = 0; i < 4; ++i)
        pattern += sendEcho(sixOf("203.0.113.20"), 64, 200).type == 129 ? 'r' : '-';
    EXPECT_EQ(pattern, "r-r-");

    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, game.c_str(), &in6.sin6_addr);
    char name[NI_MAXHOST] = {};
    ASSERT_EQ(getnameinfo(reinterpret_cast<sockaddr*>(&in6), sizeof in6, name, sizeof name, nullptr, 0, NI_NAMEREQD), 0);
    EXPECT_STREQ(name, "game.netlab.test");
}

TEST_F(RouteEmulatorTest, RoutersAnswerEchoesToTheirOwnAddress)
{
    lab().setScenario(sampleScenario());
    EXPECT_EQ(sendEcho("198.51.100.7").type, 0);
    // A router's own address is reached through the hops before it, so TTL 1 runs out at the
    // gateway.
    EXPECT_EQ(sendEcho("198.51.100.7", 1).from, "192.0.2.1") << "the routers before it still count";
    EXPECT_EQ(sendEcho("192.0.2.2", 64, 200).type, -1) << "a silent router stays silent";
}

TEST_F(RouteEmulatorTest, LossPatternDropsTheNamedRequests)
{
    Scenario s = sampleScenario();
    // The first number is a period and the list names single requests: 3 and 6 fall to the period
    // and 1 to the list. The 1 does not repeat with the period, as request 4 gets through.
    s.routes[1].destination.loss = Loss{3, {1}};  // 1, 3 and 6 are lost
    lab().setScenario(s);
    std::string pattern;
    for (int i = 0; i < 6; ++i)
        pattern += sendEcho("203.0.113.20", 64, 200).type == 0 ? 'r' : '-';
    EXPECT_EQ(pattern, "-r-rr-");
    // Dropped requests are counted as well, so the count tells what was sent and not what was
    // answered.
    EXPECT_EQ(lab().requestsAt("203.0.113.20"), 6u);
}

// A router that gives echoes to itself low priority: those alone come late and some not at all;
// its time exceeded answers and what it forwards to the destination come at once, every one.
TEST_F(RouteEmulatorTest, OwnEchoesOfARouterAloneAreDelayedAndLost)
{
    Scenario s = sampleScenario();
    s.routes[0].hops[2].ownEchoes = {300, Loss::every(2)};  // core.netlab.test
    lab().setScenario(s);
    std::string own;
    for (int i = 0; i < 4; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // The wait must stay well above the 300 ms delay, or a late answer would be taken for a
        // lost one.
        const EchoAnswer a = sendEcho("198.51.100.7", 64, 700);
        own += a.type == 0 ? 'r' : '-';
        if (a.type == 0) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
        }
    }
    EXPECT_EQ(own, "r-r-");
    for (int i = 0; i < 4; ++i) {
        // The 250 ms wait is below the 300 ms delay on purpose: if the delay for the router's own
        // echoes leaked into its time exceeded answers or into forwarded traffic, these requests
        // would time out. Four rounds would also show the loss of every second one.
        const EchoAnswer passing = sendEcho("203.0.113.10", 3, 250);
        EXPECT_EQ(passing.type, 11) << "time exceeded from the router, request " << i;
        EXPECT_EQ(passing.from, "198.51.100.7");
        EXPECT_EQ(sendEcho("203.0.113.10", 64, 250).type, 0) << "forwarded to the destination, request " << i;
    }
}

TEST_F(RouteEmulatorTest, UnroutedAddressesAreCountedAndDropped)
{
    lab().setScenario(sampleScenario());
    EXPECT_EQ(sendEcho("198.51.100.99", 64, 200).type, -1);
    EXPECT_EQ(lab().requestsTo("198.51.100.99"), 1u);
}

// What one raw ICMP socket saw after sending an echo request: every ICMP packet, in order.
struct Seen {
    uint8_t type;
    uint8_t code;
    std::string from;
    std::vector<uint8_t> icmp;  // the ICMP message, from its header
};

// Sends one hand-built echo request and gathers what arrives until listenMs has passed, rather
// than stopping at the first answer, so that a decoy and the real reply are both seen. The raw
// socket lets the caller choose the identifier and sequence number. If the socket cannot be
// opened, the result is empty, which the caller's size check turns into a failure.
std::vector<Seen> echoAndListen(const char* destination, uint16_t id, uint16_t seq,
                                const std::vector<uint8_t>& data, int listenMs)
{
    std::vector<Seen> seen;
    const int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0)
        return seen;
    // Echo request header: type 8, code 0, a zero checksum, then identifier and sequence number
    // with the high byte first. The checksum bytes must be zero while the sum below is taken.
    std::vector<uint8_t> request = {8, 0, 0, 0, uint8_t(id >> 8), uint8_t(id), uint8_t(seq >> 8),
                                    uint8_t(seq)};
    request.insert(request.end(), data.begin(), data.end());
    // Internet checksum: add the 16-bit big-endian words, padding an odd last byte with zero, fold
    // the carries back in and store the complement. For the identifier, sequence and data of the
    // decoy test the words add up to 0x19719, which folds to 0x971a, so 0x68e5 is stored.
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < request.size(); i += 2)
        sum += uint32_t(request[i] << 8 | request[i + 1]);
    if (request.size() % 2)
        sum += uint32_t(request.back()) << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    request[2] = uint8_t(~sum >> 8);
    request[3] = uint8_t(~sum);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    inet_pton(AF_INET, destination, &to.sin_addr);
    sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    // The deadline is fixed once, so arriving packets cannot stretch the listening time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(listenMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        // The test for left comes first because poll takes a negative timeout as "wait forever".
        if (left <= 0 || poll(&p, 1, int(left)) <= 0)
            break;
        uint8_t packet[2048];
        const ssize_t n = recv(fd, packet, sizeof packet, 0);
        // A raw IPv4 socket delivers the IP header too. Its low four bits of the first byte give
        // the header length in 32-bit words: 0x45 means 5 words, so the ICMP message starts at
        // byte 20.
        const size_t ihl = size_t(packet[0] & 0x0f) * 4;
        if (n < ssize_t(ihl + 8))
            continue;
        char from[INET_ADDRSTRLEN] = {};
        // The source address is at byte 12 of the IPv4 header.
        inet_ntop(AF_INET, packet + 12, from, sizeof from);
        if (packet[ihl] == 8)
            continue;  // our own request, seen on its way out
        seen.push_back({packet[ihl], packet[ihl + 1], from,
                        std::vector<uint8_t>(packet + ihl, packet + n)});
    }
    close(fd);
    return seen;
}

TEST_F(RouteEmulatorTest, DecoysComeAtOnceAheadOfTheRealAnswer)
{
    // Each decoy as the prober receives it: the sender, the ICMP type and code, and the packet
    // it copies or quotes, whose header must read like our request in all but one field.
    struct Case {
        const char* name;
        Decoy decoy;
        Answer error;
        uint8_t type, code;
        const char* from;
        uint8_t quotedProtocol;  // Error shapes: protocol of the quoted datagram
        // Added to what was sent: with identifier 0x4d21 and sequence 0x0102, a delta of 1 expects
        // 0x4d22 or 0x0103.
        int idDelta, seqDelta;   // in the reply or the quoted header
        bool dataChanged;
    } cases[] = {
        {"wrong_sequence", Decoy::WrongSequence, {}, 0, 0, "203.0.113.70", 0, 0, 1, false},
        {"wrong_payload", Decoy::WrongPayload, {}, 0, 0, "203.0.113.70", 0, 0, 0, true},
        {"other_source", Decoy::OtherSource, {}, 0, 0, "203.0.113.71", 0, 0, 0, false},
        {"error_other_identifier", Decoy::ErrorOtherIdentifier, Answer::timeExceeded(), 11, 0,
         "203.0.113.70", 1, 1, 0, false},
        {"error_other_sequence", Decoy::ErrorOtherSequence, Answer::hostUnreachable(), 3, 1,
         "203.0.113.70", 1, 0, 1, false},
        {"error_other_data", Decoy::ErrorOtherData, Answer::timeExceeded(), 11, 0, "203.0.113.70",
         1, 0, 0, true},
        {"error_quoting_udp", Decoy::ErrorQuotingUdp, Answer::portUnreachable(), 3, 3,
         "203.0.113.70", 17, 0, 0, false},
    };
    const std::vector<uint8_t> data = {'d', 'e', 'c', 'o', 'y', '!', 0, 1};
    const uint16_t id = 0x4d21, seq = 0x0102;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s;
        // The destination's delay of 40 ms holds the real reply back, so a decoy sent at once
        // arrives first. The order of seen depends on it, and the 300 ms window leaves room for
        // both.
        Route route{host("203.0.113.70", "", 40), {}, c.decoy};
        route.decoyError = c.error;
        s.routes.push_back(route);
        lab().setScenario(s);
        const std::vector<Seen> seen = echoAndListen("203.0.113.70", id, seq, data, 300);
        // An ASSERT, since seen[0] and seen[1] are read below.
        ASSERT_EQ(seen.size(), 2u) << "the decoy and the real reply";
        EXPECT_EQ(seen[1].type, 0);
        EXPECT_EQ(seen[1].from, "203.0.113.70");
        const Seen& d = seen[0];
        EXPECT_EQ(d.type, c.type);
        EXPECT_EQ(d.code, c.code);
        EXPECT_EQ(d.from, c.from);
        // The echo header and data the decoy carries: its own, or the quoted datagram's.
        std::vector<uint8_t> echo = d.icmp;
        if (c.quotedProtocol != 0) {
            ASSERT_GE(d.icmp.size(), 8u + 20u + 8u);
            // The quoted IP header follows the 8-byte ICMP header, and its protocol field is at
            // byte 9: 1 for ICMP, 17 for UDP.
            EXPECT_EQ(d.icmp[8 + 9], c.quotedProtocol);
            // Drops the ICMP header and a 20-byte quoted IP header without options, so that reply
            // and error shapes can share the checks below.
            echo.assign(d.icmp.begin() + 8 + 20, d.icmp.end());
            // This holds for the UDP quote too, where the same byte is the high half of the source
            // port: only the protocol field gives that decoy away.
            EXPECT_EQ(echo[0], 8) << "reads as an echo request";
        }
        ASSERT_EQ(echo.size(), 8u + data.size()) << "the whole datagram is quoted";
        EXPECT_EQ(uint16_t(echo[4] << 8 | echo[5]), uint16_t(id + c.idDelta));
        EXPECT_EQ(uint16_t(echo[6] << 8 | echo[7]), uint16_t(seq + c.seqDelta));
        EXPECT_EQ(std::equal(data.begin(), data.end(), echo.begin() + 8), !c.dataChanged);
    }
}

// One UDP datagram or TCP SYN through a plain socket with its TTL set and the error queue on, and
// what came of it: "open" (a reply datagram, a completed connect), "refused" (a connect refused
// with a reset), "silent", or "icmp TYPE/CODE from ADDRESS" (an error from the error queue, as
// a port unreachable is too).
std::string probeOnce(bool tcp, const std::string& destination, uint16_t port, int ttl, int waitMs)
{
    const bool v6 = destination.find(':') != std::string::npos;
    // Non-blocking, so that connect returns at once and the poll below bounds the wait for TCP as
    // well.
    const int fd = socket(v6 ? AF_INET6 : AF_INET, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return "no socket";
    const int on = 1;
    // Without this option the socket would not report who sent an ICMP error or its type and code.
    // It and the TTL must be set before connect, which already sends the SYN for TCP.
    setsockopt(fd, v6 ? IPPROTO_IPV6 : IPPROTO_IP, v6 ? IPV6_RECVERR : IP_RECVERR, &on, sizeof on);
    setsockopt(fd, v6 ? IPPROTO_IPV6 : IPPROTO_IP, v6 ? IPV6_UNICAST_HOPS : IP_TTL, &ttl, sizeof ttl);
    sockaddr_storage to{};
    socklen_t toSize = 0;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&to);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        inet_pton(AF_INET6, destination.c_str(), &in6->sin6_addr);
        toSize = sizeof *in6;
    } else {
        auto* in = reinterpret_cast<sockaddr_in*>(&to);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        inet_pton(AF_INET, destination.c_str(), &in->sin_addr);
        toSize = sizeof *in;
    }
    // For TCP this normally returns with the connect still in progress, and the outcome is read
    // after poll. For UDP it sends nothing but fixes the peer, so send needs no address.
    connect(fd, reinterpret_cast<sockaddr*>(&to), toSize);
    if (!tcp)
        send(fd, "netlab", 6, 0);
    std::string what = "silent";
    // A finished connect shows as writable, a reply datagram as readable. POLLERR is reported
    // without being asked for.
    pollfd p{fd, short(tcp ? POLLOUT : POLLIN), 0};
    if (poll(&p, 1, waitMs) > 0) {
        uint8_t data[2048];
        alignas(cmsghdr) char control[512];
        iovec iov{data, sizeof data};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        int error = 0;
        socklen_t length = sizeof error;
        // The error queue is tried first because POLLERR alone does not tell an ICMP error from a
        // reset. A refused connect has no queued message, so recvmsg fails and SO_ERROR gives the
        // reason.
        if ((p.revents & POLLERR) && recvmsg(fd, &msg, MSG_ERRQUEUE) >= 0) {
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
                sock_extended_err ee;
                std::memcpy(&ee, CMSG_DATA(c), sizeof ee);
                // With the RECVERR options the kernel puts the address of the node that sent the
                // error right after the sock_extended_err.
                const auto* offender = reinterpret_cast<const sockaddr*>(CMSG_DATA(c) + sizeof ee);
                char from[INET6_ADDRSTRLEN] = {};
                if (offender->sa_family == AF_INET6)
                    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(offender)->sin6_addr, from, sizeof from);
                else
                    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(offender)->sin_addr, from, sizeof from);
                what = "icmp " + std::to_string(ee.ee_type) + "/" + std::to_string(ee.ee_code) + " from " + from;
            }
        } else if (tcp) {
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            what = error == 0 ? "open" : error == ECONNREFUSED ? "refused" : std::strerror(error);
        } else {
            const ssize_t n = recv(fd, data, sizeof data, 0);
            // An open UDP port sends the probe's payload back, so only the same six bytes count as
            // open.
            what = n == 6 && std::memcmp(data, "netlab", 6) == 0 ? "open" : "unexpected";
        }
    }
    close(fd);
    return what;
}

// UDP and TCP through the routes: time exceeded from the routers (ICMPv6 type 3 over IPv6), and
// each port state at the destination; a host that drops echoes still takes TCP on its port.
TEST_F(RouteEmulatorTest, AnswersUdpAndTcpByPort)
{
    Scenario s = sampleScenario();
    Node server = host("203.0.113.80", "", 2);
    // Ports left out of these maps are closed on this host: UDP port 9 below gets a port
    // unreachable and TCP port 9 a reset, while Filtered ports stay silent. On the silent host
    // further down, unlisted ports give no answer at all.
    server.udpPorts = {{7777, PortState::Open}, {7778, PortState::Filtered}};
    server.tcpPorts = {{443, PortState::Open}, {444, PortState::Filtered}};
    s.routes.push_back({server, {router("192.0.2.80")}});
    Node echoless = silentHost("203.0.113.81");
    echoless.tcpPorts = {{27015, PortState::Open}};
    s.routes.push_back({echoless, {}});
    const bool v6 = ipv6Available();
    lab().setScenario(v6 ? dualStack(s) : s);
    struct Case {
        bool tcp;
        const char* to;
        uint16_t port;
        int ttl;
        std::string expected;  // "icmp TE": time exceeded from the router; "icmp PU": port
                               // unreachable from the destination
    } cases[] = {
        {false, "203.0.113.80", 7777, 1, "icmp TE"},           {true, "203.0.113.80", 443, 1, "icmp TE"},
        {false, "203.0.113.80", 7777, 64, "open"},             {false, "203.0.113.80", 9, 64, "icmp PU"},
        {false, "203.0.113.80", 7778, 64, "silent"},           {true, "203.0.113.80", 443, 64, "open"},
        {true, "203.0.113.80", 9, 64, "refused"},              {true, "203.0.113.80", 444, 64, "silent"},
        {true, "203.0.113.81", 27015, 64, "open"},             {true, "203.0.113.81", 27016, 64, "silent"},
        {false, "203.0.113.81", 27015, 64, "silent"},
    };
    for (const bool six : {false, true}) {
        if (six && !v6)
            continue;
        for (const Case& c : cases) {
            const std::string to = six ? sixOf(c.to) : c.to;
            std::string expected = c.expected;
            // The shorthand is spelled out per family, because the numbers differ: time exceeded
            // is 11/0 in ICMP and 3/0 in ICMPv6, port unreachable 3/3 and 1/4.
            if (expected == "icmp TE")
                expected = std::string(six ? "icmp 3/0 from " : "icmp 11/0 from ") + (six ? sixOf("192.0.2.80") : "192.0.2.80");
            if (expected == "icmp PU")
                expected = std::string(six ? "icmp 1/4 from " : "icmp 3/3 from ") + to;
            EXPECT_EQ(probeOnce(c.tcp, to, c.port, c.ttl, c.expected == "silent" ? 200 : 1000), expected)
                << (c.tcp ? "tcp " : "udp ") << to << ":" << c.port << " TTL " << c.ttl;
        }
    }
    // Two SYNs and one datagram in the table go to this address; the IPv6 round counts under the
    // twin's. The silent SYN counts once because its socket is closed after 200 ms, before Linux
    // would repeat it after about a second.
    EXPECT_EQ(lab().requestsAt("203.0.113.81"), 3u) << "SYNs and datagrams count, our ACKs and resets do not";
    EXPECT_EQ(sendEcho("203.0.113.81", 64, 200).type, -1) << "the echo is dropped";
}

TEST_F(RouteEmulatorTest, RateLimitWithholdsIcmpErrorsBeyondTheBucket)
{
    Scenario s = sampleScenario();
    s.routes[0].hops[0].icmpLimit = {2, 4};  // gw: two at once, then four a second
    lab().setScenario(s);
    std::string pattern;
    // The first two answers empty the bucket within a few milliseconds. At four tokens a second a
    // new one takes 250 ms, so the third request finds less than a whole token.
    for (int i = 0; i < 3; ++i)
        pattern += sendEcho("203.0.113.10", 1, 150).type == 11 ? 'r' : '-';
    EXPECT_EQ(pattern, "rr-");
    EXPECT_EQ(lab().limitedAt("192.0.2.1"), 1u);
    // 300 ms adds 1.2 tokens, on top of what came back during the third request's 150 ms wait,
    // which is enough for one more error.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(sendEcho("203.0.113.10", 1, 150).type, 11) << "refilled";
    EXPECT_EQ(sendEcho("203.0.113.10", 64, 150).type, 0) << "echo replies are not limited";
}

}  // namespace
}  // namespace tarvelin::netlab
