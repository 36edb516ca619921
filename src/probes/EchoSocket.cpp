// The echo facility over Linux ICMP sockets: opening (datagram first, raw as the fallback),
// sending one echo, and telling our answer apart from everything else that arrives.
#include "probes/EchoSocket.h"

#include "probes/IcmpPacket.h"
#include "shared/CancelSignal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <string_view>
#include <utility>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvelin {

namespace {

}  // namespace

EchoBackend echoBackendFromEnvironment()
{
    const char* value = std::getenv("TARVELIN_ECHO_BACKEND");
    if (value == nullptr)
        return EchoBackend::Automatic;
    const std::string_view v(value);
    if (v == "raw")
        return EchoBackend::Raw;
    if (v == "datagram")
        return EchoBackend::Datagram;
    return EchoBackend::Automatic;
}

namespace {

// Per-thread random numbers for identifiers, sequence starts and payload tokens, so that two
// probes (threads, processes) never share them by accident.
std::mt19937_64& randomEngine()
{
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return engine;
}

// A send or set-up failure of the socket as a StatusCode.
uint32_t statusOfErrno(int error)
{
    switch (error) {
    case EMSGSIZE:      // larger than one datagram can carry
    case EINVAL:        // a TTL or type of service the kernel refuses (TTL 0)
        return kStatusBadRequest;
    case ENETUNREACH:
        return kStatusNetUnreachable;
    case EHOSTUNREACH:
        return kStatusHostUnreachable;
    case EACCES:        // a broadcast address
        return kStatusBadDestination;
    default:
        return uint32_t(error);
    }
}

int64_t micros(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

int64_t realtimeMicros(const timespec& t) { return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000; }

uint32_t clampMicros(int64_t value)
{
    if (value < 0)
        return 0;
    return value > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(value);
}

// What one recvmsg() brought.
struct Received {
    size_t size = 0;
    bool truncated = false;
    IpAddress from;                        // msg_name
    std::optional<timespec> stamp;         // kernel receive time (CLOCK_REALTIME)
    std::optional<sock_extended_err> error;  // error queue only
    IpAddress offender;                    // the node that sent the ICMP error
};

// An address of either family as a socket address hands it over.
IpAddress addressOf(const void* socketAddress, size_t size)
{
    sockaddr_storage a{};
    std::memcpy(&a, socketAddress, std::min(size, sizeof a));
    if (a.ss_family == AF_INET && size >= sizeof(sockaddr_in))
        return IpAddress::fromV4(reinterpret_cast<const sockaddr_in*>(&a)->sin_addr.s_addr);
    if (a.ss_family == AF_INET6 && size >= sizeof(sockaddr_in6)) {
        std::array<uint8_t, 16> bytes{};
        std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in6*>(&a)->sin6_addr, 16);
        return IpAddress::fromV6(bytes);
    }
    return {};
}

// Addresses no echo may go to: this machine under the unspecified address, IPv4's broadcast
// address, and IPv6 multicast (which would draw answers from many nodes).
bool isNobody(const IpAddress& a)
{
    if (a.isUnspecified())
        return true;
    if (a.isV4())
        return a.v4() == UINT32_MAX;
    return a.bytes()[0] == 0xff;
}

}  // namespace

EchoSocket::EchoSocket(int fd, bool raw, bool v6) : m_fd(fd), m_raw(raw), m_v6(v6)
{
    auto& engine = randomEngine();
    m_identifier = uint16_t(engine());
    m_sequence = uint16_t(engine());
}

EchoSocket::EchoSocket(EchoSocket&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_raw(other.m_raw),
      m_v6(other.m_v6),
      m_identifier(other.m_identifier),
      m_sequence(other.m_sequence),
      m_ttl(other.m_ttl),
      m_typeOfService(other.m_typeOfService),
      m_receive(std::move(other.m_receive))
{
}

EchoSocket& EchoSocket::operator=(EchoSocket&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_raw = other.m_raw;
        m_v6 = other.m_v6;
        m_identifier = other.m_identifier;
        m_sequence = other.m_sequence;
        m_ttl = other.m_ttl;
        m_typeOfService = other.m_typeOfService;
        m_receive = std::move(other.m_receive);
    }
    return *this;
}

EchoSocket::~EchoSocket()
{
    if (m_fd >= 0)
        close(m_fd);
}

std::optional<EchoSocket> EchoSocket::open(EchoBackend backend, IpAddress::Family family)
{
    const int on = 1;
    const bool v6 = family == IpAddress::Family::V6;
    const int domain = v6 ? AF_INET6 : AF_INET;
    const int protocol = v6 ? IPPROTO_ICMPV6 : IPPROTO_ICMP;
    if (backend != EchoBackend::Raw) {
        // The ICMPv6 datagram socket is allowed by the same net.ipv4.ping_group_range.
        const int fd = socket(domain, SOCK_DGRAM | SOCK_CLOEXEC, protocol);
        if (fd >= 0) {
            // ICMP errors (time exceeded, unreachable) reach a datagram socket only through its
            // error queue; kernel receive stamps give the truest round-trip time.
            if (v6)
                setsockopt(fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
            else
                setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
            setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
            return EchoSocket(fd, false, v6);
        }
        const int error = errno;
        if (backend == EchoBackend::Datagram)
            return std::nullopt;
        switch (error) {
        case EACCES:           // our group is outside net.ipv4.ping_group_range
        case EPERM:            // a security module or seccomp filter forbids it
        case EPROTONOSUPPORT:  // a kernel built without ICMP datagram sockets
        case EAFNOSUPPORT:     // ... or without IPv6: then raw fails too
        case ESOCKTNOSUPPORT:
            break;             // the raw socket may still be ours (CAP_NET_RAW)
        default:
            return std::nullopt;  // out of descriptors or memory: raw would fail the same way
        }
    }
    // Raw sockets need CAP_NET_RAW; without it this fails with EPERM and there is no echo
    // facility at all.
    const int fd = socket(domain, SOCK_RAW | SOCK_CLOEXEC, protocol);
    if (fd < 0)
        return std::nullopt;
    // A raw socket sees every ICMP message of the host; let through only the kinds that can
    // answer an echo. (A raw ICMPv6 socket gets no IPv6 header, and the kernel computes the
    // ICMPv6 checksum of what it sends.)
    if (v6) {
        icmp6_filter filter;
        ICMP6_FILTER_SETBLOCKALL(&filter);
        for (uint8_t type : {icmp::v6::kEchoReply, icmp::v6::kDestinationUnreachable,
                             icmp::v6::kPacketTooBig, icmp::v6::kTimeExceeded,
                             icmp::v6::kParameterProblem})
            ICMP6_FILTER_SETPASS(type, &filter);
        setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
    } else {
        icmp_filter filter{};
        filter.data = ~((1u << icmp::kEchoReply) | (1u << icmp::kDestinationUnreachable) |
                        (1u << icmp::kSourceQuench) | (1u << icmp::kTimeExceeded) |
                        (1u << icmp::kParameterProblem));
        setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    }
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    return EchoSocket(fd, true, v6);
}

EchoOutcome EchoSocket::echo(const IpAddress& destination, uint16_t dataSize, uint8_t ttl,
                             uint8_t typeOfService, uint32_t timeoutMs, const CancelSignal* cancel)
{
    using Clock = std::chrono::steady_clock;
    EchoOutcome outcome;

    if (cancel != nullptr && cancel->fired()) {
        outcome.status = kStatusCancelled;  // nothing is sent for a wait already called off
        return outcome;
    }
    if (destination.isV6() != m_v6 || isNobody(destination)) {
        // 0.0.0.0 or :: would quietly mean this machine; broadcast and multicast are nobody's.
        outcome.status = kStatusBadDestination;
        return outcome;
    }
    const int ttlValue = ttl;
    const int tosValue = typeOfService;
    if (m_v6 && ttl == 0) {
        // The kernel takes a hop limit of 0 for IPv6 and sends a packet no router forwards;
        // refuse it as IPv4 refuses TTL 0.
        outcome.status = kStatusBadRequest;
        return outcome;
    }
    // A kept socket is set up again only when the TTL or type of service changes: the poll
    // thread sends echo after echo with the same ones.
    auto setOption = [&](int& current, int value, int level, int name) {
        if (current == value)
            return true;
        current = -1;
        if (setsockopt(m_fd, level, name, &value, sizeof value) != 0)
            return false;
        current = value;
        return true;
    };
    const bool set = m_v6 ? setOption(m_ttl, ttlValue, IPPROTO_IPV6, IPV6_UNICAST_HOPS) &&
                                setOption(m_typeOfService, tosValue, IPPROTO_IPV6, IPV6_TCLASS)
                          : setOption(m_ttl, ttlValue, IPPROTO_IP, IP_TTL) &&
                                setOption(m_typeOfService, tosValue, IPPROTO_IP, IP_TOS);
    if (!set) {
        outcome.status = statusOfErrno(errno);
        return outcome;
    }
    if (dataSize > (m_v6 ? icmp::v6::kMaxEchoData : icmp::kMaxEchoData)) {
        outcome.status = kStatusBadRequest;  // no datagram of the family can carry it
        return outcome;
    }

    // The data is zero bytes led by a random token of this request, so that an echo reply
    // carrying someone else's data is never taken for ours.
    std::vector<uint8_t> data(dataSize, 0);
    const uint64_t token = randomEngine()();
    const size_t tokenSize = std::min<size_t>(dataSize, sizeof token);
    if (tokenSize > 0)  // an echo without data has no buffer to copy into (data() may be null)
        std::memcpy(data.data(), &token, tokenSize);
    const uint16_t sequence = ++m_sequence;
    const auto request = icmp::buildEchoRequest(m_identifier, sequence, data, m_v6);
    const uint8_t requestType = request[0];

    // Room for our reply, or for an error that quotes up to IPv6's minimum MTU.
    const size_t needed = icmp::kMaxIpHeader + icmp::kHeaderSize + std::max<size_t>(dataSize, 1280);
    if (m_receive.size() < needed)
        m_receive.resize(needed);

    // Answers to an earlier request that came after its time-out may still wait in the socket's
    // queues; the wait below passes them over (sequence and token), so nothing is drained first.

    sockaddr_storage to{};
    socklen_t toSize = 0;
    if (m_v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&to);
        in6->sin6_family = AF_INET6;
        std::memcpy(&in6->sin6_addr, destination.bytes().data(), 16);
        toSize = sizeof(sockaddr_in6);
    } else {
        auto* in = reinterpret_cast<sockaddr_in*>(&to);
        in->sin_family = AF_INET;
        in->sin_addr.s_addr = destination.v4();
        toSize = sizeof(sockaddr_in);
    }
    timespec sentReal{};
    clock_gettime(CLOCK_REALTIME, &sentReal);
    const auto sent = Clock::now();
    if (sendto(m_fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               toSize) < 0) {
        outcome.status = statusOfErrno(errno);
        return outcome;
    }
    const auto deadline = sent + std::chrono::milliseconds(timeoutMs);

    // The kernel's receive stamp is the truer time; the monotonic clock stands in when there is
    // none or the wall clock jumped meanwhile.
    auto roundTrip = [&](const Received& r) {
        const int64_t measured = micros(Clock::now() - sent);
        if (r.stamp) {
            const int64_t kernel = realtimeMicros(*r.stamp) - realtimeMicros(sentReal);
            if (kernel >= 0 && kernel <= measured)
                return clampMicros(kernel);
        }
        return clampMicros(measured);
    };
    auto tokenMatches = [&](std::span<const uint8_t> echoed, bool wholeData) {
        if (wholeData && echoed.size() != dataSize)
            return false;
        const size_t n = std::min(tokenSize, echoed.size());
        return std::memcmp(echoed.data(), &token, n) == 0;
    };

    auto receive = [&](int flags, Received& r) {
        sockaddr_storage from{};
        alignas(cmsghdr) char control[512];
        iovec iov{m_receive.data(), m_receive.size()};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(m_fd, &msg, flags | MSG_DONTWAIT);
        if (n < 0)
            return false;
        r = Received{};
        r.size = size_t(n);
        r.truncated = (msg.msg_flags & MSG_TRUNC) != 0;
        r.from = addressOf(&from, msg.msg_namelen);
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec t;
                std::memcpy(&t, CMSG_DATA(c), sizeof t);
                r.stamp = t;
            } else if ((c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR) ||
                       (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR)) {
                // The extended error is followed by the offender's address, as much of it as
                // the message holds.
                sock_extended_err ee;
                std::memcpy(&ee, CMSG_DATA(c), sizeof ee);
                r.error = ee;
                if (c->cmsg_len >= CMSG_LEN(sizeof ee))
                    r.offender = addressOf(CMSG_DATA(c) + sizeof ee, c->cmsg_len - CMSG_LEN(sizeof ee));
            }
        }
        return true;
    };

    // Without a descriptor of its own the signal is only looked at, so the wait goes in short
    // steps.
    const bool cancelHasFd = cancel != nullptr && cancel->fd() >= 0;
    constexpr int64_t kCancelLookNs = 20'000'000;
    for (bool first = true;; first = false) {
        if (cancel != nullptr && cancel->fired()) {
            outcome = EchoOutcome{};
            outcome.status = kStatusCancelled;
            return outcome;
        }
        const auto left = deadline - Clock::now();
        if (!first && left <= Clock::duration::zero())
            break;
        // One look even with no time left: a time-out of 0 still takes an answer that is there.
        int64_t ns = std::max<int64_t>(
            0, std::chrono::duration_cast<std::chrono::nanoseconds>(left).count());
        if (cancel != nullptr && !cancelHasFd)
            ns = std::min(ns, kCancelLookNs);
        timespec wait{time_t(ns / 1000000000), long(ns % 1000000000)};
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {cancelHasFd ? cancel->fd() : -1, POLLIN, 0}};
        pollfd& pfd = fds[0];
        const int ready = ppoll(fds, cancelHasFd ? 2 : 1, &wait, nullptr);
        if (ready < 0 && errno != EINTR) {
            outcome.status = uint32_t(errno);
            return outcome;
        }
        if (ready <= 0 || pfd.revents == 0)
            continue;  // nothing on the socket: time up, interrupted, or cancelled (seen above)

        Received r;
        if (!m_raw && (pfd.revents & POLLERR)) {
            // The datagram socket's error queue: an ICMP error about one of its requests. The
            // data is our request as the answering node quoted it.
            while (receive(MSG_ERRQUEUE, r)) {
                if (!r.error || r.from != destination)
                    continue;
                const auto quoted = std::span<const uint8_t>(m_receive.data(), r.size);
                if (quoted.size() < icmp::kHeaderSize || quoted[0] != requestType ||
                    uint16_t(quoted[6] << 8 | quoted[7]) != sequence ||
                    !tokenMatches(quoted.subspan(icmp::kHeaderSize), false))
                    continue;
                if (r.error->ee_origin == SO_EE_ORIGIN_ICMP || r.error->ee_origin == SO_EE_ORIGIN_ICMP6) {
                    outcome.status = r.error->ee_origin == SO_EE_ORIGIN_ICMP6
                                         ? icmp::statusOf6(r.error->ee_type, r.error->ee_code)
                                         : icmp::statusOf(r.error->ee_type, r.error->ee_code);
                    outcome.address = r.offender;
                    outcome.roundTripMicros = roundTrip(r);
                } else {
                    // A local error about our request, such as a path MTU the kernel knows.
                    outcome.status = r.error->ee_errno == EMSGSIZE ? 11009u
                                                                   : statusOfErrno(int(r.error->ee_errno));
                }
                return outcome;
            }
            // A pending socket error without a queued message would keep poll() waking us.
            int pending = 0;
            socklen_t length = sizeof pending;
            getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &pending, &length);
        }
        if (pfd.revents & POLLIN) {
            while (receive(0, r)) {
                if (r.truncated)
                    continue;  // bigger than anything that answers our request
                const auto bytes = std::span<const uint8_t>(m_receive.data(), r.size);
                // An IPv4 raw socket hands over the IP header, which names the sender; ICMPv6
                // and datagram sockets give the message alone, and the sender as msg_name.
                auto m = m_v6 ? icmp::parseIcmp6(bytes)
                              : (m_raw ? icmp::parseIpPacket(bytes) : icmp::parseIcmp(bytes));
                if (!m || m->sequence != sequence)
                    continue;
                if (m_v6 || !m_raw)
                    m->source = r.from;
                // The datagram socket's identifier is the kernel's, which already sorted the
                // replies by it; on a raw socket every echo of the machine arrives.
                if (m_raw && m->identifier != m_identifier)
                    continue;
                if (m->kind == icmp::Message::Kind::EchoReply) {
                    // Only the destination answers an echo with a reply: one from any other
                    // address, even with our identifier, sequence and data, is not our answer.
                    if (m->source != destination || !tokenMatches(m->data, true))
                        continue;
                    outcome.status = 0;
                    outcome.address = m->source;
                } else {
                    if (!m_raw || m->quotedDestination != destination || !tokenMatches(m->data, false))
                        continue;
                    outcome.status = m_v6 ? icmp::statusOf6(m->type, m->code)
                                          : icmp::statusOf(m->type, m->code);
                    outcome.address = m->source;
                }
                outcome.roundTripMicros = roundTrip(r);
                return outcome;
            }
        }
    }
    outcome.status = kStatusTimedOut;
    return outcome;
}

EchoSocket* EchoSockets::socketFor(IpAddress::Family family)
{
    std::optional<EchoSocket>& kept = family == IpAddress::Family::V6 ? m_v6 : m_v4;
    if (!kept)
        kept = EchoSocket::open(m_backend, family);
    return kept ? &*kept : nullptr;
}

void EchoSockets::close()
{
    m_v4.reset();
    m_v6.reset();
}

}  // namespace tarvelin
