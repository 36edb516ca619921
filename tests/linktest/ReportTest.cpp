// The report's pieces: rating names, support domain, composition over a results table of plain
// data, parsing, and the local end of the route.
#include "diagnosis/DiagnosticReport.h"
#include "diagnosis/RatingNames.h"
#include "results/ResultsTable.h"
#include "PolledRows.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace tarvelin {
namespace {

// ---- Rating names --------------------------------------------------------------------------

struct RatingCase {
    // rating is passed as it stands, in or out of the scale, and name is the text expected for it.
    int rating;
    const char* name;
};

class RatingNameTest : public testing::TestWithParam<RatingCase> {};

// The remark must come back empty as well, so no part of the table's text after the name may leak
// into the entry.
TEST_P(RatingNameTest, NameIsTheEntryBeforeItsTilde)
{
    const RatingEntry entry = ratingEntry(GetParam().rating);
    EXPECT_EQ(entry.name, GetParam().name);
    EXPECT_EQ(entry.remark, "");
}

INSTANTIATE_TEST_SUITE_P(AllRatings, RatingNameTest,
                         testing::Values(RatingCase{0, "excellent"}, RatingCase{1, "good"},
                                         RatingCase{2, "average"}, RatingCase{3, "below average"},
                                         RatingCase{4, "poor"}, RatingCase{5, "very poor"},
                                         RatingCase{6, "extremely poor"},
                                         // No entry in the table: named as a link without reply.
                                         RatingCase{7, "unreachable (no reply)"},
                                         RatingCase{-1, "unreachable (no reply)"}),
                         [](const testing::TestParamInfo<RatingCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name. The minus of -1 would break that, so the negative
                             // rating gets a word and the others become Rating0 to Rating7.
                             return info.param.rating < 0 ? std::string("NoIcon")
                                                          : "Rating" + std::to_string(info.param.rating);
                         });

// Both edges are checked from each side: -1 and 8 fall to 7, while 0 and 6 pass through unchanged.
TEST(RatingName, IconsOutsideTheScaleCountAsNoReply)
{
    EXPECT_EQ(normalizedRating(-1), 7);
    EXPECT_EQ(normalizedRating(8), 7);
    EXPECT_EQ(normalizedRating(0), 0);
    EXPECT_EQ(normalizedRating(6), 6);
}

// The extended diagnostics' list keeps the weak hosts only: not the satisfactory ones, not those
// without reply (nor rows without an icon).
struct KeptCase {
    const char* label;
    int iconIndex;
    bool kept;
};

class KeptInResultsTest : public testing::TestWithParam<KeptCase> {};

TEST_P(KeptInResultsTest, OnlyRatingsThreeToSixStay) { EXPECT_EQ(keptInResults(GetParam().iconIndex), GetParam().kept); }

// The pairs that matter are 2 against 3 and 6 against 7, where the answer flips. -1 and 8 show
// that an icon off the scale is dropped rather than taken for its nearest neighbour.
INSTANTIATE_TEST_SUITE_P(
    AllIcons, KeptInResultsTest,
    testing::Values(KeptCase{"NoIconGoes", -1, false}, KeptCase{"ExcellentGoes", 0, false},
                    KeptCase{"GoodGoes", 1, false}, KeptCase{"AverageGoes", 2, false},
                    KeptCase{"BelowAverageStays", 3, true}, KeptCase{"PoorStays", 4, true},
                    KeptCase{"VeryPoorStays", 5, true}, KeptCase{"ExtremelyPoorStays", 6, true},
                    KeptCase{"NoReplyGoes", 7, false}, KeptCase{"BeyondTheScaleGoes", 8, false}),
    [](const testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.label); });

// ---- Support domain ------------------------------------------------------------------------

struct DomainCase {
    // An empty domain means that the name was refused, or that there was none to begin with.
    const char* label;
    const char* reverseName;
    const char* domain;
};

class SupportDomainTest : public testing::TestWithParam<DomainCase> {};

TEST_P(SupportDomainTest, LastTwoLabels) { EXPECT_EQ(supportDomain(GetParam().reverseName), GetParam().domain); }

// One trailing dot is removed before the labels are taken, so "a.b.c." gives "b.c". A blank, an
// empty label, or a character such as @, |, ? or a line break makes the whole name unusable
// instead of being cut out. That matters because the domain goes into the report's bar-separated
// header as the recipient's address.
INSTANTIATE_TEST_SUITE_P(
    Names, SupportDomainTest,
    testing::Values(DomainCase{"FourLabels", "client-5.dsl.isp.example", "isp.example"},
                    DomainCase{"ThreeLabels", "host.isp.example", "isp.example"},
                    DomainCase{"OneDotIsWhole", "isp.example", "isp.example"},
                    DomainCase{"NoDotIsWhole", "localhost", "localhost"},
                    DomainCase{"RootDotDropped", "a.b.c.", "b.c"},
                    DomainCase{"Empty", "", ""},
                    DomainCase{"BlankInside", "bad name.example", ""},
                    DomainCase{"EmptyLabel", "x..example", ""},
                    DomainCase{"LeadingDot", ".example", ""},
                    DomainCase{"AtSign", "evil@x.example", ""},
                    DomainCase{"Bar", "a|b.example", ""},
                    DomainCase{"LineBreak", "host.example\r\nBcc: x", ""},
                    DomainCase{"QueryChars", "x.example?cc=y", ""}),
    [](const testing::TestParamInfo<DomainCase>& info) { return std::string(info.param.label); });

// ---- Composition ---------------------------------------------------------------------------

std::string pad(std::string text, size_t width)
{
    // resize works both ways: shorter text is filled with blanks and longer text is cut at the
    // width, so a column never pushes the next one along.
    text.resize(width, ' ');
    return text;
}

// A table line of the five report columns (36, 18, 5, 10, 10 characters), trailing blanks cut.
std::string tableLine(const std::string& name, const std::string& address, const std::string& hop,
                      const std::string& average, const std::string& loss)
{
    // The columns start at 0, 36, 54, 59 and 69. A row without average and loss therefore shrinks
    // to its hop number once the blanks are cut: hop "3" leaves 55 characters.
    std::string line = pad(name, 36) + pad(address, 18) + pad(hop, 5) + pad(average, 10) + pad(loss, 10);
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    // The line end is added after the trimming, so it takes no part in the widths above.
    return line + "\r\n";
}

// Text that does not parse gives a default address instead of an error, so a mistyped literal
// shows up only as a failed comparison later.
IpAddress address(const char* dotted)
{
    return IpAddress::parse(dotted).value_or(IpAddress{});
}

// GoogleTest builds a new fixture for every test, so tests may remove or append rows without
// disturbing one another.
class ComposeTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The route after the hop poll: a good router, a silent hop, the slow server.
        results.assign({
            test::polledRowFromCells({"gw.isp.example ", "198.51.100.1 ", "2", "12ms", "12ms", "0%", "15 / 15", "10ms / 14ms"}, 0, 180),
            test::polledRowFromCells({"* Unknown Host * ", "0.0.0.0 ", "3", "", "", "", "", ""}, 7, 0),
            test::polledRowFromCells({"game.example ", "203.0.113.10 ", "4", "380ms", "371ms", "6%", "14 / 15", "360ms / 390ms"}, 3, 5194),
        });
    }
    ResultsTable results;  // the engine's results as the hop poll left them
};

// The average comes from the fifth cell, not the fourth: the last row's cells hold 380ms and
// 371ms, and 371ms is what the report prints. The trailing blanks of names and addresses vanish in
// the column padding.
std::string hopTable()
{
    return tableLine("Host Name", "IP Address", "Hop", "Ping Avg", "% Loss") +
           tableLine("gw.isp.example ", "198.51.100.1 ", "2", "12ms", "0%") +
           tableLine("* Unknown Host * ", "0.0.0.0 ", "3", "", "") +
           tableLine("game.example ", "203.0.113.10 ", "4", "371ms", "6%");
}

// The whole report is compared as one string, so any change of wording, line end or column shows
// here. The other composition tests check only the parts that differ.
TEST_F(ComposeTest, HeaderIntroductionRouteAndHopTable)
{
    const LocalEnd local{address("192.0.2.5"), "client-5.dsl.isp.example"};
    // The sum 5 becomes the report's first field. It is handed in by the caller, not counted from
    // the rows, of which there are three.
    const std::string report = composeReport(results.rows(), 2 + 3, "below average", local);

    const std::string expected = "5|support@isp.example|"
                                 "This message was automatically generated by the Myrefall TraceRoute &\r\n"
                                 "Link Diagnostics program.\r\n"
                                 "\r\n"
                                 "This utility is used to test the link between a player's computer and the\r\n"
                                 "Myrefall game servers in an attempt to determine whether or not the\r\n"
                                 "player will experience any lag or packet loss during their gaming session.\r\n"
                                 "\r\n"
                                 "The user's connection was given a rating of below average,\r\n"
                                 "and this e-mail is being sent in order that you may help clarify and/or\r\n"
                                 "rectify the problem.   Below is the traceroute information:\r\n"
                                 "\r\n"
                                 "Traceroute from client-5.dsl.isp.example (192.0.2.5)\r\n"
                                 "to game.example (203.0.113.10):\r\n"
                                 "Probe: ICMP echo\r\n" +
                                 hopTable();
    EXPECT_EQ(report, expected);
    EXPECT_EQ(results.size(), 3u) << "composition leaves the rows alone";
}

// The time the test ran and the hops the trace skipped stand after the probe line, before the
// hop table; the header and every other line stay as they are.
TEST_F(ComposeTest, DateAndSkippedHopLinesBeforeTheHopTable)
{
    const LocalEnd local{address("192.0.2.5"), "client-5.dsl.isp.example"};
    const std::string plain = composeReport(results.rows(), 5, "below average", local);
    // Date and first hop are independent: the tests below clear one and change the other. The UTC
    // time of this stamp is 13:05:09, and 60 minutes of offset make it 14:05:09 +0100.
    ReportStamp stamp;
    stamp.unixMs = int64_t{1797599109} * 1000;
    stamp.utcOffsetMinutes = 60;
    stamp.firstHop = 2;
    const std::string report = composeReport(results.rows(), 5, "below average", local, nullptr, {}, stamp);
    const std::string added = "Date: 2026-12-18 14:05:09 +0100\r\n"
                              "Hop 1 (the player's own router) was not probed; the table starts at hop 2.\r\n";
    const std::string probeLine = "Probe: ICMP echo\r\n";
    std::string expected = plain;
    // The insertion point is just past the probe line's own CR LF. Building the expectation from
    // the plain report proves that nothing else moved.
    expected.insert(plain.find(probeLine) + probeLine.size(), added);
    EXPECT_EQ(report, expected);
    const ReportParts parts = parseReport(report);
    EXPECT_EQ(parts.hopFigure, 5);
    EXPECT_EQ(parts.recipient, "support@isp.example");
    // Comparing the tail of the body shows that the hop table still comes last, with nothing after
    // it.
    EXPECT_EQ(parts.body.substr(parts.body.size() - hopTable().size()), hopTable());

    // A trace from hop 1 skips nothing; from hop 3 it names both hops skipped.
    stamp.unixMs.reset();
    stamp.firstHop = 1;
    EXPECT_EQ(composeReport(results.rows(), 5, "below average", local, nullptr, {}, stamp), plain);
    stamp.firstHop = 3;
    // The text searched for runs from the probe line into the table's heading, so it also proves
    // that no date line slips in between and that the wording turns plural for two hops.
    EXPECT_NE(composeReport(results.rows(), 5, "below average", local, nullptr, {}, stamp)
                  .find(probeLine + "Hops 1 to 2 were not probed; the table starts at hop 3.\r\nHost Name"),
              std::string::npos);
}

TEST(ReportDateLine, LocalTimeWithItsOffset)
{
    struct Case {
        int64_t unixMs;
        int offsetMinutes;
        const char* line;
    };
    // The offset is added before the date is split up: 23:59:59 UTC on 29 February plus 330
    // minutes is 05:29:59 on 1 March. The last case lies one second before the epoch, where days
    // must be rounded down; rounding towards zero would give 1970-01-01.
    const Case cases[] = {
        {0, 0, "Date: 1970-01-01 00:00:00 +0000\r\n"},
        {int64_t{1797599109} * 1000, 60, "Date: 2026-12-18 14:05:09 +0100\r\n"},
        {int64_t{1797599109} * 1000 + 999, -300, "Date: 2026-12-18 08:05:09 -0500\r\n"},  // milliseconds cut
        {int64_t{1709251199} * 1000, 330, "Date: 2024-03-01 05:29:59 +0530\r\n"},        // over midnight
        {int64_t{1709251199} * 1000, -600, "Date: 2024-02-29 13:59:59 -1000\r\n"},       // a leap day
        {-1000, 0, "Date: 1969-12-31 23:59:59 +0000\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reportDateLine(c.unixMs, c.offsetMinutes), c.line) << c.unixMs << " " << c.offsetMinutes;
}

// The same route diagnosed: the server alone adds delay. The finding paragraph follows the
// introduction, every hop line gets its finding in a column after the table's widest line, and
// the report still parses into its three fields.
TEST_F(ComposeTest, FindingParagraphAfterTheIntroductionAndAFindingPerHop)
{
    // The averages are set by index in row order. Entry 1, the silent hop, is left as it came from
    // the rows, so the diagnosis sees a gap between a quick router and the slow server.
    std::vector<HopFigures> figures = hopFigures(results.rows());
    figures[0].averageMs = 12;
    figures[2].averageMs = 371;
    const Diagnosis diagnosis = diagnoseRoute(figures, *IpAddress::parse("203.0.113.10"), "isp.example");
    const LocalEnd local{address("192.0.2.5"), "client-5.dsl.isp.example"};
    const std::string report = composeReport(results.rows(), 5, "below average", local, &diagnosis);

    // The heading is the widest line: 69 characters before the last column plus the 6 of "% Loss"
    // make 75. Two blanks follow, so findings start at column 77. The heading gets 2 blanks and
    // the silent hop's 55 characters get 22. A line longer than 77 would make the unsigned
    // subtraction wrap.
    const auto withFinding = [](std::string line, const std::string& finding) {
        line.resize(line.size() - 2);  // its CR LF
        return line + std::string(75 + 2 - line.size(), ' ') + finding + "\r\n";
    };
    const std::string expected =
        "rectify the problem.   Below is the traceroute information:\r\n"
        "\r\n"
        "Finding: The delay that reaches the server begins at the game server itself\r\n"
        "(hop 4).  Tell the game's support.\r\n"
        "First hop of the trouble: hop 4, game.example (203.0.113.10).\r\n"
        "\r\n"
        "Traceroute from client-5.dsl.isp.example (192.0.2.5)\r\n"
        "to game.example (203.0.113.10):\r\n"
        "Probe: ICMP echo\r\n" +
        withFinding(tableLine("Host Name", "IP Address", "Hop", "Ping Avg", "% Loss"), "Finding") +
        withFinding(tableLine("gw.isp.example ", "198.51.100.1 ", "2", "12ms", "0%"), "no trouble") +
        withFinding(tableLine("* Unknown Host * ", "0.0.0.0 ", "3", "", ""), "no answer") +
        withFinding(tableLine("game.example ", "203.0.113.10 ", "4", "371ms", "6%"), "delay begins here");
    const size_t at = report.find("rectify the problem.");
    // This has to stop the test, since substr with npos as its start throws.
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(report.substr(at), expected);

    const ReportParts parts = parseReport(report);
    EXPECT_TRUE(parts.hasHeader);
    EXPECT_EQ(parts.hopFigure, 5);
    EXPECT_EQ(parts.recipient, "support@isp.example");
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // begins with these words.
    EXPECT_EQ(parts.body.rfind("This message was automatically generated", 0), 0u);
    EXPECT_EQ(parts.body.substr(parts.body.size() - expected.size()), expected);
}

// The paragraph's lines stay within 76 characters; it names the hops that only answer slowly.
TEST(FindingParagraph, WrapsAndNamesTheSlowHops)
{
    std::vector<HopFigures> hops;
    for (uint16_t n = 2; n <= 6; ++n) {
        HopFigures h;
        h.hop = n;
        h.address = *IpAddress::parse("192.0.2." + std::to_string(n));
        h.sent = 15;
        // Hops 3 and 5 answer 7 of 15 echoes, yet hops 4 and 6 behind them answer all 15. Loss on
        // the path itself would show at the later hops too, so these two are named as merely slow
        // to answer.
        h.received = n == 3 || n == 5 ? 7 : 15;
        h.averageMs = 20;
        hops.push_back(h);
    }
    // The destination is the address of hop 6, the last in the list. The expected text ends with
    // an empty line, which parts the paragraph from the route below it in a report.
    const std::string paragraph = findingParagraph(diagnoseRoute(hops, *IpAddress::parse("192.0.2.6"), ""));
    EXPECT_EQ(paragraph, "Finding: No loss or delay carries on to the server.  The hops that lose or\r\n"
                         "delay echoes only answer tests slowly, which is no fault on the path.  If\r\n"
                         "the game still lags, run the Link Test again later.\r\n"
                         "Hops that only answer tests slowly, no fault on the path: 3, 5.\r\n"
                         "\r\n");
}

// The empty recipient still keeps both bars, giving "5||", so the parser finds the body in its
// place. The address then stands twice, once as the name and once in brackets.
TEST_F(ComposeTest, WithoutReverseNameTheRecipientIsEmptyAndTheAddressNamesThisMachine)
{
    const LocalEnd local{address("192.0.2.5"), ""};
    // A game server's own probe is named under the route.
    const std::string report =
        composeReport(results.rows(), 5, "poor", local, nullptr, ProbeKind{ProbeProtocol::Udp, 27015});
    EXPECT_EQ(report.rfind("5||This message was automatically generated", 0), 0u) << report.substr(0, 60);
    EXPECT_NE(report.find("Traceroute from 192.0.2.5 (192.0.2.5)\r\nto game.example (203.0.113.10):\r\n"
                          "Probe: UDP to port 27015\r\n"),
              std::string::npos);
    const ReportParts parts = parseReport(report);
    EXPECT_TRUE(parts.hasHeader);
    EXPECT_EQ(parts.hopFigure, 5);
    EXPECT_EQ(parts.recipient, "");
    EXPECT_EQ(parts.body.substr(parts.body.size() - hopTable().size()), hopTable());
}

// A default local end has neither address nor name. The search starts at the blank before the
// bracket, so it leaves open what stands in the name's place.
TEST_F(ComposeTest, WithoutLocalAddressTheHeaderIsStillWritten)
{
    const std::string report = composeReport(results.rows(), 5, "poor", LocalEnd{});
    EXPECT_EQ(report.rfind("5||", 0), 0u);
    EXPECT_NE(report.find(" (unknown address)\r\nto game.example (203.0.113.10):\r\n"), std::string::npos);
}

// The destination line is taken from the last row, whatever that row holds. The figure 4 is still
// passed in as before, although the rows now end at hop 3.
TEST_F(ComposeTest, RouteEndsAtTheLastRowEvenWhenTheTraceMissedTheHost)
{
    results.removeIf([](const ResultRow& row) { return row.hop == 4; });  // the trace ended on the silent hop
    const std::string report = composeReport(results.rows(), 4, "poor", LocalEnd{address("192.0.2.5"), "a.b.example"});
    EXPECT_NE(report.find("to * Unknown Host * (0.0.0.0):\r\n"), std::string::npos);
    EXPECT_EQ(report.rfind("4|support@b.example|", 0), 0u);
}

// The 600 rows are added behind the three from the fixture to push the report past its limit. The
// two bounds allow at most 99 unused characters, and the closing CR LF shows that the cut falls
// between lines, not within one.
TEST_F(ComposeTest, StaysWithinItsBlockAndEndsOnALineEnd)
{
    const std::string longName(200, 'h');
    for (int i = 0; i < 600; ++i)
        results.append(
            test::polledRowFromCells({longName + " ", "192.0.2.9 ", std::to_string(i), "", "9ms", "0%", "", ""}, 3));
    const std::string report = composeReport(results.rows(), 402, "poor", LocalEnd{address("192.0.2.5"), "a.b.example"});
    EXPECT_LE(report.size(), kMaxReportLength);
    EXPECT_GT(report.size(), kMaxReportLength - 100);
    EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
}

// ---- Parsing -------------------------------------------------------------------------------

struct ParseCase {
    // The last four fields are the expected parts. Without a header, hopFigure is 0, recipient is
    // empty and body holds the entire text.
    const char* label;
    const char* report;
    bool hasHeader;
    int hopFigure;
    const char* recipient;
    const char* body;
};

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, Fields)
{
    const std::string report = GetParam().report;
    // This copy is compared at the end to show that parsing leaves its input as it was.
    const std::string before = report;
    const ReportParts parts = parseReport(report);
    EXPECT_EQ(parts.hasHeader, GetParam().hasHeader);
    EXPECT_EQ(parts.hopFigure, GetParam().hopFigure);
    EXPECT_EQ(parts.recipient, GetParam().recipient);
    EXPECT_EQ(parts.body, GetParam().body);
    EXPECT_EQ(report, before);
}

// Only the first two bars separate fields, so "7|r|a|b|c" has the body "a|b|c". A single bar is
// enough for a header: what follows it is the recipient and the body is empty. Missing digits
// count as 0, and a figure too large for an int stops at 999999999.
INSTANTIATE_TEST_SUITE_P(
    Reports, ParseTest,
    testing::Values(ParseCase{"Full", "15|support@isp.example|Body\r\nline 2\r\n", true, 15, "support@isp.example",
                              "Body\r\nline 2\r\n"},
                    ParseCase{"EmptyRecipient", "5||Body", true, 5, "", "Body"},
                    ParseCase{"BarsInBodyStayInIt", "7|r|a|b|c", true, 7, "r", "a|b|c"},
                    ParseCase{"NoHeader", "Link to x is poor.  \r\nHost Name\r\n", false, 0, "",
                              "Link to x is poor.  \r\nHost Name\r\n"},
                    ParseCase{"NoSecondBar", "7|support@x.example", true, 7, "support@x.example", ""},
                    ParseCase{"NoDigits", "|r|b", true, 0, "r", "b"},
                    ParseCase{"HugeFigureDoesNotOverflow", "99999999999999999999|r|b", true, 999999999, "r", "b"}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.label); });

// ---- Local end -----------------------------------------------------------------------------

TEST(LocalEnd, RouteToLoopbackStartsAtLoopback)
{
    const LocalEnd local = findLocalEnd(address("127.0.0.1"));
    // The address is optional, so the test must stop here before the next line dereferences it.
    ASSERT_TRUE(local.address.has_value());
    EXPECT_EQ(*local.address, address("127.0.0.1"));
}

// The all-zero address of either family names no host, so no local address may be reported for it.
TEST(LocalEnd, NoDestinationNoAddress)
{
    EXPECT_FALSE(findLocalEnd(IpAddress::fromV4(0)).address.has_value());
    EXPECT_FALSE(findLocalEnd(IpAddress::fromV6({})).address.has_value());
}

TEST(LocalEnd, RouteToIpv6LoopbackStartsAtIt)
{
    const LocalEnd local = findLocalEnd(address("::1"));
    // A machine may run without IPv6, which leaves no route to ::1. That is a property of the
    // machine, so the test is skipped rather than failed.
    if (!local.address)
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    EXPECT_EQ(*local.address, address("::1"));
}

}  // namespace
}  // namespace tarvelin
