// The diagnosis of a polled route over a table of routes: whether a hop's trouble carries on,
// where it begins, whose part of the route that is, and where the figures cannot tell.
#include "diagnosis/Diagnosis.h"

#include <gtest/gtest.h>

namespace tarvelin {
namespace {

constexpr const char* kServer = "203.0.113.20";
constexpr const char* kProvider = "provider.test";

HopFigures hop(uint16_t number, const char* address, const char* name, uint32_t sent, uint32_t received,
               uint32_t averageMs)
{
    HopFigures h;
    h.hop = number;
    h.address = *IpAddress::parse(address);
    h.hostName = name;
    h.sent = sent;
    h.received = received;
    if (received > 0)
        h.averageMs = averageMs;
    return h;
}

HopFigures silentHop(uint16_t number)
{
    HopFigures h;
    h.hop = number;
    h.address = IpAddress::fromV4(0);
    h.silent = true;
    return h;
}

// A clean route as the Link Test sees it (it starts at hop 2): the home router, two of the
// provider's, two of a transit network, the server; fifteen echoes each, no loss.
std::vector<HopFigures> cleanRoute()
{
    return {hop(2, "192.168.1.1", "", 15, 15, 2),
            hop(3, "198.51.100.1", "bras.provider.test", 15, 15, 10),
            hop(4, "198.51.100.2", "core.provider.test", 15, 15, 12),
            hop(5, "192.0.2.5", "edge.transit.test", 15, 15, 20),
            hop(6, "192.0.2.6", "peer.transit.test", 15, 15, 25),
            hop(7, kServer, "game.test", 15, 15, 30)};
}

// The clean route with some hops' figures changed: {hop number, sent, received, average}.
struct Change {
    uint16_t hop;
    uint32_t sent;
    uint32_t received;
    uint32_t averageMs;
};
std::vector<HopFigures> route(std::initializer_list<Change> changes, std::vector<HopFigures> hops = cleanRoute())
{
    for (const Change& c : changes) {
        HopFigures& h = hops[size_t(c.hop - 2)];
        h.sent = c.sent;
        h.received = c.received;
        h.averageMs = c.received > 0 ? std::optional<uint32_t>(c.averageMs) : std::nullopt;
    }
    return hops;
}

std::vector<HopFigures> lossFromPublicHop2()
{
    std::vector<HopFigures> hops = cleanRoute();
    hops[0].address = *IpAddress::parse("198.51.100.250");
    return route({{2, 15, 9, 2}, {3, 15, 10, 10}, {4, 15, 11, 12}, {5, 15, 10, 20}, {6, 15, 9, 25}, {7, 15, 10, 30}},
                 hops);
}

struct RouteCase {
    const char* label;
    std::vector<HopFigures> hops;
    Conclusion conclusion;
    uint16_t beginsAt;  // hop number; 0 for none
    Trouble trouble;
    RoutePart part;     // of the hop where it begins
    // One letter per hop: N no trouble, B begins, C carries on, S only answers slowly, A answers
    // no tests, - silent, F too few echoes, ? cannot tell.
    const char* findings;
};

char letter(HopFinding f)
{
    switch (f) {
    case HopFinding::NoTrouble: return 'N';
    case HopFinding::Begins: return 'B';
    case HopFinding::CarriesOn: return 'C';
    case HopFinding::AnswersSlowly: return 'S';
    case HopFinding::AnswersNoTests: return 'A';
    case HopFinding::Silent: return '-';
    case HopFinding::TooFewEchoes: return 'F';
    case HopFinding::CannotTell: return '?';
    }
    return 'x';
}

class RouteDiagnosis : public testing::TestWithParam<RouteCase> {};

TEST_P(RouteDiagnosis, FindsWhereTheTroubleBeginsAndWhatOnlyAnswersSlowly)
{
    const RouteCase& c = GetParam();
    const Diagnosis d = diagnoseRoute(c.hops, *IpAddress::parse(kServer), kProvider);
    EXPECT_EQ(d.conclusion, c.conclusion);
    std::string findings;
    for (const HopDiagnosis& h : d.hops)
        findings += letter(h.finding);
    EXPECT_EQ(findings, c.findings);
    if (c.beginsAt == 0) {
        EXPECT_FALSE(d.begins.has_value());
        return;
    }
    ASSERT_TRUE(d.begins.has_value());
    EXPECT_EQ(d.hops[*d.begins].hop, c.beginsAt);
    EXPECT_EQ(d.trouble, c.trouble);
    EXPECT_EQ(d.hops[*d.begins].part, c.part);
}

const Trouble kLoss{true, false};
const Trouble kDelay{false, true};
const Trouble kBoth{true, true};
const Trouble kNone{};

INSTANTIATE_TEST_SUITE_P(
    Routes, RouteDiagnosis,
    testing::Values(
        RouteCase{"Clean", cleanRoute(), Conclusion::NothingCarriesOn, 0, kNone, RoutePart::Unknown, "NNNNNN"},
        // The provider's core loses half of its own echoes, and every hop after it none.
        RouteCase{"MidRouteHopLosesHalfItsOwnEchoes", route({{4, 15, 7, 12}}), Conclusion::NothingCarriesOn, 0,
                  kNone, RoutePart::Unknown, "NNSNNN"},
        // The same for its delay: 300 ms for its own echoes, the later hops back at 20 ms.
        RouteCase{"MidRouteHopAnswersLate", route({{4, 15, 15, 300}}), Conclusion::NothingCarriesOn, 0, kNone,
                  RoutePart::Unknown, "NNSNNN"},
        RouteCase{"HopAnswersNoEchoAtAll", route({{4, 15, 0, 0}}), Conclusion::NothingCarriesOn, 0, kNone,
                  RoutePart::Unknown, "NNANNN"},
        RouteCase{"LossFromHop4ToTheServer", route({{4, 15, 10, 12}, {5, 15, 9, 20}, {6, 15, 11, 25}, {7, 15, 10, 30}}),
                  Conclusion::Begins, 4, kLoss, RoutePart::Provider, "NNBCCC"},
        RouteCase{"LossyFirstHop",
                  route({{2, 15, 9, 2}, {3, 15, 10, 10}, {4, 15, 11, 12}, {5, 15, 10, 20}, {6, 15, 9, 25}, {7, 15, 10, 30}}),
                  Conclusion::Begins, 2, kLoss, RoutePart::Home, "BCCCCC"},
        // Hop 1, the home router, is not tested: loss from hop 2 on, a public address, may begin
        // at home as well.
        RouteCase{"LossFromTheFirstHopTestedOnAPublicAddress", lossFromPublicHop2(), Conclusion::Begins, 2, kLoss,
                  RoutePart::Provider, "BCCCCC"},
        RouteCase{"DelayRisingFromHop5", route({{5, 15, 15, 160}, {6, 15, 15, 165}, {7, 15, 15, 170}}),
                  Conclusion::Begins, 5, kDelay, RoutePart::Beyond, "NNNBCC"},
        RouteCase{"TroubleAtTheServerOnly", route({{7, 15, 9, 400}}), Conclusion::Begins, 7, kBoth,
                  RoutePart::Server, "NNNNNB"},
        // The screenshots' route: the provider's first router answers tests slowly, the real
        // loss begins in the transit network.
        RouteCase{"SlowRouterAndLossFurtherOn",
                  route({{3, 15, 7, 250}, {5, 15, 10, 20}, {6, 15, 10, 25}, {7, 15, 9, 30}}), Conclusion::Begins, 5,
                  kLoss, RoutePart::Beyond, "NSNBCC"},
        // A hop that answered every echo after the lossy one: the path through it lost nothing.
        RouteCase{"CleanHopEndsTheLoss", route({{3, 15, 7, 10}, {7, 15, 11, 30}}), Conclusion::Begins, 7, kLoss,
                  RoutePart::Server, "NSNNNB"},
        // One lost echo at each later hop is chance, not the half of the earlier hop's loss.
        RouteCase{"ChanceLossAfterASlowRouter",
                  route({{3, 15, 7, 10}, {4, 15, 14, 12}, {5, 15, 14, 20}, {6, 15, 14, 25}, {7, 15, 11, 30}}),
                  Conclusion::Begins, 7, kLoss, RoutePart::Server, "NSNNNB"},
        // Loss from hop 3, delay from hop 5: the first of them names the part.
        RouteCase{"LossAndDelayBeginApart",
                  route({{3, 15, 10, 10}, {4, 15, 10, 12}, {5, 15, 9, 180}, {6, 15, 10, 185}, {7, 15, 10, 190}}),
                  Conclusion::Begins, 3, kBoth, RoutePart::Provider, "NBCBCC"},
        RouteCase{"TooFewEchoesToTell", route({{4, 6, 3, 12}, {5, 6, 6, 20}, {6, 6, 6, 25}, {7, 6, 6, 30}}),
                  Conclusion::TooFewEchoes, 0, kNone, RoutePart::Unknown, "NNFFFF"},
        RouteCase{"EveryHopSilent", {silentHop(2), silentHop(3), silentHop(4)}, Conclusion::NoAnswers, 0, kNone,
                  RoutePart::Unknown, "---"},
        RouteCase{"RouteChangedDuringTheTest",
                  [] {
                      std::vector<HopFigures> hops = route({{4, 15, 7, 12}});
                      hops[3].address = hops[1].address;  // hop 5 where hop 3 was
                      return hops;
                  }(),
                  Conclusion::RouteChanged, 0, kNone, RoutePart::Unknown, "NN?NNN"},
        // A silent hop in the middle and a trace that stops short of the server.
        RouteCase{"SilentHopAndShortTrace",
                  [] {
                      std::vector<HopFigures> hops = route({{5, 15, 9, 20}, {6, 15, 10, 25}});
                      hops[1] = silentHop(3);
                      hops.pop_back();
                      return hops;
                  }(),
                  Conclusion::Begins, 5, kLoss, RoutePart::Beyond, "N-NBC"},

        // The rule at its edges. A later hop that lost one echo (chance, not a loss of its own)
        // does not end the loss as a hop that lost none does: it carries on from hop 4.
        RouteCase{"LossCarriesOnPastAHopThatLostOneEcho",
                  route({{4, 15, 10, 12}, {5, 15, 14, 20}, {6, 15, 11, 25}, {7, 15, 11, 30}}), Conclusion::Begins, 4,
                  kLoss, RoutePart::Provider, "NNBCCC"},
        // Exactly half of the hops after hop 3 lose echoes (5 and the server; 4 and 6 lost one
        // each): enough.
        RouteCase{"ExactlyHalfTheLaterHopsLose",
                  route({{3, 15, 10, 10}, {4, 15, 14, 12}, {5, 15, 11, 20}, {6, 15, 14, 25}, {7, 15, 11, 30}}),
                  Conclusion::Begins, 3, kLoss, RoutePart::Provider, "NBCCCC"},
        // One of four: not enough, hop 3 only answers slowly; the server's own loss remains.
        RouteCase{"FewerThanHalfTheLaterHopsLose",
                  route({{3, 15, 10, 10}, {4, 15, 14, 12}, {5, 15, 14, 20}, {6, 15, 14, 25}, {7, 15, 11, 30}}),
                  Conclusion::Begins, 7, kLoss, RoutePart::Server, "NSNNNB"},
        // Two lost echoes of fifteen (13 %) are a loss; one is chance.
        RouteCase{"TwoOfFifteenLost", route({{5, 15, 13, 20}, {6, 15, 13, 25}, {7, 15, 13, 30}}), Conclusion::Begins,
                  5, kLoss, RoutePart::Beyond, "NNNBCC"},
        RouteCase{"OneOfFifteenLost", route({{5, 15, 14, 20}, {6, 15, 14, 25}, {7, 15, 14, 30}}),
                  Conclusion::NothingCarriesOn, 0, kNone, RoutePart::Unknown, "NNNNNN"},
        // Two of twenty are exactly 10 %, a loss; two of twenty-one (9.5 %) are not.
        RouteCase{"TwoOfTwentyLost", route({{5, 20, 18, 20}, {6, 20, 18, 25}, {7, 20, 18, 30}}), Conclusion::Begins, 5,
                  kLoss, RoutePart::Beyond, "NNNBCC"},
        RouteCase{"TwoOfTwentyOneLost", route({{5, 21, 19, 20}, {6, 21, 19, 25}, {7, 21, 19, 30}}),
                  Conclusion::NothingCarriesOn, 0, kNone, RoutePart::Unknown, "NNNNNN"}),
    [](const testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.label); });

std::string sentenceOf(const std::vector<HopFigures>& hops, std::string_view domain = kProvider)
{
    return findingSentence(diagnoseRoute(hops, *IpAddress::parse(kServer), domain));
}

TEST(FindingSentence, NamesTheLinkThePartAndWhatToDo)
{
    EXPECT_EQ(sentenceOf(route({{4, 15, 10, 12}, {5, 15, 9, 20}, {6, 15, 11, 25}, {7, 15, 10, 30}})),
              "The loss that reaches the server begins at hop 4 (the link from hop 3 to hop 4), in your provider's "
              "network.  Send this report to your provider.");
    EXPECT_EQ(sentenceOf(route({{2, 15, 9, 2}, {3, 15, 10, 10}, {4, 15, 11, 12}, {5, 15, 10, 20}, {6, 15, 9, 25},
                                {7, 15, 10, 30}})),
              "The loss that reaches the server begins at hop 2 (the link from hop 1 to hop 2), in your home "
              "network.  Check the Wi-Fi, the cables and the router before writing to anyone.");
    EXPECT_EQ(sentenceOf(route({{5, 15, 15, 160}, {6, 15, 15, 165}, {7, 15, 15, 170}})),
              "The delay that reaches the server begins at hop 5 (the link from hop 4 to hop 5), beyond your "
              "provider's network.  Send this report to your provider all the same: it can pass it on to the network "
              "concerned.");
    EXPECT_EQ(sentenceOf(route({{7, 15, 9, 400}})),
              "The loss and delay that reach the server begin at the game server itself (hop 7).  Tell the game's "
              "support.");
    EXPECT_EQ(sentenceOf(route({{3, 15, 10, 10}, {4, 15, 10, 12}, {5, 15, 9, 180}, {6, 15, 10, 185},
                                {7, 15, 10, 190}})),
              "The loss that reaches the server begins at hop 3 (the link from hop 2 to hop 3), in your provider's "
              "network; the delay begins at hop 5 (the link from hop 4 to hop 5), beyond your provider's network.  "
              "Send this report to your provider.");
    EXPECT_EQ(sentenceOf(lossFromPublicHop2()),
              "The loss that reaches the server shows from hop 2 on, the first hop that answered the test, so it may "
              "begin anywhere before it, your home network included.  Check the Wi-Fi, the cables and the router "
              "first; if they are fine, send this report to your provider.");
    // Without the provider's domain nobody can say whose network follows the home network.
    EXPECT_EQ(sentenceOf(route({{5, 15, 15, 160}, {6, 15, 15, 165}, {7, 15, 15, 170}}), ""),
              "The delay that reaches the server begins at hop 5 (the link from hop 4 to hop 5), beyond your home "
              "network.  Send this report to your provider: it can pass it on if the trouble lies beyond its network.");
}

TEST(FindingSentence, SaysWhenNothingCarriesOnOrTheFiguresCannotTell)
{
    EXPECT_EQ(sentenceOf(route({{4, 15, 7, 12}})),
              "No loss or delay carries on to the server.  The hops that lose or delay echoes only answer tests "
              "slowly, which is no fault on the path.  If the game still lags, run the Link Test again later.");
    EXPECT_EQ(sentenceOf(cleanRoute()),
              "No loss or delay carries on to the server.  If the game still lags, run the Link Test again later.");
    EXPECT_EQ(sentenceOf({silentHop(2), silentHop(3)}),
              "The figures cannot tell where the trouble begins: no hop of the route answered the echoes.  Run the "
              "Link Test again later.");
    EXPECT_EQ(sentenceOf(route({{7, 6, 6, 30}})),
              "The figures cannot tell where the trouble begins: the end of the route was sent too few echoes "
              "(fewer than 10).  Run the Link Test again later.");
    std::vector<HopFigures> changed = cleanRoute();
    changed[4].address = changed[2].address;
    EXPECT_EQ(sentenceOf(changed), "The figures cannot tell where the trouble begins: the route changed during the "
                                   "test (hop 4 and hop 6 have the same address).  Run the Link Test again later.");
    std::vector<HopFigures> shortTrace = route({{4, 15, 7, 12}});
    shortTrace.pop_back();
    EXPECT_EQ(sentenceOf(shortTrace).rfind("No loss or delay carries on to the last hop polled (hop 6).", 0), 0u);
}

TEST(HopFinding, TextsForTheColumn)
{
    const Diagnosis d = diagnoseRoute(route({{3, 15, 15, 250}, {4, 15, 0, 0}, {5, 15, 10, 20}, {6, 15, 10, 25},
                                             {7, 15, 9, 30}}),
                                      *IpAddress::parse(kServer), kProvider);
    const std::vector<std::string> texts = {"no trouble",       "only answers tests slowly", "answers no tests",
                                            "loss begins here", "carries the loss on",       "carries the loss on"};
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(hopFindingText(d, i), texts[i]) << i;
    EXPECT_EQ(hopFindingText(d, 5, *IpAddress::parse("192.0.2.5")), "loss begins here");
    EXPECT_EQ(hopFindingText(d, 5, *IpAddress::parse("192.0.2.6")), "") << "not this route's hop 5";
    EXPECT_EQ(hopFindingText(diagnoseRoute(lossFromPublicHop2(), *IpAddress::parse(kServer), kProvider), 0),
              "loss shows from here");
}

TEST(RouteParts, HomeUpToTheFirstPublicAddressThenTheProviderByName)
{
    // A silent hop between home addresses is at home; a CGNAT hop named in the provider's domain
    // is the provider's, and so is an unnamed hop between its named ones.
    std::vector<HopFigures> hops = {hop(2, "10.0.0.1", "", 15, 15, 2), silentHop(3),
                                    hop(4, "192.168.1.1", "", 15, 15, 3),
                                    hop(5, "100.64.0.1", "cgn.PROVIDER.test.", 15, 15, 5),
                                    hop(6, "198.51.100.9", "", 15, 15, 8),
                                    hop(7, "198.51.100.10", "core.provider.test", 15, 15, 9),
                                    hop(8, "192.0.2.7", "notprovider.test", 15, 15, 10),
                                    hop(9, kServer, "game.test", 15, 15, 12)};
    const Diagnosis d = diagnoseRoute(hops, *IpAddress::parse(kServer), kProvider);
    const std::vector<RoutePart> parts = {RoutePart::Home,     RoutePart::Home,     RoutePart::Home,
                                          RoutePart::Provider, RoutePart::Provider, RoutePart::Provider,
                                          RoutePart::Beyond,   RoutePart::Server};
    ASSERT_EQ(d.hops.size(), parts.size());
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_EQ(d.hops[i].part, parts[i]) << "hop " << d.hops[i].hop;
}

NetworkOwner owner(uint32_t asn, const char* name)
{
    NetworkOwner o;
    o.asn = asn;
    o.origins = {asn};
    o.asName = name;
    return o;
}

// The clean route with the networks of its public hops known: the provider's AS 64500 at hops 3
// and 4, a transit network's AS 64510 at hops 5 and 6, the game's AS 64520. Hop 4 is named in
// no domain, hop 5 is named in the provider's (the AS decides).
std::vector<HopFigures> ownedRoute(std::initializer_list<Change> changes = {})
{
    std::vector<HopFigures> hops = route(changes);
    hops[1].owner = owner(64500, "EXAMPLE-NET");
    hops[2].hostName = "";
    hops[2].owner = owner(64500, "EXAMPLE-NET");
    hops[3].hostName = "peer.provider.test";
    hops[3].owner = owner(64510, "TRANSIT-NET");
    hops[4].owner = owner(64510, "TRANSIT-NET");
    hops[5].owner = owner(64520, "GAME-NET");
    return hops;
}

TEST(RouteParts, TheProviderIsTheFirstPublicHopsAs)
{
    const Diagnosis d = diagnoseRoute(ownedRoute(), *IpAddress::parse(kServer), kProvider);
    ASSERT_TRUE(d.provider);
    EXPECT_EQ(d.provider->asn, 64500u);
    const std::vector<RoutePart> parts = {RoutePart::Home,   RoutePart::Provider, RoutePart::Provider,
                                          RoutePart::Beyond, RoutePart::Beyond,   RoutePart::Server};
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_EQ(d.hops[i].part, parts[i]) << "hop " << d.hops[i].hop;

    // A hop whose AS is unknown is the provider's when it is named in the provider's domain; a
    // private hop between the provider's hops is the provider's too.
    std::vector<HopFigures> hops = ownedRoute();
    hops[3].owner.reset();
    hops[2].address = *IpAddress::parse("10.20.30.40");
    hops[2].owner.reset();
    const Diagnosis mixed = diagnoseRoute(hops, *IpAddress::parse(kServer), kProvider);
    EXPECT_EQ(mixed.hops[2].part, RoutePart::Provider);
    EXPECT_EQ(mixed.hops[3].part, RoutePart::Provider) << "named peer.provider.test, AS unknown";
    EXPECT_EQ(mixed.hops[4].part, RoutePart::Beyond);

    // Without the first public hop's AS the provider's domain alone tells, as before.
    hops = ownedRoute();
    hops[1].owner.reset();
    const Diagnosis byName = diagnoseRoute(hops, *IpAddress::parse(kServer), kProvider);
    EXPECT_FALSE(byName.provider);
    EXPECT_EQ(byName.hops[3].part, RoutePart::Provider) << "the last hop named in the provider's domain";
    EXPECT_EQ(byName.hops[4].part, RoutePart::Beyond);

    // Without a support domain the AS still finds the provider.
    const Diagnosis noDomain = diagnoseRoute(ownedRoute(), *IpAddress::parse(kServer), "");
    EXPECT_EQ(noDomain.hops[2].part, RoutePart::Provider);
    EXPECT_EQ(noDomain.hops[3].part, RoutePart::Beyond);
}

TEST(FindingSentence, NamesTheProviderAndTheNetworksBeyondByAs)
{
    const auto sentence = [](const std::vector<HopFigures>& hops) {
        return findingSentence(diagnoseRoute(hops, *IpAddress::parse(kServer), ""));
    };
    EXPECT_EQ(sentence(ownedRoute({{4, 15, 10, 12}, {5, 15, 9, 20}, {6, 15, 11, 25}, {7, 15, 10, 30}})),
              "The loss that reaches the server begins at hop 4 (the link from hop 3 to hop 4), in your provider's "
              "network (AS 64500 EXAMPLE-NET).  Send this report to your provider.");
    EXPECT_EQ(sentence(ownedRoute({{5, 15, 15, 160}, {6, 15, 15, 165}, {7, 15, 15, 170}})),
              "The delay that reaches the server begins at hop 5 (the link from hop 4 to hop 5), in AS 64510 "
              "TRANSIT-NET, beyond your provider's network (AS 64500 EXAMPLE-NET).  Send this report to your provider "
              "all the same: it can pass it on to AS 64510 TRANSIT-NET.");
    EXPECT_EQ(sentence(ownedRoute({{7, 15, 9, 400}})),
              "The loss and delay that reach the server begin at the game server itself (hop 7), in AS 64520 "
              "GAME-NET.  Tell the game's support.");
    // An AS without a name is named by its number.
    std::vector<HopFigures> unnamed = ownedRoute({{5, 15, 15, 160}, {6, 15, 15, 165}, {7, 15, 15, 170}});
    unnamed[3].owner->asName.clear();
    EXPECT_NE(sentence(unnamed).find("hop 5), in AS 64510, beyond your provider's network (AS 64500 EXAMPLE-NET)"),
              std::string::npos)
        << sentence(unnamed);
}

TEST(RouteParts, HomeNetworkAddresses)
{
    for (const char* home : {"10.1.2.3", "172.16.0.1", "172.31.255.254", "192.168.0.1", "100.64.0.1",
                             "100.127.255.254", "169.254.1.1", "fd12::1", "fe80::1"})
        EXPECT_TRUE(isHomeNetworkAddress(*IpAddress::parse(home))) << home;
    for (const char* other : {"172.32.0.1", "172.15.0.1", "100.128.0.1", "100.63.0.1", "192.0.2.1", "2001:db8::1"})
        EXPECT_FALSE(isHomeNetworkAddress(*IpAddress::parse(other))) << other;
    EXPECT_FALSE(isHomeNetworkAddress(IpAddress{}));
}

}  // namespace
}  // namespace tarvelin
