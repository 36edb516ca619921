// Engine messages as texts.
#include "engine/MessageText.h"

#include "diagnosis/LinkFigures.h"

#include "shared/StringTable.h"
#include "shared/AddressScope.h"  // Who is: which addresses no WHOIS server knows

namespace tarvelin {

namespace {

// Turns an engine message into the English text to show, and words the reason why Who is asks no
// server about a non-public address. messageText picks a fixed text from the string table or fills
// a pattern with the message's arguments, read through arg, so that a missing argument becomes an
// empty insert instead of a read past the end. whoisNotAskedText works from the address's scope
// alone. Neither keeps state, and an empty string means there is nothing to say.
std::string arg(const Message& m, size_t i) { return i < m.args.size() ? m.args[i] : std::string(); }

}  // namespace

// The switch has no default: an id without a case ends at the empty string below it. m.code counts
// only for Status, and whoisReply only for WhoisFailed.
std::string messageText(const Message& m, const WhoisReplyEvent* whoisReply)
{
    switch (m.id) {
    case MessageId::Status:
        return std::string(statusMessage(m.code));
    case MessageId::Pinging:
        return std::string(text::kPinging);
    case MessageId::PingSuccess:
        return std::string(text::kPingSuccess);
    case MessageId::PingError:
        return std::string(text::kPingError);
    case MessageId::TraceFailed:
        return std::string(text::kTraceFailed);
    case MessageId::TraceRunning:
        return std::string(text::kTraceRunning);
    case MessageId::TraceSuccessful:
        return std::string(text::kTraceSuccessful);
    case MessageId::DnsRunning:
        return std::string(text::kDnsRunning);
    case MessageId::DnsFailed:
        return std::string(text::kDnsFailed);
    case MessageId::DnsSuccessful:
        return std::string(text::kDnsSuccessful);
    case MessageId::WhoisRunning:
        return formatText(text::kWhoisRunning, {arg(m, 0)});
    case MessageId::WhoisSuccessful:
        return std::string(text::kWhoisSuccessful);
    case MessageId::WhoisFailed:
        // The details of the failure come from the reply, not from the message's arguments;
        // without a reply the text stays empty.
        if (whoisReply)
            return whoisFailureText(whoisReply->outcome, whoisReply->host, whoisReply->server, whoisReply->options);
        return {};
    case MessageId::PollPinging:
        return formatText(text::kPollPinging, {arg(m, 0)});
    case MessageId::PollHalted:
        return std::string(text::kPollHalted);
    case MessageId::Verdict:
        // The third argument is optional and joins the second in one insert: "Fair" with figures
        // "40 ms" becomes "Fair: 40 ms", while a message with two arguments gives just "Fair".
        if (const std::string figures = arg(m, 2); !figures.empty())
            return formatText(text::kVerdict, {arg(m, 0), arg(m, 1) + ": " + figures});
        return formatText(text::kVerdict, {arg(m, 0), arg(m, 1)});
    case MessageId::LinkTestStopped:
        return std::string(text::kLinkTestStopped);
    case MessageId::LinkTestTraceTooLong:
        return std::string(text::kLinkTestTraceTooLong);
    case MessageId::LinkTestPollTooLong:
        return std::string(text::kLinkTestPollTooLong);
    case MessageId::LinkTestInternalError:
        return std::string(text::kLinkTestInternalError);
    }
    return {};
}

std::string whoisNotAskedText(const IpAddress& address, std::string_view shown)
{
    // Only ever points at string literals, so the view stays valid after the switch. A new scope
    // needs a case of its own, or the sentence loses its middle.
    std::string_view what;
    switch (addressScope(address)) {
    case AddressScope::Public:
        // Leaves before any formatting, so a caller can take an empty result as the sign that a
        // server may be asked.
        return {};
    case AddressScope::Private:
    case AddressScope::UniqueLocal:
        what = "is a private address of a home or company network";
        break;
    case AddressScope::SharedCgnat:
        what = "is in the range providers share among their customers (carrier-grade NAT): it belongs to your "
               "provider's network";
        break;
    case AddressScope::LinkLocal:
        what = "is a link-local address, valid only on its own network link";
        break;
    case AddressScope::Loopback:
        what = "is this computer's own (loopback) address";
        break;
    case AddressScope::Unspecified:
    case AddressScope::Multicast:
    case AddressScope::Reserved:
        what = "is no address of a host on the Internet";
        break;
    }
    return formatText("%s %s; no WHOIS server knows its owner, so none was asked.", {shown, what});
}

}  // namespace tarvelin
