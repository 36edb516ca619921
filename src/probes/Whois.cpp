// The WHOIS client: one TCP/IPv4 query to port 43 with poll() and explicit time limits, the
// reply read into a bounded text, and the status texts of a failed query.
#include "probes/Whois.h"

#include "shared/StatusCodes.h"
#include "shared/StringTable.h"
#include "probes/NameService.h"
#include "shared/CancelSignal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvelin {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The socket of one query. Closing must not disturb the error of the call that failed, so the
// close keeps errno as it was.
class QuerySocket final {
public:
    explicit QuerySocket(int fd) : m_fd(fd) {}
    ~QuerySocket()
    {
        if (m_fd < 0)
            return;
        const int savedErrno = errno;
        ::close(m_fd);
        errno = savedErrno;
    }
    QuerySocket(const QuerySocket&) = delete;
    QuerySocket& operator=(const QuerySocket&) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd;
};

constexpr int kWaitCancelled = -2;

// Waits until fd is ready for events, the deadline has passed or cancel has fired: >0 ready,
// 0 time is up, -1 error (errno set), kWaitCancelled.
int waitFor(int fd, short events, Clock::time_point deadline, const CancelSignal* cancel)
{
    // A signal without a descriptor is only looked at, so the wait then goes in short steps.
    const bool cancelHasFd = cancel != nullptr && cancel->fd() >= 0;
    for (;;) {
        if (cancel != nullptr && cancel->fired())
            return kWaitCancelled;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        long long ms = std::clamp<long long>(left.count(), 0, INT_MAX);
        if (cancel != nullptr && !cancelHasFd)
            ms = std::min(ms, 20LL);
        pollfd entries[2] = {{fd, events, 0}, {cancelHasFd ? cancel->fd() : -1, POLLIN, 0}};
        const int ready = ::poll(entries, cancelHasFd ? 2 : 1, static_cast<int>(ms));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0 && entries[0].revents == 0)
            continue;  // only the signal: seen at the top
        if (ready == 0 && cancel != nullptr && !cancelHasFd && Clock::now() < deadline)
            continue;  // one of the short steps
        return ready;
    }
}

WhoisOutcome failed(WhoisOutcome outcome, WhoisFailure failure, int error, std::string& reply)
{
    reply.clear();
    outcome.bytes = -1;
    outcome.failure = failure;
    outcome.error = error;
    return outcome;
}

std::string seconds(std::chrono::milliseconds limit)
{
    return std::to_string((limit.count() + 999) / 1000);
}

}  // namespace

std::optional<std::string> whoisQueryTerm(std::string_view name)
{
    if (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    const auto lastDot = name.rfind('.');
    if (lastDot == std::string_view::npos)
        return std::nullopt;
    // Scan back from the character before the last dot to the dot before it, if any.
    const auto previousDot = lastDot == 0 ? std::string_view::npos : name.rfind('.', lastDot - 1);
    const auto start = previousDot == std::string_view::npos ? 0 : previousDot + 1;
    return std::string(name.substr(start));
}

std::string whoisQueryLine(std::string_view term)
{
    return formatText(text::kWhoisQuery, {term});
}

std::size_t convertedLength(std::string_view reply)
{
    return reply.size() + static_cast<std::size_t>(std::count(reply.begin(), reply.end(), '\n'));
}

std::string convertLineEnds(std::string_view reply)
{
    std::string converted;
    converted.reserve(convertedLength(reply));
    for (char c : reply) {
        if (c == '\n')
            converted.push_back('\r');
        converted.push_back(c);
    }
    return converted;
}

std::string displayLineEnds(std::string_view converted)
{
    converted = converted.substr(0, converted.find('\0'));
    std::string shown;
    shown.reserve(converted.size());
    for (std::size_t i = 0; i < converted.size(); ++i) {
        if (converted[i] == '\r') {
            // The whole run at once: looking ahead again from each of its carriage returns would
            // take time in the square of its length (a reply of nothing else freezes the window).
            const std::size_t runEnd = std::min(converted.find_first_not_of('\r', i), converted.size());
            if (runEnd < converted.size() && converted[runEnd] == '\n') {
                shown.push_back('\n');
                i = runEnd;
            } else {
                shown.append(runEnd - i, '\r');
                i = runEnd - 1;
            }
            continue;
        }
        shown.push_back(converted[i]);
    }
    return shown;
}

WhoisOutcome queryWhois(std::string_view server, std::string_view host, std::string& reply,
                        const WhoisOptions& options, const CancelSignal* cancel, NameService* names)
{
    NameService& resolver = names != nullptr ? *names : systemNameService();
    WhoisOutcome outcome;
    reply.clear();
    const auto cancelled = [&] {
        return failed(std::move(outcome), WhoisFailure::Cancelled, ECANCELED, reply);
    };

    // The name whose domain is asked about: a dotted address stands for its reverse name.
    const std::string_view hostText = trimmed(host);
    if (const auto address = parseAddress(hostText)) {
        auto answer = resolver.lookupAddress(*address, cancel);
        if (answer.abandoned)
            return cancelled();
        if (!answer.name)
            return failed(std::move(outcome), WhoisFailure::NoReverseName, kStatusDnsLookupFailed, reply);
        outcome.name = std::move(*answer.name);
    } else {
        outcome.name = std::string(hostText);
    }

    const auto term = whoisQueryTerm(outcome.name);
    if (!term)
        return failed(std::move(outcome), WhoisFailure::NoDot, 0, reply);
    // The term goes into a line-based protocol: a line break or other control character in it
    // would let the text add lines of its own to the query.
    if (std::any_of(term->begin(), term->end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return failed(std::move(outcome), WhoisFailure::BadName, 0, reply);
    const std::string line = whoisQueryLine(*term);

    IpAddress serverAddress;
    const std::string_view serverText = trimmed(server);
    if (const auto literal = parseAddress(serverText)) {
        serverAddress = *literal;
    } else {
        const auto answer = resolver.lookupName(serverText, options.family, cancel);
        if (answer.abandoned)
            return cancelled();
        const auto& found = answer.found;
        if (!found || found->addresses.empty())
            return failed(std::move(outcome), WhoisFailure::ServerUnresolved,
                          found ? 0 : int(kStatusDnsLookupFailed), reply);
        serverAddress = found->addresses.front();
    }

    // The server over the family of its address (the first the resolver gave).
    const bool v6 = serverAddress.isV6();
    QuerySocket socket(::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0)
        return failed(std::move(outcome), WhoisFailure::Socket, errno, reply);

    sockaddr_storage peer{};
    socklen_t peerSize = 0;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&peer);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(options.port);
        std::memcpy(&in6->sin6_addr, serverAddress.bytes().data(), 16);
        peerSize = sizeof(sockaddr_in6);
    } else {
        auto* in = reinterpret_cast<sockaddr_in*>(&peer);
        in->sin_family = AF_INET;
        in->sin_port = htons(options.port);
        in->sin_addr.s_addr = serverAddress.v4();
        peerSize = sizeof(sockaddr_in);
    }
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&peer), peerSize) < 0) {
        if (errno != EINPROGRESS)
            return failed(std::move(outcome), WhoisFailure::Connect, errno, reply);
        const int ready =
            waitFor(socket.fd(), POLLOUT, Clock::now() + options.connectLimit, cancel);
        if (ready == kWaitCancelled)
            return cancelled();
        if (ready < 0)
            return failed(std::move(outcome), WhoisFailure::Connect, errno, reply);
        if (ready == 0)
            return failed(std::move(outcome), WhoisFailure::Connect, ETIMEDOUT, reply);
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) < 0)
            error = errno;
        if (error != 0)
            return failed(std::move(outcome), WhoisFailure::Connect, error, reply);
    }

    // The line is short and the socket fresh, so one send takes it whole; the loop only guards
    // against a partial send of a non-blocking socket.
    for (std::size_t sent = 0; sent < line.size();) {
        const ssize_t n = ::send(socket.fd(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int ready =
                waitFor(socket.fd(), POLLOUT, Clock::now() + options.connectLimit, cancel);
            if (ready == kWaitCancelled)
                return cancelled();
            if (ready > 0)
                continue;
            return failed(std::move(outcome), WhoisFailure::Send, ready == 0 ? ETIMEDOUT : errno,
                          reply);
        }
        if (n < 0)
            return failed(std::move(outcome), WhoisFailure::Send, errno, reply);
        sent += static_cast<std::size_t>(n);
    }

    // Room for the reply with its added carriage returns; one byte stays for the terminator.
    const std::size_t room = options.bufferSize > 0 ? options.bufferSize - 1 : 0;
    std::size_t used = 0;
    bool begun = false;
    auto deadline = Clock::now() + options.replyWait;
    Clock::time_point readEnd{};
    char chunk[4096];
    for (;;) {
        const int ready = waitFor(socket.fd(), POLLIN, deadline, cancel);
        if (ready == kWaitCancelled)
            return cancelled();
        if (ready == 0 && !begun)
            return failed(std::move(outcome), WhoisFailure::NoReply, 0, reply);
        if (ready == 0) {
            outcome.stalled = true;
            break;
        }
        const ssize_t n = ready < 0 ? -1 : ::recv(socket.fd(), chunk, sizeof chunk, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n < 0) {
            // A broken connection before any data is a failure; after some, what came is kept.
            if (!begun)
                return failed(std::move(outcome), WhoisFailure::Receive, errno, reply);
            outcome.cut = true;
            break;
        }
        if (n == 0)
            break;  // the server has closed: the reply is complete
        const auto now = Clock::now();
        if (!begun)
            readEnd = now + options.readLimit;
        begun = true;
        deadline = std::min(now + options.idleLimit, readEnd);

        bool full = false;
        for (ssize_t i = 0; i < n; ++i) {
            const std::size_t cost = chunk[i] == '\n' ? 2 : 1;
            if (used + cost > room) {
                full = true;
                break;
            }
            reply.push_back(chunk[i]);
            used += cost;
        }
        if (full) {
            // Cut after the last whole line that fits; a single line longer than the buffer is
            // cut where the room ends.
            const auto lastLineEnd = reply.rfind('\n');
            if (lastLineEnd != std::string::npos)
                reply.resize(lastLineEnd + 1);
            outcome.cut = true;
            break;
        }
    }

    outcome.bytes = static_cast<long>(reply.size());
    return outcome;
}

std::string whoisFailureText(const WhoisOutcome& outcome, std::string_view host,
                             std::string_view server, const WhoisOptions& options, const TextCatalog& texts)
{
    const std::string port = std::to_string(options.port);
    switch (outcome.failure) {
    case WhoisFailure::None:
        break;
    case WhoisFailure::NoReverseName:
        return formatText(texts.translate("Whois", "Who is failed: %s has no host name to ask about"),
                          {trimmed(host)});
    case WhoisFailure::NoDot:
        return formatText(texts.translate("Whois", "Who is failed: \"%s\" has no dot, so it names no domain"),
                          {outcome.name});
    case WhoisFailure::BadName:
        return texts.translate("Whois", "Who is failed: the host name holds characters that cannot be sent");
    case WhoisFailure::ServerUnresolved:
        return formatText(texts.translate("Whois", "Who is failed: the WHOIS server %s could not be found"),
                          {server});
    case WhoisFailure::Socket:
        return formatText(texts.translate("Whois", "Who is failed: no network socket could be made (%s)"),
                          {std::strerror(outcome.error)});
    case WhoisFailure::Connect:
        if (outcome.error == ECONNREFUSED)
            return formatText(
                texts.translate("Whois", "Who is failed: the WHOIS server %s refused the connection (port %s)"),
                {server, port});
        if (outcome.error == ETIMEDOUT)
            return formatText(texts.translate("Whois", "Who is failed: the WHOIS server %s did not answer the "
                                                       "connection within %s seconds"),
                              {server, seconds(options.connectLimit)});
        return formatText(texts.translate("Whois", "Who is failed: no connection to the WHOIS server %s (%s)"),
                          {server, std::strerror(outcome.error)});
    case WhoisFailure::Send:
        return formatText(texts.translate("Whois", "Who is failed: the query could not be sent to %s (%s)"),
                          {server, std::strerror(outcome.error)});
    case WhoisFailure::NoReply:
        return formatText(texts.translate("Whois", "Who is failed: no reply from %s within %s seconds"),
                          {server, seconds(options.replyWait)});
    case WhoisFailure::Receive:
        return formatText(texts.translate("Whois", "Who is failed: the connection to %s broke off (%s)"),
                          {server, std::strerror(outcome.error)});
    case WhoisFailure::Cancelled:
        return texts.translate("Whois", "Who is cancelled");
    }
    return texts.translate("Whois", "Who is failed");
}

}  // namespace tarvelin
