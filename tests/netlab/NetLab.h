// The test network: a network namespace of the process's own with a route emulator on a TUN
// device and a hosts file of its own, so that ICMP, UDP and TCP probes, name lookups and TCP
// servers can be exercised for real without ever touching the machine's network.
//
// Setting up (once per process, before any thread exists):
//   std::string why = netlab::enter();   // "" when the lab is up, else the reason it is not
// Test binaries built with tarvelin_add_test(... NETLAB) get this from the library's main();
// tests then start with NETLAB_REQUIRE() (NetLabTest.h), which skips them with the reason when
// the process is not root or the namespace cannot be made. Benchmarks link tarvelin_netlab_core
// and call enter() first thing in their own main().
//
// Inside the lab:
//   - loopback (127.0.0.1) is up and answers echoes itself;
//   - 192.0.2.0/24, 198.51.100.0/24 and 203.0.113.0/24 are routed into the TUN device "tlab0",
//     whose own address is kLocalAddress; the emulator answers what goes there;
//   - so is 2001:db8::/32 (kLocalAddress6), where the emulator answers ICMPv6 as it answers ICMP:
//     sixOf(scenario) gives any scenario's IPv6 twin, dualStack(scenario) both at once;
//   - datagram ICMP sockets are allowed for every group (ping_group_range), raw ones need root
//     as always;
//   - /etc/hosts, /etc/nsswitch.conf ("hosts: files") and /etc/resolv.conf (a nameserver on
//     127.0.0.1 where nothing listens) are the lab's own, so no DNS server is ever asked.
//
// Besides echo requests the emulator takes UDP datagrams and TCP SYNs (the probes of a UDP or TCP
// trace): routers answer them as they answer echoes (time exceeded quoting the datagram's IP
// header and 8 bytes, an unreachable, ...), and a destination answers by the port: see PortState.
// Every other TCP segment (our ACK of a SYN-ACK, the reset that closes it) is passed over.
//
// A scenario describes routes. For each destination: the routers in order (hop 1 is the first
// router, the destination itself is hop hops.size() + 1) and the destination. Every node has an
// address, hosts-file names (first one canonical; none = no reverse name), a delay (the round-trip
// time of its answers as the prober sees it, in ms, fractional allowed; not added up along the
// route), a loss pattern and what it answers:
//   - an echo request whose TTL runs out at router k gets router k's answer (time exceeded by
//     default: the original IP header and 8 bytes quoted as real routers do; or silence, an
//     unreachable, any ICMP error);
//   - one whose TTL lasts past the routers gets the destination's answer (an echo reply copying
//     id, sequence and data by default; or silence, or an ICMP error from the destination);
//   - a router whose answer is an unreachable (ICMP type 3) forwards nothing: it answers every
//     request that gets that far, whatever its TTL (as a router without a route would);
//   - an echo sent to a router's own address is answered with an echo reply by that router (when
//     answersPing), over the routers before it, so a traced route can be polled afterwards; its
//     ownEchoes add a delay and a loss pattern to those answers alone, as a router that gives
//     echoes to itself low priority while it forwards everything else at full speed.
// Each node counts the requests (echo requests, UDP datagrams, TCP SYNs) that reach it (1, 2,
// 3, ...); the loss pattern names which of those numbers go unanswered. Requests to addresses
// without a route are counted and dropped. A node may also limit the ICMP errors it sends (time
// exceeded, unreachables; not echo replies), as routers do: a token bucket (icmpLimit).
//
//   netlab::Scenario s;
//   s.routes.push_back({netlab::host("203.0.113.10", "game.netlab.test", 20),
//                       {netlab::router("192.0.2.1", "gw.netlab.test", 1),
//                        netlab::silentRouter("192.0.2.2"),
//                        netlab::router("198.51.100.7", "core.netlab.test", 5)}});
//   netlab::lab().setScenario(s);          // also rewrites the hosts file, zeroes the counters
//   ... probe ...
//   EXPECT_EQ(netlab::lab().requestsAt("192.0.2.2"), 3u);
//
// Use addresses inside the three documentation ranges only: anything else is not routed into the
// emulator (and tests never send anywhere else).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin::netlab {

// The TUN device's own addresses: the source of every echo the probes send into the emulator.
inline constexpr std::string_view kLocalAddress = "198.18.0.1";
// A global address (not a unique-local one), so that the system's address selection puts the
// IPv6 address of a dual-stack name first, as on a real dual-stack host.
inline constexpr std::string_view kLocalAddress6 = "2001:db8:ffff::1";

// An address of either family as the emulator keys it: IPv6 as it is, IPv4 IPv4-mapped
// (::ffff:a.b.c.d). All zero for a text that is no address.
using Address = std::array<uint8_t, 16>;
Address addressKey(std::string_view text);

// The IPv6 twin of a lab IPv4 address: 2001:db8:: with the IPv4 address in its last 32 bits,
// as inet_ntop writes it ("203.0.113.10" -> "2001:db8::cb00:710a").
std::string sixOf(std::string_view v4);
inline constexpr std::string_view kTunName = "tlab0";

// What a node sends back for a request that reaches it.
struct Answer {
    enum class Kind { EchoReply, Silent, IcmpError };
    Kind kind = Kind::Silent;
    uint8_t type = 0;  // ICMP type and code of an IcmpError
    uint8_t code = 0;
    // An IcmpError's type and code are ICMPv6's as they stand. Otherwise an IPv6 node answers
    // with the ICMPv6 counterpart of the IPv4 answer (time exceeded 3, unreachables 1 with
    // their codes, fragmentation needed as packet too big, protocol unreachable as parameter
    // problem 1, parameter problem 4), so every IPv4 scenario has its IPv6 twin.
    bool icmp6 = false;

    static Answer echoReply() { return {Kind::EchoReply, 0, 0}; }
    static Answer silent() { return {Kind::Silent, 0, 0}; }
    static Answer icmpError(uint8_t type, uint8_t code) { return {Kind::IcmpError, type, code}; }
    static Answer timeExceeded() { return icmpError(11, 0); }
    static Answer reassemblyTimeExceeded() { return icmpError(11, 1); }
    static Answer netUnreachable() { return icmpError(3, 0); }
    static Answer hostUnreachable() { return icmpError(3, 1); }
    static Answer protocolUnreachable() { return icmpError(3, 2); }
    static Answer portUnreachable() { return icmpError(3, 3); }
    static Answer fragmentationNeeded() { return icmpError(3, 4); }
    static Answer sourceRouteFailed() { return icmpError(3, 5); }
    static Answer adminProhibited() { return icmpError(3, 13); }
    static Answer parameterProblem() { return icmpError(12, 0); }
    static Answer icmp6Error(uint8_t type, uint8_t code) { return {Kind::IcmpError, type, code, true}; }
};

// What a destination does with a UDP datagram or TCP SYN to a port.
enum class PortState {
    Auto,      // as its echo answer says: an echo reply -> Closed, silence -> Filtered, an ICMP
               // error -> that error (quoting the datagram)
    Closed,    // UDP: port unreachable; TCP: a reset (RST, ACK)
    Open,      // UDP: a datagram back from the port with the request's data; TCP: a SYN-ACK
    Filtered,  // nothing
};

// An ICMP rate limit: a bucket of `burst` answers, refilled at perSecond; an ICMP error finding
// it empty is not sent. burst 0: no limit.
struct RateLimit {
    uint32_t burst = 0;
    double perSecond = 0;
};

// Which of the requests that reach a node are lost. Requests are numbered from 1 per node.
struct Loss {
    uint32_t everyNth = 0;            // drop number n when n % everyNth == 0 (0: off)
    std::vector<uint32_t> requests;   // these numbers are dropped too

    bool drops(uint32_t n) const;
    static Loss none() { return {}; }
    static Loss every(uint32_t nth) { return {nth, {}}; }
    static Loss of(std::vector<uint32_t> numbers) { return {0, std::move(numbers)}; }
};

// A router or a destination.
struct Node {
    std::string address;              // IPv4 or IPv6, inside the documentation ranges
    std::vector<std::string> names;   // hosts-file names, first = canonical; empty = no name
    double delayMs = 0;               // round-trip time of this node's answers
    Loss loss;
    Answer answer = Answer::timeExceeded();  // for requests whose TTL runs out here / that arrive
    bool answersPing = true;          // a router answers echoes sent to its own address
    // Only for echoes sent to this router's own address, on top of delayMs and loss: its time
    // exceeded answers and the echoes it forwards keep theirs.
    struct OwnEchoes {
        double extraDelayMs = 0;
        Loss loss;                    // numbered with every request that reaches the node
    } ownEchoes;
    Loss slow;                        // requests (numbered as for loss) answered after slowDelayMs
    double slowDelayMs = 0;           //   instead of delayMs: a spike
    // A destination's UDP and TCP ports (also a router's, for probes to its own address); a port
    // not named is PortState::Auto.
    std::map<uint16_t, PortState> udpPorts;
    std::map<uint16_t, PortState> tcpPorts;
    RateLimit icmpLimit;              // of the ICMP errors this node sends
};

// Shapes of the decoy answers a destination can send at once, ahead of its real answer, to prove
// that a prober never takes someone else's echo reply or ICMP error for its own.
enum class Decoy {
    None,
    WrongPayload,   // same id and sequence, one data byte changed (needs data)
    WrongSequence,  // same id and data, sequence + 1
    // An echo reply with our id, sequence and data, but from another lab address: the
    // destination's address with the lowest bit of its last byte flipped (.70 -> .71).
    OtherSource,
    // ICMP errors (Route::decoyError, from the destination) quoting another program's packet
    // to the same destination; the quote holds the whole datagram, data included.
    ErrorOtherIdentifier,  // our echo request with identifier + 1
    ErrorOtherSequence,    // our echo request with sequence + 1
    ErrorOtherData,        // our echo request with its first data byte changed (needs data)
    // A UDP datagram whose first eight bytes read like our echo header: source port 2048
    // (type 8, code 0), then our identifier and sequence where UDP keeps length and checksum,
    // then our data. Only the quoted protocol tells it apart.
    ErrorQuotingUdp,
};

struct Route {
    Node destination;                 // answer: normally Answer::echoReply()
    std::vector<Node> hops;           // routers in order; hop 1 first
    Decoy decoy = Decoy::None;        // sent by the destination for every request that arrives
    Answer decoyError = Answer::timeExceeded();  // the ICMP type and code of the Error* decoys
};

// A hosts-file line without a route (aliases of loopback, names of local servers, ...).
struct HostsEntry {
    std::string address;
    std::vector<std::string> names;
};

struct Scenario {
    std::vector<Route> routes;
    std::vector<HostsEntry> hosts;
};

// The scenario's IPv6 twin: every address made sixOf() (hosts entries outside the documentation
// ranges, such as loopback aliases, stay as they are).
Scenario sixOf(const Scenario& scenario);
// Both: a dual-stack lab where each name has its IPv4 and its IPv6 address.
Scenario dualStack(const Scenario& scenario);

// Node builders. A name given as "" means no name.
Node router(std::string address, std::string name = {}, double delayMs = 0, Loss loss = {});
Node silentRouter(std::string address, std::string name = {});
Node host(std::string address, std::string name = {}, double delayMs = 0, Loss loss = {});
Node silentHost(std::string address, std::string name = {});

class RouteEmulator;

// The lab of this process: its emulator and its hosts file. The counters may be read from any
// thread; set the scenario and run the self-check from one thread, while nothing probes.
class Lab final {
public:
    explicit Lab(int tunFd);
    ~Lab();
    Lab(const Lab&) = delete;
    Lab& operator=(const Lab&) = delete;

    // Replaces the routes and the hosts file, and zeroes every counter.
    void setScenario(const Scenario& scenario);
    // Zeroes the counters (and so restarts every loss pattern at request 1).
    void resetCounters();
    // Requests (echo, UDP, TCP SYN) that reached the node at this address (TTL ran out there,
    // or arrived).
    uint32_t requestsAt(std::string_view nodeAddress) const;
    // Requests sent toward this destination address, whichever node they reached.
    uint32_t requestsTo(std::string_view destination) const;
    // All requests the emulator has seen since the last reset.
    uint32_t totalRequests() const;
    // ICMP errors the node at this address withheld for its rate limit.
    uint32_t limitedAt(std::string_view nodeAddress) const;

    // Checks the lab end to end: loopback and every destination that answers echoes reply to a
    // raw-socket echo, and every scenario name resolves to its address. Returns "" when all is
    // well, else what is wrong. Zeroes the counters afterwards.
    std::string selfCheck();

private:
    std::unique_ptr<RouteEmulator> m_emulator;
    Scenario m_scenario;  // the one in force, for the self-check
};

// One echo of the lab's own over a raw socket (root only), independent of the probes under test:
// what came back within timeoutMs. type -1: nothing (code -1 too, from empty).
struct EchoAnswer {
    int type = -1;     // ICMP type: 0 echo reply, 3 unreachable, 11 time exceeded, ...
    int code = -1;
    std::string from;  // address of the node that answered
};
// The destination's family picks ICMP or ICMPv6; the types are then ICMPv6's.
EchoAnswer sendEcho(std::string_view destination, int ttl = 64, int timeoutMs = 1000);

// Moves the calling process into a network and mount namespace of its own and builds the lab
// there. Call it before any thread exists (a namespace applies to the calling thread only, and a
// mount namespace cannot be entered by a threaded process). Returns "" on success, else the
// reason (not root, unshare refused, ...). Calling it again returns the first outcome.
std::string enter();

// Whether enter() succeeded, and why not.
bool available();
const std::string& unavailableReason();
// Whether the lab also routes 2001:db8::/32 into the emulator (a kernel without IPv6 has only
// the IPv4 part), and why not.
bool ipv6Available();
const std::string& ipv6UnavailableReason();

// The lab; only when available().
Lab& lab();

}  // namespace tarvelin::netlab
