// The diagnosis of a polled route: the rule of Diagnosis.h, the parts of the route, the texts.
#include "diagnosis/Diagnosis.h"

#include "shared/AddressScope.h"
#include "shared/StringTable.h"

#include <algorithm>
#include <cctype>

namespace tarvelin {

namespace {

// What the decision reads of one row, worked out once.
struct HopState {
    bool usable = false;    // polled with at least kMinEchoes echoes
    bool answered = false;  // at least one poll echo answered
    uint32_t lost = 0;
    bool lossy = false;     // loses echoes (the rule's thresholds)
    uint32_t base = 0;      // lowest average of the answering hops before it; 0 for none
    bool delayed = false;   // adds delay over base
};

bool losesEchoes(const HopFigures& h)
{
    const uint32_t lost = h.sent - std::min(h.received, h.sent);
    return lost >= kMinLostEchoes && uint64_t(lost) * 100 >= uint64_t(kLossPercent) * h.sent;
}

std::string lowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The name is the domain or a name inside it (letters compared without case, a root dot ignored).
bool inDomain(std::string_view name, std::string_view domain)
{
    if (domain.empty() || name.empty())
        return false;
    if (name.back() == '.')
        name.remove_suffix(1);
    const std::string n = lowerCase(name);
    const std::string d = lowerCase(domain);
    return n == d || (n.size() > d.size() && n.compare(n.size() - d.size(), d.size(), d) == 0 &&
                      n[n.size() - d.size() - 1] == '.');
}

void assignParts(Diagnosis& diagnosis, const std::vector<HopFigures>& hops, std::string_view providerDomain)
{
    // The home network: the leading hops on home addresses (silent ones between them included),
    // unless the provider's name on one says it is the provider's.
    size_t homeEnd = 0;
    for (size_t i = 0; i < hops.size(); ++i) {
        if (hops[i].silent)
            continue;
        if (!isHomeNetworkAddress(hops[i].address) || inDomain(hops[i].hostName, providerDomain))
            break;
        homeEnd = i + 1;
    }
    // The provider's network: the AS of the first public hop, the provider's end of the line.
    for (size_t i = homeEnd; i < hops.size() && !diagnosis.provider; ++i) {
        if (hops[i].silent || addressScope(hops[i].address) != AddressScope::Public)
            continue;
        if (!hops[i].owner)
            break;  // its AS is unknown: the provider's domain alone tells
        diagnosis.provider = hops[i].owner;
    }
    // A hop is the provider's when it is in that AS, or, where its AS is unknown, named in the
    // provider's domain. The provider's part runs from the home network to its last hop.
    const auto providers = [&](const HopFigures& h) {
        if (diagnosis.provider && h.owner)
            return h.owner->asn == diagnosis.provider->asn ||
                   std::find(h.owner->origins.begin(), h.owner->origins.end(), diagnosis.provider->asn) !=
                       h.owner->origins.end();
        return inDomain(h.hostName, providerDomain);
    };
    std::optional<size_t> providerLast;
    for (size_t i = homeEnd; i < hops.size(); ++i)
        if (!hops[i].silent && providers(hops[i]))
            providerLast = i;
    for (size_t i = 0; i < hops.size(); ++i) {
        RoutePart& part = diagnosis.hops[i].part;
        if (i < homeEnd)
            part = RoutePart::Home;
        else if (!providerLast)
            part = RoutePart::Unknown;
        else
            part = i <= *providerLast ? RoutePart::Provider : RoutePart::Beyond;
    }
    if (diagnosis.reachesServer)
        diagnosis.hops.back().part = RoutePart::Server;
}

// The finding of a hop when the route as a whole cannot tell.
HopFinding findingUntold(const HopFigures& h)
{
    if (h.silent)
        return HopFinding::Silent;
    if (h.sent < kMinEchoes)
        return HopFinding::TooFewEchoes;
    const bool delayedAlone = h.averageMs && *h.averageMs >= kDelayRiseMs;
    return h.received == 0 || losesEchoes(h) || delayedAlone ? HopFinding::CannotTell : HopFinding::NoTrouble;
}

// The texts. Each sentence and phrase is one text of the catalog with its figures as %s (which
// keep their order), so that a translation words the whole of it; joined, the English ones read
// as they always have.
std::string number(uint32_t n) { return std::to_string(n); }

// What carries on: loss, delay or both; a trouble with neither is named as delay.
enum class Kind : uint8_t { Loss, Delay, Both };
Kind kindOf(const Trouble& t) { return t.loss && t.delay ? Kind::Both : t.loss ? Kind::Loss : Kind::Delay; }

//: Where the figures end, after "reaches"/"carries on to": the server, the last hop polled, or
//: the end of the route
std::string endPhrase(const Diagnosis& d, const TextCatalog& texts)
{
    if (d.reachesServer)
        return texts.translate("Diagnosis", "the server");
    if (d.end)
        return formatText(texts.translate("Diagnosis", "the last hop polled (hop %s)"), {number(d.hops[*d.end].hop)});
    return texts.translate("Diagnosis", "the end of the route");
}

// "hop 4 (the link from hop 3 to hop 4)", or the server itself: after "begins at".
std::string wherePhrase(const Diagnosis& d, size_t i, const TextCatalog& texts)
{
    const HopDiagnosis& h = d.hops[i];
    if (h.part == RoutePart::Server)
        return formatText(texts.translate("Diagnosis", "the game server itself (hop %s)"), {number(h.hop)});
    const uint16_t before = i > 0 ? d.hops[i - 1].hop : static_cast<uint16_t>(h.hop > 0 ? h.hop - 1 : 0);
    if (before == 0)
        return formatText(texts.translate("Diagnosis", "hop %s (the link from this computer to hop %s)"),
                          {number(h.hop), number(h.hop)});
    return formatText(texts.translate("Diagnosis", "hop %s (the link from hop %s to hop %s)"),
                      {number(h.hop), number(before), number(h.hop)});
}

// " (AS 64500 EXAMPLE-NET)" when the network is known.
std::string inBrackets(const std::optional<NetworkOwner>& owner)
{
    return owner ? " (" + networkOwnerText(*owner) + ")" : std::string();
}

// The network a hop is in, when it is known and is not the provider's: ", in AS 64510 TRANSIT-NET".
std::string otherNetwork(const Diagnosis& d, const HopDiagnosis& h, const TextCatalog& texts)
{
    if (!h.owner || (d.provider && h.owner->asn == d.provider->asn))
        return {};
    //: After where the trouble begins: the network of that hop
    return formatText(texts.translate("Diagnosis", ", in %s"), {networkOwnerText(*h.owner)});
}

// Whose part of the route the hop is in, after where the trouble begins.
std::string partPhrase(const Diagnosis& d, size_t i, const TextCatalog& texts)
{
    const HopDiagnosis& h = d.hops[i];
    switch (h.part) {
    case RoutePart::Home:
        return texts.translate("Diagnosis", ", in your home network");
    case RoutePart::Provider:
        //: %s: the provider's network in brackets, " (AS 64500 EXAMPLE-NET)", or nothing
        return formatText(texts.translate("Diagnosis", ", in your provider's network%s"), {inBrackets(d.provider)});
    case RoutePart::Beyond:
        //: First %s: the hop's own network (", in AS 64510 TRANSIT-NET") or nothing; then the
        //: provider's network in brackets or nothing
        return formatText(texts.translate("Diagnosis", "%s, beyond your provider's network%s"),
                          {otherNetwork(d, h, texts), inBrackets(d.provider)});
    case RoutePart::Unknown:
        //: %s: the hop's own network (", in AS 64510 TRANSIT-NET") or nothing
        return formatText(texts.translate("Diagnosis", "%s, beyond your home network"), {otherNetwork(d, h, texts)});
    case RoutePart::Server:
        return otherNetwork(d, h, texts);
    }
    return {};
}

std::string advice(const Diagnosis& d, size_t i, const TextCatalog& texts)
{
    const HopDiagnosis& h = d.hops[i];
    switch (h.part) {
    case RoutePart::Home:
        return texts.translate("Diagnosis", "Check the Wi-Fi, the cables and the router before writing to anyone.");
    case RoutePart::Provider:
        return texts.translate("Diagnosis", "Send this report to your provider.");
    case RoutePart::Beyond:
        if (!otherNetwork(d, h, texts).empty())
            //: %s: the network the trouble begins in, "AS 64510 TRANSIT-NET"
            return formatText(texts.translate("Diagnosis", "Send this report to your provider all the same: it can "
                                                           "pass it on to %s."),
                              {networkOwnerText(*h.owner)});
        return texts.translate("Diagnosis", "Send this report to your provider all the same: it can pass it on to "
                                            "the network concerned.");
    case RoutePart::Server:
        return texts.translate("Diagnosis", "Tell the game's support.");
    case RoutePart::Unknown:
        break;
    }
    return texts.translate("Diagnosis", "Send this report to your provider: it can pass it on if the trouble lies "
                                        "beyond its network.");
}

// The first clause of the finding: what reaches the end, and where it begins (end, where, part).
std::string beginsClause(Kind kind, const std::string& end, const std::string& where, const std::string& part,
                         const TextCatalog& texts)
{
    //: %s: where the figures end ("the server"), where it begins ("hop 4 (the link from hop 3 to
    //: hop 4)"), whose network that is (", in your provider's network") or nothing
    switch (kind) {
    case Kind::Loss:
        return formatText(texts.translate("Diagnosis", "The loss that reaches %s begins at %s%s"), {end, where, part});
    case Kind::Delay:
        return formatText(texts.translate("Diagnosis", "The delay that reaches %s begins at %s%s"), {end, where, part});
    case Kind::Both:
        return formatText(texts.translate("Diagnosis", "The loss and delay that reach %s begin at %s%s"),
                          {end, where, part});
    }
    return {};
}

// The first clause when no hop before the first one that answered was tested (end, hop).
std::string showsFromClause(Kind kind, const std::string& end, uint16_t hop, const TextCatalog& texts)
{
    //: %s: where the figures end ("the server"), then the hop's number
    switch (kind) {
    case Kind::Loss:
        return formatText(texts.translate("Diagnosis", "The loss that reaches %s shows from hop %s on, the first hop "
                                                       "that answered the test, so it may begin anywhere before it, "
                                                       "your home network included"),
                          {end, number(hop)});
    case Kind::Delay:
        return formatText(texts.translate("Diagnosis", "The delay that reaches %s shows from hop %s on, the first hop "
                                                       "that answered the test, so it may begin anywhere before it, "
                                                       "your home network included"),
                          {end, number(hop)});
    case Kind::Both:
        return formatText(texts.translate("Diagnosis", "The loss and delay that reach %s show from hop %s on, the "
                                                       "first hop that answered the test, so they may begin anywhere "
                                                       "before it, your home network included"),
                          {end, number(hop)});
    }
    return {};
}

// The second clause, when loss and delay begin at different hops (where, part).
std::string secondClause(Kind kind, const std::string& where, const std::string& part, const TextCatalog& texts)
{
    if (kind == Kind::Loss)
        return formatText(texts.translate("Diagnosis", "; the loss begins at %s%s"), {where, part});
    return formatText(texts.translate("Diagnosis", "; the delay begins at %s%s"), {where, part});
}

}  // namespace

bool isHomeNetworkAddress(const IpAddress& address)
{
    const auto& b = address.bytes();
    if (address.isV4()) {
        return b[0] == 10 || (b[0] == 172 && (b[1] & 0xf0) == 16) || (b[0] == 192 && b[1] == 168) ||
               (b[0] == 100 && (b[1] & 0xc0) == 64) || (b[0] == 169 && b[1] == 254) || b[0] == 127;
    }
    if (address.isV6()) {
        const bool loopback = std::all_of(b.begin(), b.end() - 1, [](uint8_t x) { return x == 0; }) && b[15] == 1;
        return (b[0] & 0xfe) == 0xfc || (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) || loopback;
    }
    return false;
}

std::vector<HopFigures> hopFigures(const std::vector<ResultRow>& rows)
{
    std::vector<HopFigures> hops;
    hops.reserve(rows.size());
    for (const ResultRow& row : rows) {
        HopFigures h;
        h.hop = row.hop;
        h.address = row.address;
        h.hostName = row.hostName;
        h.silent = row.silent;
        h.sent = row.counts.sent;
        h.received = row.counts.received;
        h.owner = row.owner;
        if (row.counts.received > 0)
            h.averageMs = row.averageMs;
        hops.push_back(std::move(h));
    }
    return hops;
}

Diagnosis diagnoseRoute(const std::vector<HopFigures>& hops, const IpAddress& server, std::string_view providerDomain)
{
    Diagnosis d;
    for (const HopFigures& h : hops)
        d.hops.push_back(HopDiagnosis{h.hop, h.address, h.hostName, HopFinding::NoTrouble, {}, RoutePart::Unknown, h.owner});
    d.reachesServer = !hops.empty() && !server.isUnspecified() && hops.back().address == server;
    assignParts(d, hops, providerDomain);

    // The end of the figures: the last hop polled.
    for (size_t i = hops.size(); i-- > 0;) {
        if (!hops[i].silent && hops[i].sent > 0) {
            d.end = i;
            break;
        }
    }

    // What the figures cannot tell.
    const bool anyAnswer = std::any_of(hops.begin(), hops.end(), [](const HopFigures& h) {
        return !h.silent && h.received > 0;
    });
    // A route has at most a few dozen hops: a pairwise look is enough.
    for (size_t i = 0; i < hops.size() && d.repeated.empty(); ++i) {
        if (hops[i].silent || hops[i].address.isUnspecified())
            continue;
        for (size_t j = 0; j < i && d.repeated.empty(); ++j)
            if (!hops[j].silent && hops[j].address == hops[i].address)
                d.repeated = {hops[j].hop, hops[i].hop};
    }
    std::optional<Conclusion> untold;
    if (!anyAnswer)
        untold = Conclusion::NoAnswers;
    else if (!d.repeated.empty())
        untold = Conclusion::RouteChanged;
    else if (!d.end || hops[*d.end].sent < kMinEchoes)
        untold = Conclusion::TooFewEchoes;
    if (untold) {
        d.conclusion = *untold;
        for (size_t i = 0; i < hops.size(); ++i)
            d.hops[i].finding = findingUntold(hops[i]);
        return d;
    }
    const size_t end = *d.end;

    std::vector<HopState> state(hops.size());
    std::optional<uint32_t> lowest;  // lowest average so far
    for (size_t i = 0; i <= end; ++i) {
        const HopFigures& h = hops[i];
        HopState& s = state[i];
        s.usable = !h.silent && h.sent >= kMinEchoes;
        if (!s.usable)
            continue;
        s.answered = h.received > 0;
        s.lost = h.sent - std::min(h.received, h.sent);
        s.lossy = losesEchoes(h);
        s.base = lowest.value_or(0);
        if (s.answered && h.averageMs) {
            s.delayed = *h.averageMs >= s.base + kDelayRiseMs;
            lowest = std::min(lowest.value_or(*h.averageMs), *h.averageMs);
        }
    }

    // Loss carries on: the end loses echoes, no later answering hop answered every echo, and at
    // least half of the later hops lose echoes (the end counted among them).
    const auto lossCarriesOn = [&](size_t i) {
        if (!state[i].lossy || !state[end].lossy)
            return false;
        if (!state[i].answered && i != end)
            return false;  // no echo of its own answered: it tells nothing of the path (mostly a filter)
        size_t later = 0;
        size_t losing = 0;
        for (size_t j = i + 1; j <= end; ++j) {
            if (j != end && !(state[j].usable && state[j].answered))
                continue;  // a hop that answers no echoes of its own tells nothing of the path
            if (j != end && state[j].lost == 0)
                return false;
            ++later;
            losing += state[j].lossy ? 1 : 0;
        }
        return 2 * losing >= later;
    };
    // Delay carries on: every later answering hop stays half a rise above the level before it.
    const auto delayCarriesOn = [&](size_t i) {
        if (!state[i].delayed)
            return false;
        for (size_t j = i + 1; j <= end; ++j) {
            if (!state[j].usable || !state[j].answered || !hops[j].averageMs)
                continue;
            if (*hops[j].averageMs < state[i].base + kDelayRiseMs / 2)
                return false;
        }
        return true;
    };
    std::optional<size_t> lossBegins;
    std::optional<size_t> delayBegins;
    for (size_t i = 0; i <= end; ++i) {
        if (!state[i].usable)
            continue;
        if (!lossBegins && lossCarriesOn(i))
            lossBegins = i;
        if (!delayBegins && delayCarriesOn(i))
            delayBegins = i;
    }
    if (lossBegins || delayBegins) {
        d.conclusion = Conclusion::Begins;
        d.begins = std::min(lossBegins.value_or(hops.size()), delayBegins.value_or(hops.size()));
        d.trouble = {lossBegins.has_value(), delayBegins.has_value()};
        d.lossBegins = lossBegins;
        d.delayBegins = delayBegins;
        const bool answeredBefore = std::any_of(state.begin(), state.begin() + std::ptrdiff_t(*d.begins),
                                                [](const HopState& s) { return s.usable && s.answered; });
        d.fromFirstAnswering = !answeredBefore && d.hops[*d.begins].hop > 1 && d.hops[*d.begins].part != RoutePart::Home;
    } else {
        d.conclusion = Conclusion::NothingCarriesOn;
    }

    for (size_t i = 0; i < hops.size(); ++i) {
        HopDiagnosis& out = d.hops[i];
        const HopState& s = state[i];
        if (hops[i].silent) {
            out.finding = HopFinding::Silent;
            continue;
        }
        if (i > end || !s.usable) {
            out.finding = HopFinding::TooFewEchoes;
            continue;
        }
        const bool beginsLoss = lossBegins == i;
        const bool beginsDelay = delayBegins == i;
        if (beginsLoss || beginsDelay) {
            out.finding = HopFinding::Begins;
            out.trouble = {beginsLoss, beginsDelay};
            continue;
        }
        if (!s.answered && i != end) {
            out.finding = HopFinding::AnswersNoTests;
            continue;
        }
        const bool showsLoss = lossBegins && i > *lossBegins && s.lost > 0;
        const bool showsDelay = delayBegins && i > *delayBegins && hops[i].averageMs &&
                                *hops[i].averageMs >= state[*delayBegins].base + kDelayRiseMs / 2;
        if (showsLoss || showsDelay) {
            out.finding = HopFinding::CarriesOn;
            out.trouble = {showsLoss, showsDelay};
        } else if (s.lossy || s.delayed) {
            out.finding = HopFinding::AnswersSlowly;
        }
    }
    return d;
}

std::string findingSentence(const Diagnosis& d, const TextCatalog& texts)
{
    switch (d.conclusion) {
    case Conclusion::NoAnswers:
        return texts.translate("Diagnosis", "The figures cannot tell where the trouble begins: no hop of the route "
                                            "answered the echoes.  Run the Link Test again later.");
    case Conclusion::TooFewEchoes:
        return formatText(texts.translate("Diagnosis", "The figures cannot tell where the trouble begins: the end of "
                                                       "the route was sent too few echoes (fewer than %s).  Run the "
                                                       "Link Test again later."),
                          {number(kMinEchoes)});
    case Conclusion::RouteChanged:
        return formatText(texts.translate("Diagnosis", "The figures cannot tell where the trouble begins: the route "
                                                       "changed during the test (hop %s and hop %s have the same "
                                                       "address).  Run the Link Test again later."),
                          {number(d.repeated[0]), number(d.repeated[1])});
    case Conclusion::NothingCarriesOn: {
        const bool slow = std::any_of(d.hops.begin(), d.hops.end(), [](const HopDiagnosis& h) {
            return h.finding == HopFinding::AnswersSlowly || h.finding == HopFinding::AnswersNoTests;
        });
        //: %s: where the figures end ("the server", "the last hop polled (hop 7)")
        std::string text =
            formatText(texts.translate("Diagnosis", "No loss or delay carries on to %s."), {endPhrase(d, texts)});
        if (slow)
            text += texts.translate("Diagnosis", "  The hops that lose or delay echoes only answer tests slowly, "
                                                 "which is no fault on the path.");
        return text + texts.translate("Diagnosis", "  If the game still lags, run the Link Test again later.");
    }
    case Conclusion::Begins:
        break;
    }

    const size_t first = *d.begins;
    // Loss and delay from one hop, or only one of them, make one clause; apart, two.
    const bool together = !d.lossBegins || !d.delayBegins || *d.lossBegins == *d.delayBegins;
    const Kind kind = kindOf(together ? d.trouble : Trouble{first == d.lossBegins, first == d.delayBegins});
    const std::string end = endPhrase(d, texts);
    std::string text = d.fromFirstAnswering
                           ? showsFromClause(kind, end, d.hops[first].hop, texts)
                           : beginsClause(kind, end, wherePhrase(d, first, texts), partPhrase(d, first, texts), texts);
    if (!together) {
        const size_t second = first == d.lossBegins ? *d.delayBegins : *d.lossBegins;
        text += secondClause(kindOf(Trouble{second == d.lossBegins, second == d.delayBegins}),
                             wherePhrase(d, second, texts), partPhrase(d, second, texts), texts);
    }
    if (d.fromFirstAnswering)
        return text + texts.translate("Diagnosis", ".  Check the Wi-Fi, the cables and the router first; if they "
                                                   "are fine, send this report to your provider.");
    return text + ".  " + advice(d, first, texts);
}

std::string hopFindingText(const Diagnosis& d, size_t index, const TextCatalog& texts)
{
    if (index >= d.hops.size())
        return {};
    const HopDiagnosis& h = d.hops[index];
    //: A hop's finding in the results dialog's column
    switch (h.finding) {
    case HopFinding::NoTrouble:
        return texts.translate("Diagnosis", "no trouble");
    case HopFinding::Begins:
        if (d.fromFirstAnswering && index == d.begins) {
            switch (kindOf(h.trouble)) {
            case Kind::Loss:
                return texts.translate("Diagnosis", "loss shows from here");
            case Kind::Delay:
                return texts.translate("Diagnosis", "delay shows from here");
            case Kind::Both:
                return texts.translate("Diagnosis", "loss and delay show from here");
            }
        }
        switch (kindOf(h.trouble)) {
        case Kind::Loss:
            return texts.translate("Diagnosis", "loss begins here");
        case Kind::Delay:
            return texts.translate("Diagnosis", "delay begins here");
        case Kind::Both:
            return texts.translate("Diagnosis", "loss and delay begin here");
        }
        return {};
    case HopFinding::CarriesOn:
        switch (kindOf(h.trouble)) {
        case Kind::Loss:
            return texts.translate("Diagnosis", "carries the loss on");
        case Kind::Delay:
            return texts.translate("Diagnosis", "carries the delay on");
        case Kind::Both:
            return texts.translate("Diagnosis", "carries the loss and delay on");
        }
        return {};
    case HopFinding::AnswersSlowly:
        return texts.translate("Diagnosis", "only answers tests slowly");
    case HopFinding::AnswersNoTests:
        return texts.translate("Diagnosis", "answers no tests");
    case HopFinding::Silent:
        return texts.translate("Diagnosis", "no answer");
    case HopFinding::TooFewEchoes:
        return texts.translate("Diagnosis", "too few echoes");
    case HopFinding::CannotTell:
        return texts.translate("Diagnosis", "cannot tell");
    }
    return {};
}

std::string hopFindingText(const Diagnosis& d, uint16_t hop, const IpAddress& address, const TextCatalog& texts)
{
    for (size_t i = 0; i < d.hops.size(); ++i)
        if (d.hops[i].hop == hop && d.hops[i].address == address)
            return hopFindingText(d, i, texts);
    return {};
}

}  // namespace tarvelin
