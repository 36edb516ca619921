// The diagnosis of a polled route: whether each hop's loss and delay carry on to the end of the
// route, the hop where the trouble that reaches the server begins, whose part of the route that
// is, and what the player should do. Plain data in, plain data out: the results dialog and the
// report only show it.
//
// The rule. A router's answers to echoes addressed to itself are made by its own processor, at
// low priority and often rate-limited, while the traffic it forwards never waits for that
// processor. So a hop's own figures prove nothing by themselves; the later hops tell: their echoes
// pass through the hop, and loss or delay that the hop puts on the path shows at every one of
// them and at the server. Hence, over the hops with enough echoes (kMinEchoes):
//   - a hop loses echoes when at least kMinLostEchoes of them and at least kLossPercent per cent
//     were lost. Its loss carries on when the end of the route loses echoes too, no answering
//     hop after it answered every echo (that hop's echoes crossed it unharmed), and at least half
//     of the answering hops after it lose echoes. A hop that answered none of its echoes (before
//     the end) tells nothing of the path: routers that filter echoes to themselves are common;
//   - a hop adds delay when its average is at least kDelayRiseMs above the lowest average of the
//     hops before it (this computer: 0 ms). Its delay carries on when every answering hop after
//     it still averages at least half of kDelayRiseMs above that lowest average;
//   - the trouble begins at the first hop whose loss or delay carries on; a hop that loses or
//     delays echoes without it carrying on only answers tests slowly. When no hop before it
//     answered (the Link Test does not test hop 1, the home router), the trouble may as well
//     begin before it, at home included, and the finding says so;
//   - the figures cannot tell when no hop answered, when the end of the route has fewer than
//     kMinEchoes echoes, or when one address sits at two hops (the route changed under the test).
// Thresholds: 10 % loss rates a host poor whatever its time (the loss table, `lossRating`), and
// 100 ms of average time is one step of the time's scale (`ratingIcon`): kLossPercent and
// kDelayRiseMs are trouble that costs the player a grade for sure. One lost echo of fifteen
// (6.7 %) is chance, two are not; half the rise leaves room for the jitter of fifteen echoes,
// while a router that only answers slowly has later hops back at the level before it.
#pragma once

#include "results/ResultRow.h"
#include "shared/IpAddress.h"
#include "shared/NetworkOwner.h"
#include "shared/TextCatalog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

inline constexpr uint32_t kMinEchoes = 10;      // fewer echoes to a hop cannot tell anything
inline constexpr uint32_t kMinLostEchoes = 2;   // one lost echo is chance
inline constexpr uint32_t kLossPercent = 10;    // poor by the loss table
inline constexpr uint32_t kDelayRiseMs = 100;   // one rating step

// What the decision reads of one hop: the polled figures. Where the per-echo history of a hop is
// at hand, it belongs here too (echoes lost in the same poll round at this hop and the later
// ones; a median instead of the average, which one late echo can lift); the rule above then
// refines its "loses echoes" and "adds delay" from it.
struct HopFigures {
    uint16_t hop = 0;          // the TTL at which the trace found it
    IpAddress address;         // unspecified for a hop that never answered the trace
    std::string hostName;      // reverse name; empty when it has none
    bool silent = false;       // never answered the trace: never polled
    uint32_t sent = 0;         // poll echoes sent
    uint32_t received = 0;     // and answered
    std::optional<uint32_t> averageMs;  // of the answered echoes
    std::optional<NetworkOwner> owner;  // who owns the hop's network, when it is known
};

// The polled figures of the trace's rows, in route order.
std::vector<HopFigures> hopFigures(const std::vector<ResultRow>& rows);

// Whose part of the route a hop belongs to. The provider's network is the AS of the first public
// hop (the provider's end of the line): its part runs from the home network to the last hop in
// that AS, or named in the provider's domain where a hop's AS is unknown. Where the first public
// hop's AS is unknown, the provider's part runs to the last hop named in its domain.
enum class RoutePart : uint8_t {
    Home,      // the first hops on private or carrier-grade NAT addresses
    Provider,  // from there to the provider's last hop
    Beyond,    // the networks after the provider's
    Server,    // the tested host itself
    Unknown,   // past the home network, with neither the provider's AS nor its domain known
};

// The trouble that carries on: loss, delay, or both.
struct Trouble {
    bool loss = false;
    bool delay = false;
    bool any() const { return loss || delay; }
    friend bool operator==(const Trouble&, const Trouble&) = default;
};

enum class HopFinding : uint8_t {
    NoTrouble,       // lost and delayed nothing worth a grade
    Begins,          // the trouble that reaches the end begins here
    CarriesOn,       // after the beginning, and shows the trouble that began there
    AnswersSlowly,   // loses or delays its own echoes, but that does not carry on
    AnswersNoTests,  // answered the trace, none of the poll echoes, while later hops did
    Silent,          // never answered the trace
    TooFewEchoes,    // fewer than kMinEchoes echoes were sent to it
    CannotTell,      // shows trouble, but the route as a whole cannot tell (see Conclusion)
};

enum class Conclusion : uint8_t {
    Begins,            // the trouble that reaches the end begins at Diagnosis::begins
    NothingCarriesOn,  // no loss or delay reaches the end
    NoAnswers,         // no hop answered a poll echo
    TooFewEchoes,      // the end of the route had too few echoes
    RouteChanged,      // one address at two hops
};

struct HopDiagnosis {
    uint16_t hop = 0;
    IpAddress address;
    std::string hostName;
    HopFinding finding = HopFinding::NoTrouble;
    Trouble trouble;  // what this hop shows (its own figures), for Begins and CarriesOn
    RoutePart part = RoutePart::Unknown;
    std::optional<NetworkOwner> owner;  // the hop's network, when it is known
};

struct Diagnosis {
    Conclusion conclusion = Conclusion::NoAnswers;
    std::vector<HopDiagnosis> hops;  // one per row, route order
    std::optional<size_t> begins;    // index into hops (Conclusion::Begins): the first of the two below
    std::optional<size_t> lossBegins;   // where the loss that carries on begins
    std::optional<size_t> delayBegins;  // where the delay that carries on begins
    Trouble trouble;                 // what carries on to the end
    // The trouble shows from the first hop that answered, and hops before it were not tested or
    // did not answer: it may begin before it, the home network included.
    bool fromFirstAnswering = false;
    bool reachesServer = false;      // the route's last row is the tested host
    std::optional<size_t> end;       // the hop the figures end at (the last one polled)
    std::vector<uint16_t> repeated;  // RouteChanged: the two hops with one address
    std::optional<NetworkOwner> provider;  // the provider's network: the first public hop's
};

// The decision. server: the tested host; providerDomain: the support domain of the report (the
// provider's), empty when unknown. The hops' owners, where known, decide the provider's part.
Diagnosis diagnoseRoute(const std::vector<HopFigures>& hops, const IpAddress& server, std::string_view providerDomain);

// The finding as plain sentences: where the trouble begins and whose part it is, then what to do.
// In the catalog's language, as are the texts below (the report's: English).
std::string findingSentence(const Diagnosis& diagnosis, const TextCatalog& texts = englishTexts());
// A hop's finding in a few words, for a column.
std::string hopFindingText(const Diagnosis& diagnosis, size_t index, const TextCatalog& texts = englishTexts());
// The finding of the hop at this hop number and address (the dialog's rows are a subset of the
// route); empty when the route has no such hop.
std::string hopFindingText(const Diagnosis& diagnosis, uint16_t hop, const IpAddress& address,
                           const TextCatalog& texts = englishTexts());

// Private (RFC 1918), carrier-grade NAT (100.64/10), link-local and loopback IPv4; unique-local,
// link-local and loopback IPv6: the addresses a home network and its provider's NAT use.
bool isHomeNetworkAddress(const IpAddress& address);

}  // namespace tarvelin
