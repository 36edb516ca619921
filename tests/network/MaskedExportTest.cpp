// Every export made fit to share, through the exporters the program uses (the window's Copy for
// sharing, the report mode's --mask in text, CSV and JSON): a route with a home router, a CGNAT
// hop, the first public hop and that hop again later, searched for each real address and name;
// one placeholder per address throughout; the networks, hop numbers and figures kept. The
// provider's report keeps everything.
#include "console/ReportFormat.h"
#include "diagnosis/DiagnosticReport.h"
#include "results/CellText.h"
#include "results/RouteMask.h"
#include "results/TableExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace tarvelin {
namespace {

IpAddress ip(const char* text) { return IpAddress::parse(text).value(); }

NetworkOwner owner(uint32_t asn, const char* name)
{
    NetworkOwner o;
    o.asn = asn;
    o.origins = {asn};
    o.asName = name;
    return o;
}

ResultRow hopRow(uint16_t hop, const char* address, const char* name, uint32_t ms,
                 std::optional<NetworkOwner> network = std::nullopt)
{
    ResultRow row = makeHopRow(name, ip(address), hop, ms);
    row.polled = true;
    row.counts = {9, 10, 9 * ms, ms, ms + 2};
    row.lossPercent = 10;
    row.pingTimeMs = ms;
    row.averageMs = ms;
    row.hasBestWorst = true;
    row.owner = std::move(network);
    return row;
}

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class SharedRoute : public ::testing::Test {
protected:
    std::vector<ResultRow> rows = {
        hopRow(1, "192.168.1.1", "fritz.box", 1),
        hopRow(2, "100.64.12.34", "cgn-12-34.isp.example", 7),
        hopRow(3, "203.0.113.1", "cpe-203-0-113-1.dyn.isp.example", 9, owner(64500, "EXAMPLE-NET")),
        hopRow(4, "198.51.100.7", "edge1.transit.example", 15, owner(64510, "TRANSIT-NET")),
        hopRow(5, "203.0.113.1", "cpe-203-0-113-1.dyn.isp.example", 17, owner(64500, "EXAMPLE-NET")),  // a loop
        hopRow(6, "192.0.2.50", "eu1.game.example", 21, owner(64520, "GAME-NET")),
    };
    IpAddress source = ip("192.168.1.23");
    std::string hostName = "gamer-pc";
    const std::vector<std::string> secrets = {"192.168.1.23", "192.168.1.1", "100.64.12.34", "203.0.113.1",
                                              "fritz.box",    "cgn-12-34",   "cpe-203-0-113-1", "gamer-pc"};

    RouteReport report() const
    {
        RouteReport r;
        r.target = "eu1.game.example";
        r.started = "2026-12-17T03:04:05+01:00";
        r.ended = "2026-12-17T03:05:05+01:00";
        r.hops = rows;
        r.rounds = 10;
        r.settings.count = 10;
        r.source = source;
        return r;
    }
};

TEST_F(SharedRoute, NoExportHoldsThePlayersOwnAndEachAddressHasOnePlaceholder)
{
    const RouteMask mask(rows, source, hostName);
    const RouteReport r = report();
    const std::vector<std::pair<std::string, std::string>> exports = {
        {"Copy for sharing", exportMaskedTable(rows, {40, 20, 5, 8, 8, 8, 10, 16}, mask)},
        {"--mask text", formatMaskedReport(r, ReportFormat::Text, mask)},
        {"--mask CSV", formatMaskedReport(r, ReportFormat::Csv, mask)},
        {"--mask JSON", formatMaskedReport(r, ReportFormat::Json, mask)},
    };
    for (const auto& [what, text] : exports) {
        SCOPED_TRACE(what);
        for (const std::string& secret : secrets)
            EXPECT_EQ(lowered(text).find(secret), std::string::npos) << "holds " << secret << ":\n" << text;
        // The Internet's hops, the networks and the figures stay.
        for (const char* kept : {"198.51.100.7", "edge1.transit.example", "192.0.2.50", "eu1.game.example",
                                 "EXAMPLE-NET", "TRANSIT-NET", "GAME-NET"})
            EXPECT_NE(text.find(kept), std::string::npos) << kept << " is gone:\n" << text;
        // One placeholder per address: the router at hops 3 and 5 is [isp-1] both times, and
        // there is no second one.
        EXPECT_EQ(occurrences(text, "[isp-1]"), 2u) << text;
        EXPECT_EQ(occurrences(text, "[isp-1-name]"), 2u) << text;
        EXPECT_EQ(text.find("[isp-2"), std::string::npos) << text;
        EXPECT_NE(text.find("[home-1]"), std::string::npos) << text;
        EXPECT_NE(text.find("[cgnat-1-name]"), std::string::npos) << text;
        // The free-text pass finds nothing more.
        EXPECT_EQ(mask.maskText(text), text);
    }
    // The copy's networks stand after its eight columns, as in the plain copy.
    const std::string& copy = exports[0].second;
    const std::string header = copy.substr(0, copy.find("\r\n"));
    EXPECT_EQ(header.substr(header.size() - 7), "Network") << header;
    EXPECT_TRUE(std::regex_search(copy, std::regex(R"(\[isp-1\] +3 +9ms .*AS 64500 EXAMPLE-NET\r\n)"))) << copy;
    // The report says it is masked.
    EXPECT_EQ(exports[1].second.rfind("Route to eu1.game.example (your own addresses and names masked)\n", 0), 0u);
    EXPECT_NE(exports[3].second.find("\"masked\": true"), std::string::npos);
}

TEST_F(SharedRoute, TheProvidersReportKeepsEverything)
{
    LocalEnd local;
    local.address = source;
    local.reverseName = "gamer-pc.isp.example";
    const std::string body(parseReport(composeReport(rows, 6, "poor", local)).body);
    for (const char* kept : {"192.168.1.23", "192.168.1.1", "100.64.12.34", "203.0.113.1", "fritz.box",
                             "AS 64510 TRANSIT-NET"})
        EXPECT_NE(body.find(kept), std::string::npos) << kept << ":\n" << body;
    // The hop table as it was, the networks after it, and where they came from.
    EXPECT_NE(body.find("Networks from DNS.\r\n"), std::string::npos) << body;
}

}  // namespace
}  // namespace tarvelin
