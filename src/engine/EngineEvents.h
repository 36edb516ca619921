// What the engine tells its front ends: typed events, each naming the operation it belongs to.
// No event carries a formatted sentence: a status is a message id with its arguments (or a
// StatusCode), and each front end turns it into its own text.
#pragma once

#include "diagnosis/LinkFigures.h"
#include "probes/Traceroute.h"
#include "probes/Whois.h"
#include "results/ResultsTable.h"
#include "shared/IpAddress.h"
#include "shared/ProbeKind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvelin {

enum class OperationKind : uint8_t { Ping, Trace, Poll, Lookup, Whois, LinkTest };

// Raised for every operation started; 0 is no operation.
using OperationId = uint64_t;

// What a status line would say; the arguments fill the message's %s markers in order.
enum class MessageId : uint16_t {
    Status,           // code: a StatusCode's own message
    Pinging,          // Ping: the echo is on its way
    PingSuccess,
    PingError,        // no attempt could be made
    TraceFailed,      // the trace could not be started
    TraceRunning,
    TraceSuccessful,  // the destination answered the trace
    DnsRunning,
    DnsFailed,
    DnsSuccessful,
    WhoisRunning,     // args: the host
    WhoisSuccessful,
    WhoisFailed,      // the outcome comes with the WhoisReplyEvent
    PollPinging,      // args: the address polled now
    PollHalted,
    Verdict,          // args: the tested host; code: its rating (0..7); figures: the figures behind it
    LinkTestStopped,
    LinkTestTraceTooLong,
    LinkTestPollTooLong,
    LinkTestInternalError,
};

struct Message {
    MessageId id = MessageId::Status;
    uint32_t code = 0;               // MessageId::Status: the StatusCode; MessageId::Verdict: the rating
    std::vector<std::string> args;
    LinkFigures figures{};           // MessageId::Verdict: the basic test's figures

    friend bool operator==(const Message&, const Message&) = default;
};

struct StartedEvent {
    OperationId op = 0;
    OperationKind kind = OperationKind::Ping;
    OperationId parent = 0;  // the Link Test that runs it, 0 when started on its own
};

struct StatusEvent {
    OperationId op = 0;
    OperationKind kind = OperationKind::Ping;
    Message message;
};

// The Link Test's progress bar: position of maximum.
struct ProgressEvent {
    OperationId op = 0;
    int position = 0;
    int maximum = 0;
};

// A row was added or changed, or the rows were replaced or removed.
struct RowsEvent {
    TableChange change;
};

// A hop of a trace, as it was found (it is also a row of the results by now).
struct HopEvent {
    OperationId op = 0;
    HopReport hop;
};

// One poll probe that landed in the results (its row's figures are counted by now): what a
// recording, a metrics feed or an alert needs of it, without reading the row back.
struct ProbeEvent {
    OperationId op = 0;
    size_t row = 0;             // the row's index in the results when the probe went out
    uint16_t hop = 0;           // a trace row's hop number, 0 for other rows
    IpAddress address;          // the host probed
    int64_t sentMs = 0;         // wall clock when it went out, ms since the epoch (UTC)
    std::optional<uint32_t> roundTripMicros;  // none: lost
    ProbeKind probe;            // what it sent

    friend bool operator==(const ProbeEvent&, const ProbeEvent&) = default;
};

// The WHOIS query's reply (raw bytes, empty when it failed) and how it went.
struct WhoisReplyEvent {
    OperationId op = 0;
    std::string host;
    std::string server;
    WhoisOptions options;
    WhoisOutcome outcome;
    std::string reply;
};

// The last event of every operation. outcome: 0 done, else the StatusCode it ended with
// (kStatusCancelled when it was stopped or called off).
struct EndedEvent {
    OperationId op = 0;
    OperationKind kind = OperationKind::Ping;
    uint32_t outcome = 0;
    OperationId parent = 0;
};

using EngineEvent = std::variant<StartedEvent, StatusEvent, ProgressEvent, RowsEvent, HopEvent, ProbeEvent,
                                 WhoisReplyEvent, EndedEvent>;

// A front end. Events come on the thread of the operation that raised them (or of the caller
// that started or stopped it), in the order each operation raised them; a listener takes note
// and returns at once: it never waits for a window.
class EngineListener {
public:
    virtual ~EngineListener() = default;
    virtual void onEngineEvent(const EngineEvent& event) = 0;
};

}  // namespace tarvelin
