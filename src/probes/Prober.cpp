// The prober: sockets per kind (one kept ICMP socket per family; a UDP or TCP socket per probe),
// sending, and matching what the sockets receive to the probes in flight.
#include "probes/Prober.h"

#include "probes/IcmpPacket.h"
#include "probes/QuotedProbe.h"
#include "shared/CancelSignal.h"
#include "shared/StatusCodes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>
#include <limits>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace tarvelin {

namespace {

using Clock = Prober::Clock;

// Sends and receives on a socket whose pending error stands in the way.
constexpr int kSendTries = 4;

// A descriptor closed on every path.
class UniqueFd final {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

std::mt19937_64& randomEngine()
{
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return engine;
}

// A send or set-up failure as a StatusCode, as the echo facility reports it.
uint32_t statusOfErrno(int error)
{
    switch (error) {
    case EMSGSIZE:
    case EINVAL:
        return kStatusBadRequest;
    case ENETUNREACH:
        return kStatusNetUnreachable;
    case EHOSTUNREACH:
        return kStatusHostUnreachable;
    case EACCES:
        return kStatusBadDestination;
    default:
        return uint32_t(error);
    }
}

uint32_t clampMicros(int64_t value)
{
    if (value < 0)
        return 0;
    return value > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(value);
}

int64_t realtimeMicros(const timespec& t) { return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000; }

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

socklen_t socketAddress(const IpAddress& address, uint16_t port, sockaddr_storage& out)
{
    out = sockaddr_storage{};
    if (address.isV6()) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&out);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        std::memcpy(&in6->sin6_addr, address.bytes().data(), 16);
        return sizeof(sockaddr_in6);
    }
    auto* in = reinterpret_cast<sockaddr_in*>(&out);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    in->sin_addr.s_addr = address.v4();
    return sizeof(sockaddr_in);
}

uint16_t localPort(int fd)
{
    sockaddr_storage a{};
    socklen_t size = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0)
        return 0;
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&a)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in*>(&a)->sin_port);
}

// Addresses no probe may go to: this machine under the unspecified address, IPv4's broadcast
// address, and IPv6 multicast.
bool isNobody(const IpAddress& a)
{
    if (a.isUnspecified())
        return true;
    if (a.isV4())
        return a.v4() == UINT32_MAX;
    return a.bytes()[0] == 0xff;
}

// Error queue and answers on: the TTL or hop limit, type of service or traffic class.
bool setUp(int fd, bool v6, uint8_t ttl, uint8_t typeOfService)
{
    const int on = 1;
    const int ttlValue = ttl;
    const int tosValue = typeOfService;
    if (v6)
        return setsockopt(fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on) == 0 &&
               setsockopt(fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &ttlValue, sizeof ttlValue) == 0 &&
               setsockopt(fd, IPPROTO_IPV6, IPV6_TCLASS, &tosValue, sizeof tosValue) == 0;
    return setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on) == 0 &&
           setsockopt(fd, IPPROTO_IP, IP_TTL, &ttlValue, sizeof ttlValue) == 0 &&
           setsockopt(fd, IPPROTO_IP, IP_TOS, &tosValue, sizeof tosValue) == 0;
}

// The kept ICMP socket of one family.
struct IcmpSocket {
    UniqueFd fd;
    bool raw = false;
    uint16_t identifier = 0;  // raw: ours; datagram: the kernel's, read after the first send
    bool identifierKnown = false;
    int ttl = -1;             // set on the socket; -1: the system's
    int typeOfService = -1;
};

// Opens the family's ICMP socket as EchoSocket does: datagram first, raw where datagram ICMP
// sockets are not allowed (or only raw / only datagram, as the backend says).
std::optional<IcmpSocket> openIcmp(EchoBackend backend, bool v6)
{
    const int on = 1;
    const int domain = v6 ? AF_INET6 : AF_INET;
    const int protocol = v6 ? IPPROTO_ICMPV6 : IPPROTO_ICMP;
    IcmpSocket s;
    if (backend != EchoBackend::Raw) {
        UniqueFd fd(socket(domain, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol));
        if (fd) {
            if (v6)
                setsockopt(fd.get(), IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
            else
                setsockopt(fd.get(), IPPROTO_IP, IP_RECVERR, &on, sizeof on);
            setsockopt(fd.get(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
            s.fd = std::move(fd);
            return s;
        }
        const int error = errno;
        if (backend == EchoBackend::Datagram)
            return std::nullopt;
        if (error != EACCES && error != EPERM && error != EPROTONOSUPPORT && error != EAFNOSUPPORT &&
            error != ESOCKTNOSUPPORT)
            return std::nullopt;
    }
    UniqueFd fd(socket(domain, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol));
    if (!fd)
        return std::nullopt;
    if (v6) {
        icmp6_filter filter;
        ICMP6_FILTER_SETBLOCKALL(&filter);
        for (uint8_t type : {icmp::v6::kEchoReply, icmp::v6::kDestinationUnreachable, icmp::v6::kPacketTooBig,
                             icmp::v6::kTimeExceeded, icmp::v6::kParameterProblem})
            ICMP6_FILTER_SETPASS(type, &filter);
        setsockopt(fd.get(), IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
    } else {
        icmp_filter filter{};
        filter.data = ~((1u << icmp::kEchoReply) | (1u << icmp::kDestinationUnreachable) |
                        (1u << icmp::kSourceQuench) | (1u << icmp::kTimeExceeded) |
                        (1u << icmp::kParameterProblem));
        setsockopt(fd.get(), SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    }
    setsockopt(fd.get(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    s.fd = std::move(fd);
    s.raw = true;
    s.identifier = uint16_t(randomEngine()());
    s.identifierKnown = true;
    return s;
}

// What one recvmsg() brought.
struct Received {
    size_t size = 0;
    bool truncated = false;
    IpAddress from;
    uint16_t fromPort = 0;
    std::optional<timespec> stamp;
    std::optional<sock_extended_err> error;
    IpAddress offender;
};

bool receive(int fd, int flags, std::vector<uint8_t>& buffer, Received& r)
{
    sockaddr_storage from{};
    alignas(cmsghdr) char control[512];
    iovec iov{buffer.data(), buffer.size()};
    msghdr msg{};
    // A pending socket error (an ICMP error's, also queued) comes before the data and is cleared
    // by reporting it: look again.
    ssize_t n = -1;
    for (int tries = 0; tries < kSendTries && n < 0; ++tries) {
        msg = msghdr{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        n = recvmsg(fd, &msg, flags | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
    }
    if (n < 0)
        return false;
    r = Received{};
    r.size = size_t(n);
    r.truncated = (msg.msg_flags & MSG_TRUNC) != 0;
    r.from = addressOf(&from, msg.msg_namelen);
    if (from.ss_family == AF_INET6 && msg.msg_namelen >= sizeof(sockaddr_in6))
        r.fromPort = ntohs(reinterpret_cast<const sockaddr_in6*>(&from)->sin6_port);
    else if (from.ss_family == AF_INET && msg.msg_namelen >= sizeof(sockaddr_in))
        r.fromPort = ntohs(reinterpret_cast<const sockaddr_in*>(&from)->sin_port);
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec t;
            std::memcpy(&t, CMSG_DATA(c), sizeof t);
            r.stamp = t;
        } else if ((c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR) ||
                   (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR)) {
            sock_extended_err ee;
            std::memcpy(&ee, CMSG_DATA(c), sizeof ee);
            r.error = ee;
            if (c->cmsg_len >= CMSG_LEN(sizeof ee))
                r.offender = addressOf(CMSG_DATA(c) + sizeof ee, c->cmsg_len - CMSG_LEN(sizeof ee));
        }
    }
    return true;
}

// A pending socket error without a queued message would keep poll() waking us; reading it
// clears it.
int takeSocketError(int fd)
{
    int pending = 0;
    socklen_t length = sizeof pending;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length);
    return pending;
}

}  // namespace

struct Prober::State {
    ProbeKind kind;
    EchoBackend backend = EchoBackend::Automatic;
    Pacing pacing;
    std::deque<Clock::time_point> sends;  // the last `burst` sends, oldest first

    std::optional<IcmpSocket> icmp4, icmp6;

    struct Flight {
        Ticket ticket = 0;
        ProbeKey key;
        UniqueFd fd;               // UDP and TCP: the probe's own socket
        Clock::time_point sent;
        Clock::time_point deadline;
        timespec sentReal{};
    };
    std::vector<Flight> flights;
    std::vector<Settled> ready;    // settled, not yet handed over
    struct Retired {
        Clock::time_point until;
        UniqueFd fd;
    };
    std::deque<Retired> retired;   // UDP sockets in quarantine, oldest first
    Ticket lastTicket = 0;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(2048);

    IcmpSocket* icmpFor(bool v6)
    {
        auto& s = v6 ? icmp6 : icmp4;
        if (!s)
            s = openIcmp(backend, v6);  // tried again at the next send when it fails
        return s ? &*s : nullptr;
    }

    void settle(size_t index, const EchoOutcome& outcome)
    {
        Flight f = std::move(flights[index]);
        flights.erase(flights.begin() + ptrdiff_t(index));
        ready.push_back({f.ticket, outcome});
        drop(std::move(f));
    }

    // A probe's socket once nothing more is awaited on it: a UDP port stays ours a while, a TCP
    // socket goes at once (SO_LINGER 0: a completed connection is reset, none lingers).
    void drop(Flight f)
    {
        if (!f.fd)
            return;
        if (kind.protocol == ProbeProtocol::Udp)
            retired.push_back({Clock::now() + kPortQuarantine, std::move(f.fd)});
    }

    void releaseRetired()
    {
        const auto now = Clock::now();
        while (!retired.empty() && retired.front().until <= now)
            retired.pop_front();
    }

    uint32_t roundTrip(const Flight& f, const Received* r) const
    {
        const int64_t measured =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - f.sent).count();
        if (r != nullptr && r->stamp) {
            const int64_t kernel = realtimeMicros(*r->stamp) - realtimeMicros(f.sentReal);
            if (kernel >= 0 && kernel <= measured)
                return clampMicros(kernel);
        }
        return clampMicros(measured);
    }

    size_t indexOf(Ticket ticket) const
    {
        for (size_t i = 0; i < flights.size(); ++i)
            if (flights[i].ticket == ticket)
                return i;
        return flights.size();
    }

    void sendIcmp(Flight& f, const ProbeRequest& probe, EchoOutcome& failure);
    void sendSocket(Flight& f, const ProbeRequest& probe, EchoOutcome& failure);
    void readIcmp(bool v6, short revents);
    void readSocket(size_t index, short revents);
    std::optional<size_t> findQuoted(const std::optional<QuotedProbe>& quote, bool v6) const;
    void settleError(size_t index, const sock_extended_err& error, const Received& r,
                     const IpAddress& offender);
};

void Prober::State::sendIcmp(Flight& f, const ProbeRequest& probe, EchoOutcome& failure)
{
    const bool v6 = probe.destination.isV6();
    IcmpSocket* s = icmpFor(v6);
    if (s == nullptr) {
        failure.status = kStatusGeneralFailure;
        return;
    }
    if (probe.dataSize > (v6 ? icmp::v6::kMaxEchoData : icmp::kMaxEchoData)) {
        failure.status = kStatusBadRequest;
        return;
    }
    auto setOption = [&](int& current, int value, int level, int name) {
        if (current == value)
            return true;
        current = -1;
        if (setsockopt(s->fd.get(), level, name, &value, sizeof value) != 0)
            return false;
        current = value;
        return true;
    };
    const bool set = v6 ? setOption(s->ttl, probe.ttl, IPPROTO_IPV6, IPV6_UNICAST_HOPS) &&
                              setOption(s->typeOfService, probe.typeOfService, IPPROTO_IPV6, IPV6_TCLASS)
                        : setOption(s->ttl, probe.ttl, IPPROTO_IP, IP_TTL) &&
                              setOption(s->typeOfService, probe.typeOfService, IPPROTO_IP, IP_TOS);
    if (!set) {
        failure.status = statusOfErrno(errno);
        return;
    }
    // A random sequence number, neither held by a probe in flight on this socket nor next to one:
    // with many probes to one destination in flight, consecutive numbers would let an answer
    // that is off by one (a forger's guess, a faulty stack) pass for another probe's.
    auto taken = [&](uint16_t candidate) {
        return std::any_of(flights.begin(), flights.end(), [&](const Flight& other) {
            const uint16_t distance = uint16_t(other.key.sequence - candidate);
            return other.key.destination.isV6() == v6 &&
                   (distance == 0 || distance == 1 || distance == uint16_t(-1));
        });
    };
    uint16_t sequence = uint16_t(randomEngine()());
    while (taken(sequence))
        sequence = uint16_t(randomEngine()());
    f.key.sequence = sequence;
    f.key.sourcePort = s->identifier;

    std::vector<uint8_t> data(probe.dataSize, 0);
    const size_t tokenSize = std::min<size_t>(probe.dataSize, sizeof f.key.token);
    if (tokenSize > 0)
        std::memcpy(data.data(), &f.key.token, tokenSize);
    const auto request = icmp::buildEchoRequest(s->identifier, sequence, data, v6);
    // Room for the reply, or for an error that quotes up to IPv6's minimum MTU.
    const size_t needed = icmp::kMaxIpHeader + icmp::kHeaderSize + std::max<size_t>(probe.dataSize, 1280);
    if (buffer.size() < needed)
        buffer.resize(needed);
    sockaddr_storage to{};
    const socklen_t toSize = socketAddress(probe.destination, 0, to);
    clock_gettime(CLOCK_REALTIME, &f.sentReal);
    f.sent = Clock::now();
    // An ICMP error about an earlier probe leaves a pending error on the socket, which the next
    // send reports (and clears) instead of sending: it is not this probe's, so send again. A
    // failure of this probe's own comes back every time.
    bool sent = false;
    for (int tries = 0; tries < kSendTries && !sent; ++tries)
        sent = sendto(s->fd.get(), request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                      toSize) >= 0;
    if (!sent) {
        failure.status = statusOfErrno(errno);
        return;
    }
    if (!s->identifierKnown) {
        // The datagram socket's identifier is its local "port", bound by the first send.
        s->identifier = localPort(s->fd.get());
        s->identifierKnown = true;
        f.key.sourcePort = s->identifier;
    }
}

void Prober::State::sendSocket(Flight& f, const ProbeRequest& probe, EchoOutcome& failure)
{
    const bool v6 = probe.destination.isV6();
    const bool tcp = kind.protocol == ProbeProtocol::Tcp;
    if (!tcp && probe.dataSize > (v6 ? 65527u : 65507u)) {
        failure.status = kStatusBadRequest;
        return;
    }
    f.fd = UniqueFd(socket(v6 ? AF_INET6 : AF_INET,
                           (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!f.fd) {
        failure.status = statusOfErrno(errno);
        return;
    }
    const int fd = f.fd.get();
    if (!setUp(fd, v6, probe.ttl, probe.typeOfService)) {
        failure.status = statusOfErrno(errno);
        return;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    sockaddr_storage to{};
    const socklen_t toSize = socketAddress(probe.destination, kind.port, to);
    if (tcp) {
        // Closing resets a completed connection at once; one retransmitted SYN at the most
        // (after a second) belongs to the same probe.
        const linger abortive{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        const int syns = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_SYNCNT, &syns, sizeof syns);
        clock_gettime(CLOCK_REALTIME, &f.sentReal);
        f.sent = Clock::now();
        const int result = connect(fd, reinterpret_cast<const sockaddr*>(&to), toSize);
        const int error = result == 0 ? 0 : errno;
        f.key.sourcePort = localPort(fd);
        if (error == 0 || error == ECONNREFUSED) {
            failure.status = 0;  // at once: this machine's own port, open or closed
            failure.address = probe.destination;
            failure.roundTripMicros = roundTrip(f, nullptr);
        } else if (error != EINPROGRESS) {
            failure.status = statusOfErrno(error);
        }
        return;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), toSize) != 0) {
        failure.status = statusOfErrno(errno);
        return;
    }
    f.key.sourcePort = localPort(fd);
    std::vector<uint8_t> data(probe.dataSize, 0);
    const size_t tokenSize = std::min<size_t>(probe.dataSize, sizeof f.key.token);
    if (tokenSize > 0)
        std::memcpy(data.data(), &f.key.token, tokenSize);
    clock_gettime(CLOCK_REALTIME, &f.sentReal);
    f.sent = Clock::now();
    if (::send(fd, data.data(), data.size(), 0) < 0)
        failure.status = statusOfErrno(errno);
}

std::optional<size_t> Prober::State::findQuoted(const std::optional<QuotedProbe>& quote, bool v6) const
{
    if (!quote)
        return std::nullopt;
    for (size_t i = 0; i < flights.size(); ++i)
        if (flights[i].key.destination.isV6() == v6 && quoteMatches(*quote, flights[i].key))
            return i;
    return std::nullopt;
}

void Prober::State::settleError(size_t index, const sock_extended_err& error, const Received& r,
                                const IpAddress& offender)
{
    const Flight& f = flights[index];
    EchoOutcome outcome;
    if (error.ee_origin != SO_EE_ORIGIN_ICMP && error.ee_origin != SO_EE_ORIGIN_ICMP6) {
        // A local error about the probe, such as a path MTU the kernel knows.
        outcome.status = error.ee_errno == EMSGSIZE ? kStatusPacketTooBig : statusOfErrno(int(error.ee_errno));
    } else {
        const bool v6 = error.ee_origin == SO_EE_ORIGIN_ICMP6;
        outcome.status = quotedErrorStatus(kind.protocol, v6, error.ee_type, error.ee_code,
                                           offender == f.key.destination);
        outcome.address = outcome.status == 0 ? f.key.destination : offender;
        outcome.roundTripMicros = roundTrip(f, &r);
    }
    settle(index, outcome);
}

void Prober::State::readIcmp(bool v6, short revents)
{
    IcmpSocket& s = *(v6 ? icmp6 : icmp4);
    const int fd = s.fd.get();
    Received r;
    if (!s.raw && (revents & POLLERR)) {
        // The datagram socket's error queue: the data is our request as the node quoted it,
        // msg_name where it was going.
        while (receive(fd, MSG_ERRQUEUE, buffer, r)) {
            if (!r.error)
                continue;
            const auto quote = parseErrorQueueQuote(ProbeProtocol::Icmp, v6, {buffer.data(), r.size},
                                                    r.from, 0, s.identifier);
            if (const auto i = findQuoted(quote, v6))
                settleError(*i, *r.error, r, r.offender);
        }
        takeSocketError(fd);
    }
    if (!(revents & POLLIN))
        return;
    while (receive(fd, 0, buffer, r)) {
        if (r.truncated)
            continue;
        auto bytes = std::span<const uint8_t>(buffer.data(), r.size);
        IpAddress source = r.from;
        if (s.raw && !v6) {
            // An IPv4 raw socket hands over the IP header, which names the sender.
            if (bytes.size() < icmp::kMinIpHeader || (bytes[0] >> 4) != 4)
                continue;
            const size_t header = size_t(bytes[0] & 0x0f) * 4;
            if (header < icmp::kMinIpHeader || header > bytes.size())
                continue;
            uint32_t from = 0;
            std::memcpy(&from, bytes.data() + 12, 4);
            source = IpAddress::fromV4(from);
            size_t total = size_t(bytes[2] << 8 | bytes[3]);
            if (total < header || total > bytes.size())
                total = bytes.size();
            bytes = bytes.subspan(header, total - header);
        }
        if (bytes.size() < icmp::kHeaderSize)
            continue;
        if (bytes[0] == (v6 ? icmp::v6::kEchoReply : icmp::kEchoReply)) {
            const uint16_t identifier = uint16_t(bytes[4] << 8 | bytes[5]);
            const uint16_t sequence = uint16_t(bytes[6] << 8 | bytes[7]);
            const auto data = bytes.subspan(icmp::kHeaderSize);
            // The datagram socket's identifier is the kernel's, which sorted replies by it; a
            // raw socket sees every echo reply of the machine. Only the destination answers an
            // echo: a reply from anyone else, even with our sequence and data, is not ours.
            for (size_t i = 0; i < flights.size(); ++i) {
                const Flight& f = flights[i];
                if (f.key.destination != source || f.key.sequence != sequence ||
                    (s.raw && identifier != s.identifier) || data.size() != f.key.dataSize)
                    continue;
                const size_t n = std::min<size_t>(f.key.dataSize, sizeof f.key.token);
                if (n > 0 && std::memcmp(data.data(), &f.key.token, n) != 0)
                    continue;
                settle(i, EchoOutcome{0, source, roundTrip(f, &r)});
                break;
            }
            continue;
        }
        if (!s.raw)
            continue;  // a datagram socket's errors come through the error queue
        sock_extended_err ee{};
        ee.ee_origin = v6 ? SO_EE_ORIGIN_ICMP6 : SO_EE_ORIGIN_ICMP;
        ee.ee_type = bytes[0];
        ee.ee_code = bytes[1];
        if (const auto i = findQuoted(parseQuotedError(bytes, v6), v6))
            settleError(*i, ee, r, source);
    }
}

void Prober::State::readSocket(size_t index, short revents)
{
    Flight& f = flights[index];
    const int fd = f.fd.get();
    const bool v6 = f.key.destination.isV6();
    Received r;
    if (revents & POLLERR) {
        while (receive(fd, MSG_ERRQUEUE, buffer, r)) {
            if (!r.error)
                continue;
            const auto quote = parseErrorQueueQuote(kind.protocol, v6, {buffer.data(), r.size}, r.from,
                                                    r.fromPort, f.key.sourcePort);
            // Only this probe is on the socket: the match checks that the quote is of it.
            if (quote && quoteMatches(*quote, f.key)) {
                settleError(index, *r.error, r, r.offender);
                return;
            }
        }
    }
    if (kind.protocol == ProbeProtocol::Tcp) {
        if (!(revents & (POLLOUT | POLLERR | POLLHUP)))
            return;
        const int error = takeSocketError(fd);
        if (error == 0 && (revents & POLLOUT)) {
            settle(index, EchoOutcome{0, f.key.destination, roundTrip(f, nullptr)});
        } else if (error == ECONNREFUSED) {
            // A reset: the destination answered that nobody listens there.
            settle(index, EchoOutcome{0, f.key.destination, roundTrip(f, nullptr)});
        } else if (error != 0) {
            settle(index, EchoOutcome{statusOfErrno(error), {}, 0});
        }
        return;
    }
    if (revents & POLLERR)
        takeSocketError(fd);
    if (revents & POLLIN) {
        // A connected UDP socket receives from the destination's port alone.
        if (receive(fd, 0, buffer, r))
            settle(index, EchoOutcome{0, f.key.destination, roundTrip(f, &r)});
    }
}

Prober::Prober(ProbeKind kind, EchoBackend backend) : m_state(std::make_unique<State>())
{
    m_state->kind = kind;
    m_state->backend = backend;
}

Prober::~Prober() = default;
Prober::Prober(Prober&&) noexcept = default;
Prober& Prober::operator=(Prober&&) noexcept = default;

const ProbeKind& Prober::kind() const { return m_state->kind; }

void Prober::setPacing(const Pacing& pacing)
{
    m_state->pacing = pacing;
    const size_t burst = std::max<size_t>(1, pacing.burst);
    while (m_state->sends.size() > burst)
        m_state->sends.pop_front();
}

Prober::Clock::time_point Prober::nextSendTime() const
{
    const State& s = *m_state;
    const size_t burst = std::max<size_t>(1, s.pacing.burst);
    if (s.pacing.gapMicros == 0 || s.sends.size() < burst)
        return Clock::time_point::min();
    return s.sends.front() + std::chrono::microseconds(s.pacing.gapMicros);
}

Prober::Ticket Prober::send(const ProbeRequest& probe, uint32_t timeoutMs)
{
    State& s = *m_state;
    s.releaseRetired();
    State::Flight f;
    f.ticket = ++s.lastTicket;
    f.key.protocol = s.kind.protocol;
    f.key.destination = probe.destination;
    f.key.destinationPort = s.kind.protocol == ProbeProtocol::Icmp ? 0 : s.kind.port;
    f.key.dataSize = s.kind.protocol == ProbeProtocol::Tcp ? 0 : probe.dataSize;
    f.key.token = randomEngine()();

    EchoOutcome failure;
    failure.status = kStatusTimedOut;  // stays so when the probe leaves
    if (isNobody(probe.destination)) {
        failure.status = kStatusBadDestination;
    } else if (probe.ttl == 0) {
        // IPv4 refuses TTL 0; IPv6 would send a packet no router forwards.
        failure.status = kStatusBadRequest;
    } else if (s.kind.protocol != ProbeProtocol::Icmp && s.kind.port == 0) {
        failure.status = kStatusBadRequest;
    } else {
        if (s.kind.protocol == ProbeProtocol::Icmp)
            s.sendIcmp(f, probe, failure);
        else
            s.sendSocket(f, probe, failure);
        const size_t burst = std::max<size_t>(1, s.pacing.burst);
        s.sends.push_back(Clock::now());
        while (s.sends.size() > burst)
            s.sends.pop_front();
    }
    if (failure.status != kStatusTimedOut) {
        s.ready.push_back({f.ticket, failure});
        s.drop(std::move(f));
        return s.lastTicket;
    }
    f.deadline = f.sent + std::chrono::milliseconds(timeoutMs);
    s.flights.push_back(std::move(f));
    return s.lastTicket;
}

bool Prober::collect(Clock::time_point until, const CancelSignal* cancel, std::vector<Settled>& settled)
{
    State& s = *m_state;
    const bool cancelHasFd = cancel != nullptr && cancel->fd() >= 0;
    constexpr auto kCancelLook = std::chrono::milliseconds(20);
    std::vector<pollfd> fds;
    for (bool first = true;; first = false) {
        if (cancel != nullptr && cancel->fired())
            return false;
        auto now = Clock::now();
        if (!s.ready.empty() || (!first && now >= until)) {
            settled.insert(settled.end(), s.ready.begin(), s.ready.end());
            s.ready.clear();
            return true;
        }
        auto wakeAt = until;
        for (const auto& f : s.flights)
            wakeAt = std::min(wakeAt, f.deadline);
        if (cancel != nullptr && !cancelHasFd)
            wakeAt = std::min(wakeAt, now + kCancelLook);
        const int64_t ns = std::max<int64_t>(
            0, std::chrono::duration_cast<std::chrono::nanoseconds>(wakeAt - now).count());
        const timespec wait{time_t(ns / 1000000000), long(ns % 1000000000)};

        fds.clear();
        fds.push_back({cancelHasFd ? cancel->fd() : -1, POLLIN, 0});
        fds.push_back({s.icmp4 ? s.icmp4->fd.get() : -1, POLLIN, 0});
        fds.push_back({s.icmp6 ? s.icmp6->fd.get() : -1, POLLIN, 0});
        for (const auto& f : s.flights)
            fds.push_back({f.fd.get(), short(s.kind.protocol == ProbeProtocol::Tcp ? POLLOUT : POLLIN), 0});
        const int count = ppoll(fds.data(), fds.size(), &wait, nullptr);
        if (count < 0 && errno != EINTR)
            return true;  // nothing sensible to wait on; the deadlines still settle the probes
        if (count > 0) {
            if (fds[1].revents != 0)
                s.readIcmp(false, fds[1].revents);
            if (fds[2].revents != 0)
                s.readIcmp(true, fds[2].revents);
            // Socket probes by ticket: settling one reorders the flights.
            std::vector<std::pair<Ticket, short>> events;
            for (size_t i = 3; i < fds.size(); ++i)
                if (fds[i].revents != 0 && fds[i].fd >= 0)
                    for (const auto& f : s.flights)
                        if (f.fd.get() == fds[i].fd)
                            events.emplace_back(f.ticket, fds[i].revents);
            for (const auto& [ticket, revents] : events)
                if (const size_t i = s.indexOf(ticket); i < s.flights.size())
                    s.readSocket(i, revents);
        }
        // Time-outs after one last look at the sockets: an answer that is there counts.
        now = Clock::now();
        for (size_t i = 0; i < s.flights.size();) {
            if (s.flights[i].deadline <= now)
                s.settle(i, EchoOutcome{kStatusTimedOut, {}, 0});
            else
                ++i;
        }
    }
}

void Prober::forget(Ticket ticket)
{
    State& s = *m_state;
    if (const size_t i = s.indexOf(ticket); i < s.flights.size()) {
        State::Flight f = std::move(s.flights[i]);
        s.flights.erase(s.flights.begin() + ptrdiff_t(i));
        s.drop(std::move(f));
    }
    std::erase_if(s.ready, [&](const Settled& r) { return r.ticket == ticket; });
}

void Prober::forgetAll()
{
    State& s = *m_state;
    while (!s.flights.empty()) {
        State::Flight f = std::move(s.flights.back());
        s.flights.pop_back();
        s.drop(std::move(f));
    }
    s.ready.clear();
}

size_t Prober::inFlight() const { return m_state->flights.size(); }

std::vector<EchoOutcome> Prober::run(std::span<const ProbeRequest> probes, uint32_t timeoutMs,
                                     const CancelSignal* cancel, const Pacing& pacing)
{
    std::vector<EchoOutcome> outcomes(probes.size());
    forgetAll();
    if (cancel != nullptr && cancel->fired()) {
        for (auto& o : outcomes)
            o.status = kStatusCancelled;  // nothing is sent for a wait already called off
        return outcomes;
    }
    setPacing(pacing);
    std::vector<bool> done(probes.size(), false);
    Ticket first = 0;
    size_t next = 0, finished = 0;
    std::vector<Settled> settled;
    while (finished < probes.size()) {
        while (next < probes.size() && nextSendTime() <= Clock::now()) {
            const Ticket t = send(probes[next], timeoutMs);
            if (next == 0)
                first = t;
            ++next;
        }
        const auto until = next < probes.size() ? nextSendTime() : Clock::time_point::max();
        settled.clear();
        const bool going = collect(until, cancel, settled);
        for (const Settled& r : settled) {
            const size_t i = size_t(r.ticket - first);
            if (i < probes.size() && !done[i]) {
                done[i] = true;
                outcomes[i] = r.outcome;
                ++finished;
            }
        }
        if (!going) {
            for (size_t i = 0; i < probes.size(); ++i)
                if (!done[i])
                    outcomes[i] = EchoOutcome{kStatusCancelled, {}, 0};
            forgetAll();
            break;
        }
    }
    return outcomes;
}

}  // namespace tarvelin
