// The echo facility: one ICMP socket that sends echo requests and waits for what answers them.
// Two backends: the unprivileged datagram ICMP socket (first choice) and the raw ICMP socket
// (needs CAP_NET_RAW); each for IPv4 (ICMP) or IPv6 (ICMPv6). Outcomes are StatusCodes.
#pragma once

#include "shared/IpAddress.h"
#include "shared/StatusCodes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvelin {

class CancelSignal;

enum class EchoBackend {
    Automatic,  // datagram socket, or raw where datagram ICMP sockets are not allowed
    Datagram,   // only the datagram socket
    Raw,        // only the raw socket
};

// The backend the environment variable TARVELIN_ECHO_BACKEND names ("raw" or "datagram";
// anything else: Automatic). The program reads it once at start and hands it to the engine, so
// that the benchmarks can run both backends of the real program.
EchoBackend echoBackendFromEnvironment();

// What came back for one echo request.
struct EchoOutcome {
    uint32_t status = 0;           // StatusCode; 0 = echo reply; or a system error number
    IpAddress address;             // who answered; no address = nobody
    uint32_t roundTripMicros = 0;  // from sending to the answer's arrival; 0 without one
};

// A cancelled wait (Stop Poll, Abort Trace, closing the window) ends with kStatusCancelled: no
// answer and no time-out either, and no message: a cancelled result is dropped, never shown.

class EchoSocket final {
public:
    // Opens a socket of the given backend for the family's echoes (ICMPv6 for V6, ICMP for any
    // other); none when it cannot be had (the caller reports 11023 "ICMP general failure").
    static std::optional<EchoSocket> open(EchoBackend backend, IpAddress::Family family = IpAddress::Family::V4);

    EchoSocket(EchoSocket&& other) noexcept;
    EchoSocket& operator=(EchoSocket&& other) noexcept;
    EchoSocket(const EchoSocket&) = delete;
    EchoSocket& operator=(const EchoSocket&) = delete;
    ~EchoSocket();

    bool isRaw() const { return m_raw; }
    bool isV6() const { return m_v6; }

    // Sends one echo request (dataSize bytes of data, the TTL or hop limit and the type-of-service
    // or traffic-class byte) to destination and waits at most timeoutMs for its reply or for an
    // ICMP error quoting it. Answers to anyone else's echo are passed over. A destination of the
    // other family than the socket's is refused (11018). A fired cancel signal (also one fired
    // before the call) ends the wait at once with kStatusCancelled.
    EchoOutcome echo(const IpAddress& destination, uint16_t dataSize, uint8_t ttl,
                     uint8_t typeOfService, uint32_t timeoutMs, const CancelSignal* cancel = nullptr);

private:
    EchoSocket(int fd, bool raw, bool v6);

    int m_fd = -1;
    bool m_raw = false;
    bool m_v6 = false;
    uint16_t m_identifier = 0;  // raw only: the datagram socket's identifier is the kernel's
    uint16_t m_sequence = 0;    // last sequence number used
    int m_ttl = -1;             // TTL or hop limit set on the socket; -1 = the system's
    int m_typeOfService = -1;   // type of service or traffic class set; -1 = the system's
    std::vector<uint8_t> m_receive;  // receive buffer, grown to the largest answer expected
};

// The sockets of a caller that sends echo after echo (the poll thread), kept open from one echo
// to the next: opening and setting up a socket costs about as much as the echo itself. An answer
// that comes after its echo's time-out is passed over by the next echo's wait. One per thread.
class EchoSockets final {
public:
    explicit EchoSockets(EchoBackend backend) : m_backend(backend) {}

    EchoBackend backend() const { return m_backend; }
    // The socket for the family, opened on first use; null when none can be had (tried again
    // next time).
    EchoSocket* socketFor(IpAddress::Family family);
    void close();

private:
    EchoBackend m_backend;
    std::optional<EchoSocket> m_v4;
    std::optional<EchoSocket> m_v6;
};

}  // namespace tarvelin
