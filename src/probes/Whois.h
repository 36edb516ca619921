// The WHOIS client: query term and query line, the TCP query itself with its time limits, the
// line-end conversion of the reply and the status texts of a failed query.
#pragma once

#include "shared/ProbeSettings.h"
#include "shared/TextCatalog.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

class CancelSignal;
class NameService;

// The reply buffer: the reply, the carriage returns the line-end conversion adds and a
// terminating NUL must all fit in it.
inline constexpr std::size_t kWhoisReplySize = 32767;
inline constexpr uint16_t kWhoisPort = 43;

// Where and how long a query may go.
struct WhoisOptions {
    uint16_t port = kWhoisPort;
    AddressFamily family = AddressFamily::Automatic;  // what the server's name resolves to
    std::size_t bufferSize = kWhoisReplySize;
    // Connecting to the server; without a limit of our own a silent server would hold the UI
    // thread for the kernel's SYN retries (minutes).
    std::chrono::milliseconds connectLimit{30000};
    // For the reply to begin.
    std::chrono::milliseconds replyWait{30000};
    // Between two pieces of the reply once it has begun: a server that stops sending without
    // closing ends the query after this long, and what was read so far is kept.
    std::chrono::milliseconds idleLimit{10000};
    // For the whole reply once it has begun, so that a server trickling a byte now and then
    // cannot hold the program either; what was read by then is kept.
    std::chrono::milliseconds readLimit{60000};
};

// The step of the query that failed.
enum class WhoisFailure {
    None,
    NoReverseName,     // the host is a dotted address without a name
    NoDot,             // the name has no dot, so there is no domain to ask about
    BadName,           // the query term holds control characters (would break the query line)
    ServerUnresolved,  // the server's name does not resolve
    Socket,            // no socket could be made
    Connect,           // the server refused, could not be reached, or did not answer in time
    Send,              // the query line could not be sent
    NoReply,           // nothing arrived within the reply wait
    Receive,           // the connection broke before any of the reply arrived
    Cancelled,         // the caller's cancel signal ended the query (closing the window)
};

struct WhoisOutcome {
    // Bytes of reply (0 or more), or -1 when the query failed.
    long bytes = -1;
    WhoisFailure failure = WhoisFailure::None;
    // The error number of the call that failed (errno, or 11021 when a name lookup failed); 0
    // when the failure has none (no dot, no reply in time).
    int error = 0;
    // The reply was cut to fit the buffer, or ended early (idle limit, broken connection).
    bool cut = false;
    bool stalled = false;
    // The name the query term came from (the reverse name of a dotted address).
    std::string name;

    bool ok() const { return bytes >= 0; }
};

// The host name's last two labels: the part after its second-to-last dot, the whole name when it
// has one dot, none when it has no dot. One trailing dot (a fully qualified name) is ignored.
std::optional<std::string> whoisQueryTerm(std::string_view name);

// "WHOIS <term>\r\n".
std::string whoisQueryLine(std::string_view term);

// Before every line feed a carriage return, also where one stands already (CR LF -> CR CR LF).
std::string convertLineEnds(std::string_view reply);
// The length of the text after convertLineEnds.
std::size_t convertedLength(std::string_view reply);

// The converted text as a text widget should show it: a widget that takes a lone carriage
// return for a line break of its own would show CR CR LF as a line and an empty line, so every
// run of carriage returns before a line feed becomes that one line feed. NUL bytes, which would
// have ended the text in the reply buffer, end it here too.
std::string displayLineEnds(std::string_view converted);

// Asks server (a name or a dotted address) about host's domain over TCP/IPv4. On success the
// reply's raw bytes are in reply, cut if need be at a line end so that they, their added carriage
// returns and a terminator fit options.bufferSize. On failure reply is empty. Reading stops, and
// the connection is closed, as soon as the buffer is full. cancel: once fired, the name lookups
// and every wait of the query end at once with WhoisFailure::Cancelled (error ECANCELED) and an
// empty reply. names: the resolver (null: the system's).
WhoisOutcome queryWhois(std::string_view server, std::string_view host, std::string& reply,
                        const WhoisOptions& options = {}, const CancelSignal* cancel = nullptr,
                        NameService* names = nullptr);

// The status text of a failed query, saying what went wrong, in the catalog's language.
std::string whoisFailureText(const WhoisOutcome& outcome, std::string_view host,
                             std::string_view server, const WhoisOptions& options = {},
                             const TextCatalog& texts = englishTexts());

}  // namespace tarvelin
