// The traceroute worker: probes hop after hop with a rising TTL, hands each hop to the window,
// and posts exactly one completion code however it ends.
#include "probes/Traceroute.h"

#include "shared/StatusCodes.h"

#include "probes/EchoSocket.h"
#include "probes/NameService.h"
#include "shared/CancelSignal.h"

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

namespace tarvelin {

namespace {

constexpr uint32_t kMaximumHopsExceeded = kStatusMaximumHopsExceeded;
constexpr uint32_t kDnsLookupFailed = kStatusDnsLookupFailed;
constexpr uint32_t kTraceAborted = kStatusTraceAborted;
// The TTL is one byte: past hop 255 the route is given up as too long.
constexpr uint32_t kLastTtl = 255;

bool goesOn(uint32_t status)
{
    return status == kStatusTimedOut || status == kStatusTtlExpired ||
           status == kStatusTtlExpiredReassembly;
}

}  // namespace

struct TraceRequest::State {
    State(TraceSink& s, std::string h) : sink(s), host(std::move(h)) {}

    TraceSink& sink;        // the window; it outlives the request, whose destructor joins
    const std::string host; // the request's own copy of the host text
    uint32_t firstHop = 1;  // TTL of the first hop (low 16 bits)
    uint32_t maxHops = 30;  // last hop number to probe
    uint8_t typeOfService = 0;
    uint32_t timeoutMs = 0;
    uint16_t retries = 0;   // echo attempts per hop
    std::atomic<uint16_t> flags{0};  // bit 0 no reverse lookups, 14 stop, 15 abort
    // Fired after the abort bit is set, so that the worker's echo wait or name lookup ends at
    // once instead of sitting out the hop's time-out.
    CancelSignal cancel;

    bool aborted() const { return (flags.load() & kTraceAbortBit) != 0; }
    void abort()
    {
        flags.fetch_or(kTraceAbortBit);
        cancel.fire();
    }
};

namespace {

// Probes the route; returns the completion code. code holds the code reached so far, so that an
// unexpected fault still posts a meaningful one.
void runTrace(TraceRequest::State& s, uint32_t& code)
{
    uint16_t hopNumber = uint16_t(s.firstHop & 0xffff);

    IpAddress destination;
    if (const auto literal = parseAddress(s.host)) {
        destination = *literal;
    } else if (auto answer = lookupName(s.host, &s.cancel); answer.found) {
        destination = answer.found->addresses.front();
    } else {
        // An abandoned lookup is an abort: the completion says so, not that the name failed.
        code = answer.abandoned ? kTraceAborted : kDnsLookupFailed;
        return;
    }
    auto socket = EchoSocket::open(echoBackend(), destination.family());
    // What a hop without an answer shows: the unspecified address of the route's family.
    const IpAddress nobody = destination.isV6() ? IpAddress::fromV6({}) : IpAddress::fromV4(0);
    if (!socket) {
        code = kStatusGeneralFailure;
        return;
    }

    const uint32_t lastHop = std::min(s.maxHops, kLastTtl);
    uint32_t status = 0;
    do {
        // Up to `retries` attempts; only a time-out is tried again.
        EchoOutcome outcome;
        outcome.status = kStatusTimedOut;
        if (s.retries == 0)
            outcome.status = kStatusBadRequest;  // nothing may be sent: the hop cannot be probed
        for (uint16_t attempt = 0; attempt < s.retries && !s.aborted(); ++attempt) {
            outcome = socket->echo(destination, 0, uint8_t(hopNumber & 0xff), s.typeOfService,
                                   s.timeoutMs, &s.cancel);
            if (outcome.status != kStatusTimedOut)
                break;
        }
        // Cancelled only by an abort, whose bit is already set: the hop is not reported and the
        // loop ends below, as it does for an abort seen after a time-out.
        if (outcome.status == kStatusTimedOut || outcome.status == kStatusCancelled)
            outcome = EchoOutcome{kStatusTimedOut, nobody, 0};
        status = outcome.status;

        HopReport hop;
        hop.address = outcome.address.family() == IpAddress::Family::None ? nobody : outcome.address;
        hop.status = status;
        hop.roundTripTime = outcome.roundTripMicros / 1000;
        hop.hopNumber = hopNumber;
        // Named before the status is judged, also a hop that ends the trace.
        if (!hop.address.isUnspecified() && (s.flags.load() & kTraceNoReverseLookup) == 0)
            hop.hostName = lookupAddress(hop.address, &s.cancel).name.value_or(std::string{});

        if (status != 0 && !goesOn(status))
            s.flags.fetch_or(kTraceStopBit);
        if ((s.flags.load() & (kTraceStopBit | kTraceAbortBit)) == 0)
            s.sink.deliverHop(hop);
        ++hopNumber;
    } while (hopNumber <= lastHop && status != 0 &&
             (s.flags.load() & (kTraceStopBit | kTraceAbortBit)) == 0);

    // Each rule overrides the ones before it.
    const uint16_t flags = s.flags.load();
    if (flags & kTraceStopBit)
        code = status;
    if (hopNumber > lastHop && goesOn(status))
        code = kMaximumHopsExceeded;
    if (flags & kTraceAbortBit)
        code = kTraceAborted;
}

void TraceWorker(const std::shared_ptr<TraceRequest::State>& state)
{
    // The lowest priority for this thread alone (on Linux a thread id names one thread).
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    uint32_t code = 0;
    try {
        runTrace(*state, code);
    } catch (...) {
        // Out of memory or a failing library call: post what was reached so far.
    }
    state->sink.postCompletion(uint16_t(code));
}

}  // namespace

TraceRequest::TraceRequest(std::shared_ptr<State> state, std::thread worker)
    : m_state(std::move(state)), m_worker(std::move(worker))
{
}

TraceRequest::~TraceRequest()
{
    if (!m_worker.joinable())
        return;
    if (m_worker.get_id() == std::this_thread::get_id()) {
        // Dropped by its own worker (a sink that handles the completion at once): the thread is
        // about to end by itself and cannot wait for itself.
        m_worker.detach();
        return;
    }
    m_state->abort();
    m_worker.join();
}

std::unique_ptr<TraceRequest> startTrace(TraceSink& sink, const std::string& host, uint32_t firstHop,
                                         uint32_t maxHops, uint8_t typeOfService, uint32_t timeoutMs,
                                         uint16_t retries, uint16_t flags)
{
    if (host.empty())
        return nullptr;
    try {
        auto state = std::make_shared<TraceRequest::State>(sink, host);
        state->firstHop = firstHop;
        state->maxHops = maxHops;
        state->typeOfService = typeOfService;
        state->timeoutMs = timeoutMs;
        state->retries = retries;
        state->flags.store(uint16_t(flags & ~kTraceAbortBit & ~kTraceStopBit));
        auto request = std::make_unique<TraceRequest>(state, std::thread{});
        // Stored in the request before anything can fail after the thread exists.
        request->worker() = std::thread([state] { TraceWorker(state); });
        return request;
    } catch (...) {
        return nullptr;  // no memory or no thread: nothing was started
    }
}

void abortTrace(TraceRequest& request)
{
    request.state().abort();
    if (request.worker().joinable() && request.worker().get_id() != std::this_thread::get_id())
        request.worker().join();
}

}  // namespace tarvelin
