// Masking a route for sharing: a route with a home router, a carrier-grade NAT hop and the first
// public hop, masked in every text made at the results level (the list's cells, the rows' names,
// free text with every spelling of an address), searched for each real address and name.
#include "results/CellText.h"
#include "results/RouteMask.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvelin {
namespace {

IpAddress ip(const char* text) { return IpAddress::parse(text).value(); }

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The real texts that must not survive masking, and the search for them (any letter case).
void expectNoneOf(const std::vector<std::string>& secrets, const std::string& text, const std::string& what)
{
    for (const auto& secret : secrets)
        EXPECT_EQ(lowered(text).find(lowered(secret)), std::string::npos)
            << what << " still holds " << secret << ":\n" << text;
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

ResultRow hopRow(uint16_t hop, const char* address, const char* name, uint32_t ms)
{
    ResultRow row = makeHopRow(name, address ? ip(address) : IpAddress::fromV4(0), hop, ms);
    row.polled = true;
    row.counts.sent = 10;
    row.counts.received = 9;
    row.lossPercent = 10;
    row.pingTimeMs = ms;
    row.averageMs = ms;
    row.hasBestWorst = true;
    row.counts.best = ms;
    row.counts.worst = ms + 3;
    row.jitterMs = 0.4;
    return row;
}

class HomeRoute : public ::testing::Test {
protected:
    // The player's machine behind a home router, the provider's carrier-grade NAT, the provider's
    // first public router (whose name spells the line's address), then the Internet.
    std::vector<ResultRow> rows = {
        hopRow(1, "192.168.1.1", "fritz.box", 1),
        hopRow(2, "100.64.12.34", "cgn-12-34.isp.example", 7),
        hopRow(3, "203.0.113.1", "cpe-203-0-113-1.dyn.isp.example", 9),
        hopRow(4, nullptr, "", 0),  // silent
        hopRow(5, "203.0.113.1", "cpe-203-0-113-1.dyn.isp.example", 11),  // the same router again
        hopRow(6, "10.20.30.40", "core-internal.isp.example", 12),
        hopRow(7, "198.51.100.7", "edge1.transit.example", 15),
        hopRow(8, "192.0.2.50", "eu1.game.example", 21),
    };
    IpAddress source = ip("192.168.1.23");
    std::string hostName = "gamer-pc";
    std::vector<std::string> secrets = {"192.168.1.23", "192.168.1.1", "100.64.12.34", "203.0.113.1",
                                        "fritz.box",    "cgn-12-34",   "cpe-203-0-113-1", "gamer-pc"};
};

TEST_F(HomeRoute, PlaceholdersByRole)
{
    const RouteMask mask(rows, source, hostName);
    EXPECT_EQ(mask.maskedAddress(source), "[you]");
    EXPECT_EQ(mask.maskedAddress(ip("192.168.1.1")), "[home-1]");
    EXPECT_EQ(mask.maskedAddress(ip("100.64.12.34")), "[cgnat-1]");
    EXPECT_EQ(mask.maskedAddress(ip("203.0.113.1")), "[isp-1]");
    EXPECT_EQ(mask.maskedAddress(ip("::ffff:203.0.113.1")), "[isp-1]");
    // Past the first public hop nothing is the player's: a private hop there stays.
    EXPECT_EQ(mask.maskedAddress(ip("10.20.30.40")), "10.20.30.40");
    EXPECT_EQ(mask.maskedAddress(ip("198.51.100.7")), "198.51.100.7");
    EXPECT_EQ(mask.maskedAddress(ip("192.0.2.50")), "192.0.2.50");

    EXPECT_EQ(mask.maskedName("fritz.box"), "[home-1-name]");
    EXPECT_EQ(mask.maskedName("FRITZ.Box."), "[home-1-name]");
    EXPECT_EQ(mask.maskedName("cgn-12-34.isp.example"), "[cgnat-1-name]");
    EXPECT_EQ(mask.maskedName("cpe-203-0-113-1.dyn.isp.example"), "[isp-1-name]");
    EXPECT_EQ(mask.maskedName("gamer-pc"), "[your-host]");
    EXPECT_EQ(mask.maskedName("Gamer-PC.home.lan"), "[your-host].home.lan");
    EXPECT_EQ(mask.maskedName("192.168.1.1"), "[home-1]");
    EXPECT_EQ(mask.maskedName("edge1.transit.example"), "edge1.transit.example");
}

TEST_F(HomeRoute, MaskedRowsShowNoneOfThePlayersOwnInAnyCell)
{
    const RouteMask mask(rows, source, hostName);
    std::string shown;
    for (const auto& row : rows) {
        const ResultRow masked = mask.maskedRow(row);
        for (int column = 0; column < kListColumnCount; ++column)
            shown += cellText(masked, column) + "\t";
        shown += masked.hostName + "\t" + masked.address.text() + "\n";
    }
    expectNoneOf(secrets, shown, "the masked list");
    // Hop numbers, figures and the Internet's hops stay.
    for (const char* kept : {"198.51.100.7", "edge1.transit.example", "192.0.2.50", "eu1.game.example",
                             "10.20.30.40", "core-internal.isp.example", "9 / 10", "21ms", "0.4ms"})
        EXPECT_NE(shown.find(kept), std::string::npos) << kept << " is gone:\n" << shown;
    // The same router at hops 3 and 5: one placeholder, in its name and address cells.
    EXPECT_EQ(occurrences(shown, "[isp-1]"), 2u);
    EXPECT_EQ(occurrences(shown, "[isp-1-name]"), 4u);  // cell and host name, twice
    EXPECT_EQ(cellText(mask.maskedRow(rows[0]), 1), "[home-1] ");
    EXPECT_EQ(cellText(mask.maskedRow(rows[2]), 2), "3");
}

TEST_F(HomeRoute, FreeTextEverySpellingReplacedWhole)
{
    const RouteMask mask(rows, source, hostName);
    const std::string body =
        "Tarvelin report from GAMER-PC (gamer-pc.home.lan), source 192.168.1.23\r\n"
        "hop 1 192.168.1.1 fritz.box. 1ms\n"
        "hop 2 100.64.12.34 (cgn-12-34.isp.example) 7ms\n"
        "hop 3 [203.0.113.1]:443 CPE-203-0-113-1.DYN.ISP.EXAMPLE AS 64500 EXAMPLE-NET 9 ms\n"
        "mapped ::ffff:192.168.1.1 and ::FFFF:C0A8:101, reverse 1.1.168.192.in-addr.arpa\n"
        "ends in 203.0.113.1.\n"
        "others: 192.168.1.10 192.168.1.123 10.100.64.12.34 203.0.113.10 2203.0.113.1 hop 12";
    const std::string masked = mask.maskText(body);
    expectNoneOf({"192.168.1.23", "c0a8:101", "1.1.168.192", "fritz.box", "cgn-12-34", "cpe-203-0-113-1", "gamer-pc"},
                 masked, "the masked text");
    EXPECT_EQ(masked,
              "Tarvelin report from [your-host] ([your-host].home.lan), source [you]\r\n"
              "hop 1 [home-1] [home-1-name]. 1ms\n"
              "hop 2 [cgnat-1] ([cgnat-1-name]) 7ms\n"
              "hop 3 [[isp-1]]:443 [isp-1-name] AS 64500 EXAMPLE-NET 9 ms\n"
              "mapped ::ffff:[home-1] and [home-1], reverse [home-1]\n"
              "ends in [isp-1].\n"
              // Only whole addresses: these are other hosts.
              "others: 192.168.1.10 192.168.1.123 10.100.64.12.34 203.0.113.10 2203.0.113.1 hop 12");
    // Masking is stable: another mask of the same route gives the same text.
    EXPECT_EQ(RouteMask(rows, source, hostName).maskText(body), masked);
}

TEST(RouteMaskSix, OwnPrefixHomeThenProvider)
{
    // A public IPv6 source: the home router's address is in the player's own /56.
    const std::vector<ResultRow> rows = {
        hopRow(1, "2001:db8:aa:1::1", "router.home.example", 1),
        hopRow(2, "fd00:1::1", "", 3),
        hopRow(3, "2001:db8:ff::1", "bng1.isp.example", 8),
        hopRow(4, "2001:db8:1::2", "core.transit.example", 12),
    };
    const RouteMask mask(rows, ip("2001:db8:aa:bb::100"), "laptop");
    EXPECT_EQ(mask.maskedAddress(ip("2001:db8:aa:bb::100")), "[you]");
    EXPECT_EQ(mask.maskedAddress(ip("2001:db8:aa:1::1")), "[home-1]");
    EXPECT_EQ(mask.maskedAddress(ip("fd00:1::1")), "[home-2]");
    EXPECT_EQ(mask.maskedAddress(ip("2001:db8:ff::1")), "[isp-1]");
    EXPECT_EQ(mask.maskedAddress(ip("2001:db8:1::2")), "2001:db8:1::2");

    const std::string body = "from 2001:db8:aa:bb::100 via 2001:db8:aa:1::1, 2001:DB8:AA:1:0:0:0:1, "
                             "2001:0db8:00aa:0001:0000:0000:0000:0001, [2001:db8:aa:1::1]:443, "
                             "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.1.0.0.0.a.a.0.0.8.b.d.0.1.0.0.2.ip6.arpa, "
                             "fd00:1::1%eth0 and 2001:db8:ff::1: then 2001:db8:1::2; "
                             "not 2001:db8:aa:1::10, 2001:db8:aa:1::1:5, 2001:db8:aa:1::1.2.3.4, 12001:db8:aa:1::1";
    EXPECT_EQ(mask.maskText(body),
              "from [you] via [home-1], [home-1], [home-1], [[home-1]]:443, [home-1], [home-2]%eth0 and [isp-1]: "
              "then 2001:db8:1::2; not 2001:db8:aa:1::10, 2001:db8:aa:1::1:5, 2001:db8:aa:1::1.2.3.4, "
              "12001:db8:aa:1::1");
}

TEST(RouteMaskEdges, NoPublicHopAndSilentHopsAndNothingToMask)
{
    // A route that never leaves the provider: everything answering is masked.
    const std::vector<ResultRow> rows = {hopRow(1, "192.168.0.1", "", 1), hopRow(2, nullptr, "", 0),
                                         hopRow(3, "100.64.0.1", "", 5), hopRow(4, "100.64.0.2", "", 6),
                                         hopRow(5, "10.0.0.1", "", 7)};
    const RouteMask mask(rows, IpAddress{}, "");
    EXPECT_EQ(mask.maskedAddress(ip("192.168.0.1")), "[home-1]");
    EXPECT_EQ(mask.maskedAddress(ip("100.64.0.1")), "[cgnat-1]");
    EXPECT_EQ(mask.maskedAddress(ip("100.64.0.2")), "[cgnat-2]");
    EXPECT_EQ(mask.maskedAddress(ip("10.0.0.1")), "[home-2]");
    EXPECT_EQ(mask.maskedAddress(ip("0.0.0.0")), "0.0.0.0") << "a silent hop has nothing to hide";
    // Rows given out of order are taken in hop order.
    const std::vector<ResultRow> reversed(rows.rbegin(), rows.rend());
    EXPECT_EQ(RouteMask(reversed, IpAddress{}, "").maskedAddress(ip("10.0.0.1")), "[home-2]");

    // A host name with its domain: the whole name and its first label.
    const RouteMask fqdn({}, IpAddress{}, "Gamer-PC.home.lan.");
    EXPECT_EQ(fqdn.maskText("gamer-pc.home.lan, GAMER-PC and gamer-pc.other.lan; not gamer-pcs"),
              "[your-host], [your-host] and [your-host].other.lan; not gamer-pcs");

    // Nothing to mask: text unchanged.
    const RouteMask none({}, IpAddress{}, "");
    EXPECT_EQ(none.maskText("192.168.1.1 fritz.box"), "192.168.1.1 fritz.box");
    EXPECT_EQ(none.maskedName("fritz.box"), "fritz.box");
}

}  // namespace
}  // namespace tarvelin
