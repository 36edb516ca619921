// The traceroute: a worker thread per trace that probes hop after hop with a rising TTL and
// reports each hop to the window, then its completion code.
#pragma once

#include "shared/IpAddress.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tarvelin {

// One hop as the worker reports it.
struct HopReport {
    IpAddress address;           // node that answered; the unspecified one of the destination's
                                 // family without reply (0.0.0.0 or ::)
    std::string hostName;        // its reverse name; empty when off, address 0 or no name
    uint32_t status = 0;         // StatusCode of the hop's last attempt
    uint32_t roundTripTime = 0;  // ms; 0 without reply
    uint16_t hopNumber = 0;      // the TTL used
};

// Where a worker delivers its hops and its completion (the main window).
class TraceSink {
public:
    virtual ~TraceSink() = default;
    // Takes the hop at once (it becomes a row of the results table): the worker never waits for
    // the window.
    virtual void deliverHop(const HopReport& hop) = 0;
    // Queued: the worker does not wait.
    virtual void postCompletion(uint16_t code) = 0;
};

inline constexpr uint16_t kTraceNoReverseLookup = 0x0001;  // flags bit 0
inline constexpr uint16_t kTraceStopBit = 0x4000;          // flags bit 14, set by the worker
inline constexpr uint16_t kTraceAbortBit = 0x8000;         // flags bit 15, set by AbortTrace

// A running trace. The window owns it; the worker thread shares its state, so the request stays
// valid (and AbortTrace safe) whether or not the worker has ended. Destroying it aborts the
// worker if it still runs and joins it.
class TraceRequest final {
public:
    struct State;  // what the worker shares: settings, the flags word, the sink
    TraceRequest(std::shared_ptr<State> state, std::thread worker);
    ~TraceRequest();
    TraceRequest(const TraceRequest&) = delete;
    TraceRequest& operator=(const TraceRequest&) = delete;

    State& state() { return *m_state; }
    std::thread& worker() { return m_worker; }

private:
    std::shared_ptr<State> m_state;
    std::thread m_worker;
};

std::unique_ptr<TraceRequest> startTrace(TraceSink& sink, const std::string& host, uint32_t firstHop,
                                         uint32_t maxHops, uint8_t typeOfService, uint32_t timeoutMs,
                                         uint16_t retries, uint16_t flags);

// Sets the abort bit and waits until the worker has ended; returns at once when it already has.
void abortTrace(TraceRequest& request);

}  // namespace tarvelin
