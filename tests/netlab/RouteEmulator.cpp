// The route emulator: echo requests in from the TUN device, answers (echo replies, time
// exceeded, unreachables) out again after each node's delay and loss pattern.
#include "netlab/RouteEmulator.h"

#include <arpa/inet.h>
#include <cerrno>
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

uint32_t parseAddress(const std::string& text)
{
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1)
        return 0;
    return a.s_addr;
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
        c.address = parseAddress(node.address);
        c.delay = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(node.delayMs));
        c.loss = node.loss;
        c.slow = node.slow;
        c.slowDelay = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(node.slowDelayMs));
        c.answer = node.answer;
        c.answersPing = node.answersPing;
        c.ownEchoes = node.ownEchoes;
        return c;
    };
    std::vector<CompiledRoute> routes;
    std::map<uint32_t, size_t> byDestination;
    std::map<uint32_t, std::pair<size_t, size_t>> byHop;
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
    m_total = 0;
}

void RouteEmulator::resetCounters()
{
    std::lock_guard lock(m_mutex);
    m_seenAt.clear();
    m_seenTo.clear();
    m_total = 0;
}

uint32_t RouteEmulator::requestsAt(uint32_t address) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_seenAt.find(address);
    return it == m_seenAt.end() ? 0 : it->second;
}

uint32_t RouteEmulator::requestsTo(uint32_t address) const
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
    if (size < kIpHeader || (data[0] >> 4) != 4)
        return;
    const size_t ihl = size_t(data[0] & 0x0f) * 4;
    const size_t total = get16(data + 2);
    if (ihl < kIpHeader || total < ihl + kIcmpHeader || total > size)
        return;
    if (data[9] != kProtoIcmp || (get16(data + 6) & 0x3fff) != 0)  // ICMP, not a fragment
        return;
    const uint8_t* icmp = data + ihl;
    if (icmp[0] != kEchoRequest)
        return;
    const uint8_t ttl = data[8];
    uint32_t source, destination;
    std::memcpy(&source, data + 12, 4);
    std::memcpy(&destination, data + 16, 4);

    // Which node the request reaches, and what that node answers.
    CompiledNode node;
    bool reachesTarget = false;
    bool toRouter = false;  // sent to a router's own address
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
            // An echo to a router's own address: the routers before it, then the router itself.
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
                const Answer& a = (*path)[k].answer;
                if (a.kind == Answer::Kind::IcmpError && a.type == 3) {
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
        if (!reachesTarget)
            decoy = Decoy::None;
        if (node.loss.drops(n))
            node.answer = Answer::silent();
        if (node.slow.drops(n))
            node.delay = node.slowDelay;
        if (toRouter && reachesTarget) {  // the router's own echo: its low-priority answer
            if (node.ownEchoes.loss.drops(n))
                node.answer = Answer::silent();
            node.delay += std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double, std::milli>(node.ownEchoes.extraDelayMs));
        }
    }

    // An ICMP packet from `from` to the prober: its IP header filled in, the ICMP part zeroed.
    auto icmpPacket = [&](uint32_t from, size_t icmpSize) {
        std::vector<uint8_t> packet(kIpHeader + icmpSize);
        uint8_t* ip = packet.data();
        ip[0] = 0x45;
        put16(ip + 2, uint16_t(packet.size()));
        put16(ip + 4, m_ipId++);
        ip[8] = 64;
        ip[9] = kProtoIcmp;
        std::memcpy(ip + 12, &from, 4);
        std::memcpy(ip + 16, &source, 4);
        put16(ip + 10, checksum(ip, kIpHeader));
        return packet;
    };

    auto echoReply = [&](uint16_t sequenceDelta, bool spoilPayload, uint32_t from) {
        std::vector<uint8_t> reply = icmpPacket(from, total - ihl);
        uint8_t* out = reply.data() + kIpHeader;
        std::memcpy(out, icmp, total - ihl);
        out[0] = kEchoReply;
        out[1] = 0;
        put16(out + 6, uint16_t(get16(out + 6) + sequenceDelta));
        if (spoilPayload && total - ihl > kIcmpHeader)
            out[kIcmpHeader] ^= 0xff;
        put16(out + 2, 0);
        put16(out + 2, checksum(out, total - ihl));
        return reply;
    };

    // An ICMP error from `from` to the prober, quoting `quote` (an IP datagram, or its start).
    auto icmpError = [&](uint32_t from, const Answer& answer, const uint8_t* quote, size_t quoted) {
        std::vector<uint8_t> error = icmpPacket(from, kIcmpHeader + quoted);
        uint8_t* out = error.data() + kIpHeader;
        out[0] = answer.type;
        out[1] = answer.code;
        if (answer.type == 3 && answer.code == 4)
            put16(out + 6, 576);  // next-hop MTU of a "fragmentation needed"
        std::memcpy(out + kIcmpHeader, quote, quoted);
        put16(out + 2, checksum(out, kIcmpHeader + quoted));
        return error;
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
            other[9] = 17;
            put16(body, 2048);   // reads as type 8, code 0
            put16(body + 2, 33434);
            break;               // length and checksum fields keep our identifier and sequence
        default:
            break;
        }
        if (shape != Decoy::ErrorQuotingUdp) {
            put16(body + 2, 0);
            put16(body + 2, checksum(body, bodySize));
        }
        put16(other.data() + 10, 0);
        put16(other.data() + 10, checksum(other.data(), ihl));
        return other;
    };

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
        schedule(now, echoReply(0, false, destination ^ htonl(1)));
        break;
    case Decoy::ErrorOtherIdentifier:
    case Decoy::ErrorOtherSequence:
    case Decoy::ErrorOtherData:
    case Decoy::ErrorQuotingUdp: {
        const auto other = othersDatagram(decoy);
        schedule(now, icmpError(destination, decoyError, other.data(), other.size()));
        break;
    }
    }

    switch (node.answer.kind) {
    case Answer::Kind::Silent:
        return;
    case Answer::Kind::EchoReply:
        schedule(now + node.delay, echoReply(0, false, destination));
        return;
    case Answer::Kind::IcmpError:
        // As real routers do: the original IP header and the first 8 bytes of its payload.
        schedule(now + node.delay, icmpError(node.address, node.answer, data, ihl + kIcmpHeader));
        return;
    }
}

}  // namespace tarvelin::netlab
