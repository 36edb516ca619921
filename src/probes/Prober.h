// Prober: sends many probes of one kind (ICMP echo, UDP to a port, TCP SYN to a port) at once
// and matches every answer to its probe by what the answer carries (ports, sequence, data), so
// that a trace or a poll round waits for its slowest answer instead of for the sum of them. UDP
// and TCP need no privilege: a socket per probe with its TTL set, and the routers' ICMP errors
// read from that socket's error queue (IP_RECVERR, IPV6_RECVERR). One Prober per thread.
#pragma once

#include "probes/EchoSocket.h"
#include "shared/ProbeKind.h"
#include "shared/IpAddress.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tarvelin {

class CancelSignal;

struct ProbeRequest {
    IpAddress destination;
    uint8_t ttl = 64;           // TTL or hop limit
    uint8_t typeOfService = 0;  // type of service or traffic class byte
    uint16_t dataSize = 0;      // data bytes of an echo or UDP datagram; a TCP SYN carries none
};

// How fast probes leave: at most `burst` of them within any `gapMicros`, that is `burst` back to
// back and then a pause, so that a router that limits the ICMP errors it sends (typically a
// burst of a few, then one every few milliseconds to one a second) answers every probe of a
// trace. The default, 8 within 10 ms, sends a 30-hop trace's first probes in 40 ms.
struct Pacing {
    uint16_t burst = 8;          // 0 counts as 1
    uint32_t gapMicros = 10000;  // 0: no pacing
};

class Prober final {
public:
    using Clock = std::chrono::steady_clock;
    using Ticket = uint64_t;  // names one probe sent by send(); never 0

    // backend: the ICMP socket for ICMP probes (datagram, or raw where datagram ICMP sockets are
    // not allowed, as EchoSocket opens them); UDP and TCP probes ignore it.
    Prober(ProbeKind kind, EchoBackend backend);
    ~Prober();
    Prober(Prober&&) noexcept;
    Prober& operator=(Prober&&) noexcept;
    Prober(const Prober&) = delete;
    Prober& operator=(const Prober&) = delete;

    const ProbeKind& kind() const;

    // Sends every probe (paced) and waits for all their outcomes, each probe's time-out counted
    // from its own send. The outcomes are in the probes' order: status 0 when the destination
    // answered (echo reply; UDP reply or port unreachable from the destination; TCP connect
    // completed or reset), an ICMP error's status with the node that sent it, 11010 for a
    // time-out, or a local failure (docs/probe-status.md). A fired cancel (also one fired
    // before the call) ends the wait at once: every outcome not yet known is kStatusCancelled.
    // Drops any probe still in flight from send().
    std::vector<EchoOutcome> run(std::span<const ProbeRequest> probes, uint32_t timeoutMs,
                                 const CancelSignal* cancel, const Pacing& pacing = {});

    // ---- One probe at a time, for a caller that decides what to send next from what came
    // back (the trace) ----

    struct Settled {
        Ticket ticket = 0;
        EchoOutcome outcome;
    };

    void setPacing(const Pacing& pacing);
    // The earliest time the pacing lets the next probe go (now or earlier: at once).
    Clock::time_point nextSendTime() const;
    // Sends the probe now, whatever the pacing says (it counts toward it). A probe that cannot
    // be sent is settled at once with its status; collect() hands it over like any other.
    Ticket send(const ProbeRequest& probe, uint32_t timeoutMs);
    // Waits until a probe has settled (answered, timed out), `until` has passed or the cancel
    // fires, and appends what has settled to `settled` (with nothing in flight it waits until
    // `until`). Returns false when the cancel fired: the probes in flight stay so until
    // forgotten.
    bool collect(Clock::time_point until, const CancelSignal* cancel, std::vector<Settled>& settled);
    // Stops waiting for a probe (its answer, should it still come, is passed over).
    void forget(Ticket ticket);
    void forgetAll();
    size_t inFlight() const;

    // UDP sockets stay bound this long after their probe settled, so that no new probe gets the
    // port of one whose late answer may still be on its way.
    static constexpr std::chrono::seconds kPortQuarantine{2};

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace tarvelin
