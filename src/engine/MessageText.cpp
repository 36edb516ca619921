// Engine messages as texts.
#include "engine/MessageText.h"

#include "diagnosis/LinkFigures.h"
#include "diagnosis/RatingNames.h"

#include "shared/StringTable.h"
#include "shared/AddressScope.h"  // Who is: which addresses no WHOIS server knows

namespace tarvelin {

namespace {

// An index past the end gives an empty string, so a message sent with too few arguments still
// yields a text, with a gap where the argument belongs, instead of reading outside the vector.
std::string arg(const Message& m, size_t i) { return i < m.args.size() ? m.args[i] : std::string(); }

}  // namespace

// Picks the text by m.id alone; the other fields count only where their case reads them.
// whoisReply matters to WhoisFailed alone and may be null for every other id.
std::string messageText(const Message& m, const WhoisReplyEvent* whoisReply, const TextCatalog& texts)
{
    const auto fixed = [&texts](std::string_view english) { return tableText(texts, english); };
    switch (m.id) {
    case MessageId::Status:
        return statusMessage(m.code, texts);
    case MessageId::Pinging:
        return fixed(text::kPinging);
    case MessageId::PingSuccess:
        return fixed(text::kPingSuccess);
    case MessageId::PingError:
        return fixed(text::kPingError);
    case MessageId::TraceFailed:
        return fixed(text::kTraceFailed);
    case MessageId::TraceRunning:
        return fixed(text::kTraceRunning);
    case MessageId::TraceSuccessful:
        return fixed(text::kTraceSuccessful);
    case MessageId::DnsRunning:
        return fixed(text::kDnsRunning);
    case MessageId::DnsFailed:
        return fixed(text::kDnsFailed);
    case MessageId::DnsSuccessful:
        return fixed(text::kDnsSuccessful);
    case MessageId::WhoisRunning:
        // The pattern is looked up first and filled afterwards: the host varies from message to
        // message, so a sentence already filled in could not serve as a lookup text.
        return formatText(fixed(text::kWhoisRunning), {arg(m, 0)});
    case MessageId::WhoisSuccessful:
        return fixed(text::kWhoisSuccessful);
    case MessageId::WhoisFailed:
        if (whoisReply)
            return whoisFailureText(whoisReply->outcome, whoisReply->host, whoisReply->server, whoisReply->options,
                                    texts);
        // The message itself holds no reason for the failure, so without the reply event there is
        // nothing to tell and the text is empty.
        return {};
    case MessageId::PollPinging:
        return formatText(fixed(text::kPollPinging), {arg(m, 0)});
    case MessageId::PollHalted:
        return fixed(text::kPollHalted);
    case MessageId::Verdict:
        // Here code is a rating, not a StatusCode: a Link Test that rated its host 7 sends code 7,
        // and the name for 7 is looked up in the catalog passed in.
        return verdictText(arg(m, 0), ratingName(static_cast<int>(m.code), texts), m.figures, texts);
    case MessageId::LinkTestStopped:
        return fixed(text::kLinkTestStopped);
    case MessageId::LinkTestTraceTooLong:
        return fixed(text::kLinkTestTraceTooLong);
    case MessageId::LinkTestPollTooLong:
        return fixed(text::kLinkTestPollTooLong);
    case MessageId::LinkTestInternalError:
        return fixed(text::kLinkTestInternalError);
    }
    // Reached only by an id that matches no case, such as a number cast to MessageId.
    return {};
}

// An empty result means the address is public and there is nothing to explain. The kind is judged
// from address while shown is only printed, so both must stand for the same host.
std::string whoisNotAskedText(const IpAddress& address, std::string_view shown, const TextCatalog& texts)
{
    // One whole sentence for each kind of address, so that a translation can put the address
    // where its language wants it.
    std::string sentence;
    switch (addressScope(address)) {
    case AddressScope::Public:
        return {};
    case AddressScope::Private:
    case AddressScope::UniqueLocal:
        // The adjacent literals join into one string before the call: moving the break changes
        // nothing, changing a word changes the text looked up.
        sentence = texts.translate("MessageText", "%s is a private address of a home or company network; no WHOIS "
                                                  "server knows its owner, so none was asked.");
        break;
    case AddressScope::SharedCgnat:
        sentence = texts.translate("MessageText", "%s is in the range providers share among their customers "
                                                  "(carrier-grade NAT): it belongs to your provider's network; no "
                                                  "WHOIS server knows its owner, so none was asked.");
        break;
    case AddressScope::LinkLocal:
        sentence = texts.translate("MessageText", "%s is a link-local address, valid only on its own network link; "
                                                  "no WHOIS server knows its owner, so none was asked.");
        break;
    case AddressScope::Loopback:
        sentence = texts.translate("MessageText", "%s is this computer's own (loopback) address; no WHOIS server "
                                                  "knows its owner, so none was asked.");
        break;
    case AddressScope::Unspecified:
    case AddressScope::Multicast:
    case AddressScope::Reserved:
        sentence = texts.translate("MessageText", "%s is no address of a host on the Internet; no WHOIS server "
                                                  "knows its owner, so none was asked.");
        break;
    }
    // The marker is filled after translation, so a translated sentence needs its own %s or the
    // address is not shown.
    return formatText(sentence, {shown});
}

}  // namespace tarvelin
