// The route emulator: echo requests, UDP datagrams and TCP SYNs in from the TUN device, answers
// (echo replies, time exceeded, unreachables, UDP replies, SYN-ACKs and resets) out again after
// each node's delay, loss pattern and ICMP rate limit.
#include "netlab/RouteEmulator.h"

#include <arpa/inet.h>
#include <cerrno>
#include <algorithm>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tarvelin::netlab {

namespace {

constexpr size_t kIpHeader = 20;
constexpr size_t kIcmpHeader = 8;
constexpr uint8_t kProtoIcmp = 1;
constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kEchoReply = 0;

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

uint16_t checksum(const uint8_t* data, size_t size)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += get16(data + i);
    if (size % 2)
        sum += uint32_t(data[size - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return uint16_t(~sum);
}

// The ICMPv6 counterpart of an IPv4 node's answer.
Answer asIcmp6(const Answer& a)
{
    if (a.kind != Answer::Kind::IcmpError || a.icmp6)
        return a;
    switch (a.type) {
    case 11: return Answer::icmp6Error(3, a.code);  // time exceeded: hop limit / reassembly
    case 12: return Answer::icmp6Error(4, 0);       // parameter problem
    case 3:
        switch (a.code) {
        case 0: return Answer::icmp6Error(1, 0);    // no route to destination
        case 1: return Answer::icmp6Error(1, 3);    // address unreachable
        case 2: return Answer::icmp6Error(4, 1);    // unrecognised next header
        case 3: return Answer::icmp6Error(1, 4);    // port unreachable
        case 4: return Answer::icmp6Error(2, 0);    // packet too big
        case 5: return Answer::icmp6Error(1, 7);    // error in a source routing header
        default: return Answer::icmp6Error(1, 1);   // administratively prohibited
        }
    default:
        return Answer::icmp6Error(1, 1);
    }
}

// A router whose answer is an unreachable forwards nothing (packet too big counts as one too).
bool forwardsNothing(const Answer& a)
{
    if (a.kind != Answer::Kind::IcmpError)
        return false;
    return a.icmp6 ? a.type == 1 || a.type == 2 : a.type == 3;
}

constexpr size_t kIp6Header = 40;
constexpr uint8_t kProtoIcmp6 = 58;
constexpr uint8_t kProtoTcp = 6;
constexpr uint8_t kProtoUdp = 17;
constexpr size_t kUdpHeader = 8;
constexpr size_t kTcpHeader = 20;
constexpr uint8_t kTcpSyn = 0x02;

// What a request is.
enum class Probe { Echo, Udp, TcpSyn };
constexpr uint8_t kEcho6Request = 128;
constexpr uint8_t kEcho6Reply = 129;
constexpr size_t kIpv6MinMtu = 1280;

Address keyOfV4(const uint8_t* p)
{
    Address a{};
    a[10] = a[11] = 0xff;
    std::memcpy(a.data() + 12, p, 4);
    return a;
}

// The checksum of a transport part over its pseudo-header: addresses (4 or 16 bytes each), the
// protocol and the length, as UDP and TCP of both families and ICMPv6 have it. The two layouts
// (IPv4's and IPv6's) sum to the same, so one serves both.
uint16_t pseudoChecksum(const uint8_t* source, const uint8_t* destination, size_t addressSize,
                        uint8_t protocol, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> all(2 * addressSize + 8 + size);
    std::memcpy(all.data(), source, addressSize);
    std::memcpy(all.data() + addressSize, destination, addressSize);
    uint8_t* tail = all.data() + 2 * addressSize;
    tail[0] = uint8_t(size >> 24);
    tail[1] = uint8_t(size >> 16);
    tail[2] = uint8_t(size >> 8);
    tail[3] = uint8_t(size);
    tail[7] = protocol;
    std::memcpy(tail + 8, data, size);
    return checksum(all.data(), all.size());
}

}  // namespace

bool Loss::drops(uint32_t n) const
{
    if (everyNth != 0 && n % everyNth == 0)
        return true;
    for (uint32_t r : requests)
        if (r == n)
            return true;
    return false;
}

RouteEmulator::RouteEmulator(int tunFd) : m_fd(tunFd)
{
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread([this] { run(); });
}

RouteEmulator::~RouteEmulator()
{
    m_stop.store(true);
    uint64_t one = 1;
    if (write(m_wake, &one, sizeof one) < 0) {
        // The thread still notices m_stop at its next wake-up.
    }
    if (m_thread.joinable())
        m_thread.join();
    close(m_wake);
    close(m_fd);
}

void RouteEmulator::setScenario(const Scenario& scenario)
{
    auto compile = [](const Node& node) {
        CompiledNode c;
        c.address = addressKey(node.address);
        c.delay = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(node.delayMs));
        c.loss = node.loss;
        c.slow = node.slow;
        c.slowDelay = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(node.slowDelayMs));
        c.answer = node.answer;
        c.answersPing = node.answersPing;
        c.ownEchoes = node.ownEchoes;
        c.udpPorts = node.udpPorts;
        c.tcpPorts = node.tcpPorts;
        c.icmpLimit = node.icmpLimit;
        return c;
    };
    std::vector<CompiledRoute> routes;
    std::map<Address, size_t> byDestination;
    std::map<Address, std::pair<size_t, size_t>> byHop;
    for (const Route& route : scenario.routes) {
        CompiledRoute c;
        c.destination = compile(route.destination);
        for (const Node& hop : route.hops)
            c.hops.push_back(compile(hop));
        c.decoy = route.decoy;
        c.decoyError = route.decoyError;
        byDestination.emplace(c.destination.address, routes.size());
        for (size_t k = 0; k < c.hops.size(); ++k)
            byHop.emplace(c.hops[k].address, std::pair{routes.size(), k});
        routes.push_back(std::move(c));
    }
    std::lock_guard lock(m_mutex);
    m_routes = std::move(routes);
    m_routeByDestination = std::move(byDestination);
    m_routeByHop = std::move(byHop);
    m_seenAt.clear();
    m_seenTo.clear();
    m_buckets.clear();
    m_limited.clear();
    m_total = 0;
}

void RouteEmulator::resetCounters()
{
    std::lock_guard lock(m_mutex);
    m_seenAt.clear();
    m_seenTo.clear();
    m_buckets.clear();
    m_limited.clear();
    m_total = 0;
}

uint32_t RouteEmulator::limitedAt(const Address& address) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_limited.find(address);
    return it == m_limited.end() ? 0 : it->second;
}

bool RouteEmulator::takeToken(const CompiledNode& node, Clock::time_point now)
{
    if (node.icmpLimit.burst == 0)
        return true;
    std::lock_guard lock(m_mutex);
    auto [it, fresh] = m_buckets.try_emplace(node.address);
    Bucket& b = it->second;
    const double burst = double(node.icmpLimit.burst);
    if (fresh) {
        b.tokens = burst;
    } else {
        const double seconds = std::chrono::duration<double>(now - b.filled).count();
        b.tokens = std::min(burst, b.tokens + seconds * node.icmpLimit.perSecond);
    }
    b.filled = now;
    if (b.tokens < 1) {
        ++m_limited[node.address];
        return false;
    }
    b.tokens -= 1;
    return true;
}

uint32_t RouteEmulator::requestsAt(const Address& address) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_seenAt.find(address);
    return it == m_seenAt.end() ? 0 : it->second;
}

uint32_t RouteEmulator::requestsTo(const Address& address) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_seenTo.find(address);
    return it == m_seenTo.end() ? 0 : it->second;
}

uint32_t RouteEmulator::totalRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_total;
}

void RouteEmulator::run()
{
    std::vector<uint8_t> buffer(65536);
    while (!m_stop.load()) {
        timespec wait{};
        timespec* waitPtr = nullptr;  // none pending: wait for a packet or the stop
        if (!m_pending.empty()) {
            auto left = m_pending.top().due - Clock::now();
            if (left < Clock::duration::zero())
                left = Clock::duration::zero();
            auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            wait.tv_sec = time_t(ns / 1000000000);
            wait.tv_nsec = long(ns % 1000000000);
            waitPtr = &wait;
        }
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        int ready = ppoll(fds, 2, waitPtr, nullptr);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            // Drain the device: the fd is non-blocking, so this ends at EAGAIN.
            for (;;) {
                ssize_t n = read(m_fd, buffer.data(), buffer.size());
                if (n <= 0)
                    break;
                handlePacket(buffer.data(), size_t(n), Clock::now());
            }
        }
        auto now = Clock::now();
        while (!m_pending.empty() && m_pending.top().due <= now) {
            const auto& packet = m_pending.top().packet;
            if (write(m_fd, packet.data(), packet.size()) < 0) {
                // A full device queue loses the answer, as a congested link would.
            }
            m_pending.pop();
        }
    }
}

void RouteEmulator::schedule(Clock::time_point due, std::vector<uint8_t> packet)
{
    m_pending.push(Pending{due, m_order++, std::move(packet)});
}

void RouteEmulator::handlePacket(const uint8_t* data, size_t size, Clock::time_point now)
{
    // The request, whichever family: where it came from and goes, its TTL or hop limit, the
    // header's length, its protocol and the transport part after it.
    if (size < 1)
        return;
    const bool v6 = (data[0] >> 4) == 6;
    size_t ihl = 0;
    size_t total = 0;
    uint8_t ttl = 0;
    uint8_t protocol = 0;
    Address source{}, destination{};
    if (v6) {
        if (size < kIp6Header)
            return;
        ihl = kIp6Header;
        total = kIp6Header + get16(data + 4);
        protocol = data[6];
        ttl = data[7];
        std::memcpy(source.data(), data + 8, 16);
        std::memcpy(destination.data(), data + 24, 16);
    } else {
        if (size < kIpHeader || (data[0] >> 4) != 4)
            return;
        ihl = size_t(data[0] & 0x0f) * 4;
        total = get16(data + 2);
        if (ihl < kIpHeader || (get16(data + 6) & 0x3fff) != 0)  // not a fragment
            return;
        protocol = data[9];
        ttl = data[8];
        source = keyOfV4(data + 12);
        destination = keyOfV4(data + 16);
    }
    if (total > size || total < ihl + kIcmpHeader)
        return;
    const uint8_t* transport = data + ihl;
    const size_t transportSize = total - ihl;
    // Only probes: a bare echo request, a UDP datagram, a TCP SYN. The kernel's own chatter
    // (router and neighbour solicitations, multicast listener reports behind a hop-by-hop
    // header) and the rest of a TCP connection are not ours to answer.
    Probe kind;
    if (protocol == (v6 ? kProtoIcmp6 : kProtoIcmp) && transport[0] == (v6 ? kEcho6Request : kEchoRequest))
        kind = Probe::Echo;
    else if (protocol == kProtoUdp && transportSize >= kUdpHeader)
        kind = Probe::Udp;
    else if (protocol == kProtoTcp && transportSize >= kTcpHeader && (transport[13] & 0x12) == kTcpSyn)
        kind = Probe::TcpSyn;
    else
        return;
    const uint16_t destinationPort = kind == Probe::Echo ? 0 : get16(transport + 2);

    // Which node the request reaches, and what that node answers.
    CompiledNode node;
    bool reachesTarget = false;
    bool toRouter = false;  // sent to a router's own address
    bool lost = false;
    Decoy decoy = Decoy::None;
    Answer decoyError;
    {
        std::lock_guard lock(m_mutex);
        ++m_total;
        ++m_seenTo[destination];
        const std::vector<CompiledNode>* path = nullptr;
        CompiledNode target;
        if (auto r = m_routeByDestination.find(destination); r != m_routeByDestination.end()) {
            path = &m_routes[r->second].hops;
            target = m_routes[r->second].destination;
            decoy = m_routes[r->second].decoy;
            decoyError = m_routes[r->second].decoyError;
        } else if (auto h = m_routeByHop.find(destination); h != m_routeByHop.end()) {
            // A request to a router's own address: the routers before it, then the router itself.
            const auto& hops = m_routes[h->second.first].hops;
            static const std::vector<CompiledNode> noHops;
            path = &noHops;
            target = hops[h->second.second];
            target.answer = target.answersPing ? Answer::echoReply() : Answer::silent();
            toRouter = true;
            if (ttl >= 1 && ttl <= h->second.second) {
                node = hops[size_t(ttl) - 1];
                path = nullptr;
            }
        } else {
            return;  // no route: counted and dropped
        }
        if (path != nullptr) {
            // A router that answers "unreachable" forwards nothing: the route ends there for
            // every request that gets that far.
            size_t reach = path->size();
            bool endsEarly = false;
            for (size_t k = 0; k < path->size() && !endsEarly; ++k) {
                if (forwardsNothing((*path)[k].answer)) {
                    reach = k + 1;
                    endsEarly = true;
                }
            }
            if (ttl >= 1 && ttl <= reach) {
                node = (*path)[size_t(ttl) - 1];
            } else if (endsEarly) {
                node = (*path)[reach - 1];
            } else {
                node = target;
                reachesTarget = true;
            }
        }
        const uint32_t n = ++m_seenAt[node.address];
        if (!reachesTarget || kind != Probe::Echo)
            decoy = Decoy::None;
        lost = node.loss.drops(n);
        if (node.slow.drops(n))
            node.delay = node.slowDelay;
        if (toRouter && reachesTarget) {  // the router's own echo: its low-priority answer
            if (node.ownEchoes.loss.drops(n))
                lost = true;
            node.delay += std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double, std::milli>(node.ownEchoes.extraDelayMs));
        }
    }
    if (lost)
        node.answer = Answer::silent();

    // What the node does with it: the destination of a UDP datagram or TCP SYN answers by the
    // port; anything else gets the node's answer (which quotes the request whatever it is).
    PortState port = PortState::Auto;
    if (reachesTarget && kind != Probe::Echo) {
        const auto& ports = kind == Probe::Udp ? node.udpPorts : node.tcpPorts;
        if (auto it = ports.find(destinationPort); it != ports.end())
            port = it->second;
        if (port == PortState::Auto) {
            switch (node.answer.kind) {
            case Answer::Kind::EchoReply: port = PortState::Closed; break;
            case Answer::Kind::Silent: port = PortState::Filtered; break;
            case Answer::Kind::IcmpError: break;  // the node's error, as for an echo
            }
        }
        if (lost)
            port = PortState::Filtered;
        if (port == PortState::Closed && kind == Probe::Udp)
            node.answer = Answer::portUnreachable();
    }
    if (v6) {
        node.answer = asIcmp6(node.answer);
        decoyError = asIcmp6(decoyError);
    }

    // The checksum of a finished packet's transport part: ICMPv6, UDP and TCP cover the
    // pseudo-header too.
    auto seal = [&](std::vector<uint8_t>& packet) {
        const size_t header = v6 ? kIp6Header : kIpHeader;
        uint8_t* out = packet.data() + header;
        const uint8_t proto = v6 ? packet[6] : packet[9];
        const size_t at = proto == kProtoTcp ? 16 : proto == kProtoUdp ? 6 : 2;
        put16(out + at, 0);
        uint16_t sum = 0;
        if (proto == kProtoIcmp)
            sum = checksum(out, packet.size() - header);
        else if (v6)
            sum = pseudoChecksum(packet.data() + 8, packet.data() + 24, 16, proto, out, packet.size() - header);
        else
            sum = pseudoChecksum(packet.data() + 12, packet.data() + 16, 4, proto, out, packet.size() - header);
        if (proto == kProtoUdp && sum == 0)
            sum = 0xffff;  // 0 would mean "no checksum"
        put16(out + at, sum);
    };

    // A packet from `from` to the prober: its IP header filled in, the transport part zeroed.
    auto ipPacket = [&](const Address& from, uint8_t proto, size_t payloadSize) {
        if (v6) {
            std::vector<uint8_t> packet(kIp6Header + payloadSize);
            uint8_t* ip = packet.data();
            ip[0] = 0x60;
            put16(ip + 4, uint16_t(payloadSize));
            ip[6] = proto;
            ip[7] = 64;
            std::memcpy(ip + 8, from.data(), 16);
            std::memcpy(ip + 24, source.data(), 16);
            return packet;
        }
        std::vector<uint8_t> packet(kIpHeader + payloadSize);
        uint8_t* ip = packet.data();
        ip[0] = 0x45;
        put16(ip + 2, uint16_t(packet.size()));
        put16(ip + 4, m_ipId++);
        ip[8] = 64;
        ip[9] = proto;
        std::memcpy(ip + 12, from.data() + 12, 4);
        std::memcpy(ip + 16, source.data() + 12, 4);
        put16(ip + 10, checksum(ip, kIpHeader));
        return packet;
    };
    auto icmpPacket = [&](const Address& from, size_t icmpSize) {
        return ipPacket(from, v6 ? kProtoIcmp6 : kProtoIcmp, icmpSize);
    };

    auto echoReply = [&](uint16_t sequenceDelta, bool spoilPayload, const Address& from) {
        std::vector<uint8_t> reply = icmpPacket(from, total - ihl);
        uint8_t* out = reply.data() + (v6 ? kIp6Header : kIpHeader);
        std::memcpy(out, transport, total - ihl);
        out[0] = v6 ? kEcho6Reply : kEchoReply;
        out[1] = 0;
        put16(out + 6, uint16_t(get16(out + 6) + sequenceDelta));
        if (spoilPayload && total - ihl > kIcmpHeader)
            out[kIcmpHeader] ^= 0xff;
        seal(reply);
        return reply;
    };

    // An ICMP error from `from` to the prober, quoting `quote` (an IP datagram, or its start).
    auto icmpError = [&](const Address& from, const Answer& answer, const uint8_t* quote, size_t quoted) {
        std::vector<uint8_t> error = icmpPacket(from, kIcmpHeader + quoted);
        uint8_t* out = error.data() + (v6 ? kIp6Header : kIpHeader);
        out[0] = answer.type;
        out[1] = answer.code;
        if (!v6 && answer.type == 3 && answer.code == 4)
            put16(out + 6, 576);  // next-hop MTU of a "fragmentation needed"
        if (v6 && answer.type == 2)
            put16(out + 6, uint16_t(kIpv6MinMtu));  // the MTU of a "packet too big" (32 bits)
        std::memcpy(out + kIcmpHeader, quote, quoted);
        seal(error);
        return error;
    };

    // The destination's own UDP datagram back to the probe's port, carrying the probe's data.
    auto udpReply = [&] {
        std::vector<uint8_t> reply = ipPacket(destination, kProtoUdp, transportSize);
        uint8_t* out = reply.data() + (v6 ? kIp6Header : kIpHeader);
        std::memcpy(out, transport, transportSize);
        put16(out, get16(transport + 2));
        put16(out + 2, get16(transport));
        put16(out + 4, uint16_t(transportSize));
        seal(reply);
        return reply;
    };

    // The destination's TCP answer to a SYN: SYN-ACK (open) or RST-ACK (closed), acknowledging
    // the SYN's sequence number.
    auto tcpAnswer = [&](bool open) {
        std::vector<uint8_t> reply = ipPacket(destination, kProtoTcp, kTcpHeader);
        uint8_t* out = reply.data() + (v6 ? kIp6Header : kIpHeader);
        put16(out, get16(transport + 2));
        put16(out + 2, get16(transport));
        const uint32_t theirs = uint32_t(get16(transport + 4)) << 16 | get16(transport + 6);
        const uint32_t ours = open ? 0x5eed0000u + m_ipId : 0;
        put16(out + 4, uint16_t(ours >> 16));
        put16(out + 6, uint16_t(ours));
        put16(out + 8, uint16_t((theirs + 1) >> 16));
        put16(out + 10, uint16_t(theirs + 1));
        out[12] = uint8_t((kTcpHeader / 4) << 4);
        out[13] = open ? 0x12 : 0x14;  // SYN, ACK / RST, ACK
        put16(out + 14, open ? 65535 : 0);
        seal(reply);
        return reply;
    };

    // Another program's datagram to the same destination, made from our request: the whole of
    // it, changed as the decoy says, with sound checksums so that only the change tells it apart.
    auto othersDatagram = [&](Decoy shape) {
        std::vector<uint8_t> other(data, data + total);
        uint8_t* body = other.data() + ihl;
        const size_t bodySize = total - ihl;
        switch (shape) {
        case Decoy::ErrorOtherIdentifier:
            put16(body + 4, uint16_t(get16(body + 4) + 1));
            break;
        case Decoy::ErrorOtherSequence:
            put16(body + 6, uint16_t(get16(body + 6) + 1));
            break;
        case Decoy::ErrorOtherData:
            if (bodySize > kIcmpHeader)
                body[kIcmpHeader] ^= 0xff;
            break;
        case Decoy::ErrorQuotingUdp:
            other[v6 ? 6 : 9] = kProtoUdp;
            put16(body, v6 ? 32768 : 2048);  // reads as type 128 (8), code 0
            put16(body + 2, 33434);
            break;               // length and checksum fields keep our identifier and sequence
        default:
            break;
        }
        if (shape != Decoy::ErrorQuotingUdp) {
            put16(body + 2, 0);
            put16(body + 2, v6 ? pseudoChecksum(other.data() + 8, other.data() + 24, 16, kProtoIcmp6, body, bodySize)
                               : checksum(body, bodySize));
        }
        if (!v6) {
            put16(other.data() + 10, 0);
            put16(other.data() + 10, checksum(other.data(), ihl));
        }
        return other;
    };

    // IPv4 routers quote the original IP header and the first 8 bytes of its payload; IPv6 ones
    // as much of the packet as keeps the error within the minimum MTU.
    const size_t errorQuote = v6 ? std::min(total, kIpv6MinMtu - kIp6Header - kIcmpHeader) : ihl + kIcmpHeader;

    // The destination with the lowest bit of its last byte flipped (.70 -> .71).
    Address otherSource = destination;
    otherSource[15] ^= 1;

    switch (decoy) {
    case Decoy::None:
        break;
    case Decoy::WrongPayload:
        schedule(now, echoReply(0, true, destination));
        break;
    case Decoy::WrongSequence:
        schedule(now, echoReply(1, false, destination));
        break;
    case Decoy::OtherSource:
        schedule(now, echoReply(0, false, otherSource));
        break;
    case Decoy::ErrorOtherIdentifier:
    case Decoy::ErrorOtherSequence:
    case Decoy::ErrorOtherData:
    case Decoy::ErrorQuotingUdp: {
        const auto other = othersDatagram(decoy);
        schedule(now, icmpError(destination, decoyError, other.data(),
                                v6 ? std::min(other.size(), errorQuote) : other.size()));
        break;
    }
    }

    if (reachesTarget && kind != Probe::Echo && port != PortState::Auto) {
        switch (port) {
        case PortState::Open:
            schedule(now + node.delay, kind == Probe::Udp ? udpReply() : tcpAnswer(true));
            return;
        case PortState::Closed:
            if (kind == Probe::TcpSyn) {
                schedule(now + node.delay, tcpAnswer(false));
                return;
            }
            break;  // UDP: the port unreachable set above
        case PortState::Filtered:
            return;
        case PortState::Auto:
            break;
        }
    }

    switch (node.answer.kind) {
    case Answer::Kind::Silent:
        return;
    case Answer::Kind::EchoReply:
        if (kind == Probe::Echo)
            schedule(now + node.delay, echoReply(0, false, destination));
        return;
    case Answer::Kind::IcmpError:
        if (takeToken(node, now))
            schedule(now + node.delay, icmpError(node.address, node.answer, data, errorQuote));
        return;
    }
}

}  // namespace tarvelin::netlab
