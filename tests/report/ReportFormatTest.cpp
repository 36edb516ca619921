// The report's formats on one route with a silent hop, a lossy hop and a long host name: the
// text table's alignment, CSV as RFC 4180 reads it back, JSON through a real parser, and the
// Link Test's console text.
#include "report/Csv.h"
#include "console/LinkTestVerb.h"
#include "console/ReportFormat.h"
#include "results/CellText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelin {
namespace {

// Checks the text, CSV and JSON forms of a route report, and the Link Test's console text, against
// hand-built results. The report tests start from sampleRoute, change a hop where needed, format
// the route and read the output back: text split by lines, CSV by readCsv, JSON by nlohmann.
// routeWithNetworks adds network owners to the same route, and expectMatchesSchema walks a JSON
// report side by side with the schema file. The expected figures are worked out from the sample's
// counts and microseconds, so a change to the sample changes expectations in several tests.
const std::string kLongName = "core-router-with-a-rather-long-reverse-name.transit.netlab.test";

// A polled hop: its counts in whole milliseconds, as the window shows them, and its times as
// measured, in microseconds (what the report prints, in tenths).
ResultRow polledHop(const std::string& name, const char* address, uint16_t hop, RowCounts counts, RowMicros micros)
{
    // The address must parse and micros.last must hold a value, as both are dereferenced here. The
    // counts sent and received are divisors below and must not be zero.
    ResultRow row = makeHopRow(name, *IpAddress::parse(address), hop, *micros.last / 1000);
    row.counts = counts;
    row.micros = micros;
    row.polled = true;
    row.pingTimeMs = *micros.last / 1000;
    // Whole-number divisions: for the lossy hop 24 ms over 6 answers is 4, and its loss is 100 *
    // (8 - 6) / 8 = 25 percent.
    row.averageMs = counts.total / counts.received;
    row.lossPercent = static_cast<int>(100 * (counts.sent - counts.received) / counts.sent);
    row.hasBestWorst = true;
    return row;
}

RouteReport sampleRoute()
{
    RouteReport r;
    r.target = "game.netlab.test";
    r.started = "2026-12-17T03:00:00+01:00";
    r.ended = "2026-12-17T03:00:09+01:00";
    r.settings = {300, 2, 1, 8, 64, 0, true, 8, std::chrono::milliseconds(250), {}};
    r.settings.probe = {ProbeProtocol::Udp, 27015};
    r.rounds = 8;
    // The microseconds are last, sum, best and worst. The lossy hop's sum of 24960 over its 6
    // answers is 4160, which the reports print as 4.2.
    r.hops.push_back(polledHop("gw.netlab.test", "192.0.2.1", 1, {8, 8, 8, 1, 1}, {1234, 9872, 1049, 1460}));
    r.hops.push_back(makeHopRow("", IpAddress::fromV4(0), 2, 0));  // silent
    r.hops.push_back(polledHop(kLongName, "198.51.100.7", 3, {6, 8, 24, 3, 5}, {4420, 24960, 3080, 5049}));
    r.hops.push_back(polledHop("game.netlab.test", "203.0.113.10", 4, {8, 8, 160, 20, 21}, {20321, 160800, 20012, 21940}));
    // Only the last two hops get a jitter, so that the gateway is a polled hop without one. 1.34
    // is printed as 1.3 and 0.06 as 0.1.
    r.hops[2].jitterMs = 1.34;
    r.hops[3].jitterMs = 0.06;
    return r;
}

std::vector<std::string> lines(const std::string& text)
{
    // getline gives no empty last line for a final line break, so the line counts in the tests are
    // those of the lines written. A '\r' would stay at the end of its line and show up in a
    // comparison.
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST(ReportFormat, TextTableAlignsEveryColumnAndShowsTheSilentHopAsTheWindowDoes)
{
    const std::vector<std::string> text = lines(formatReportText(sampleRoute()));
    ASSERT_EQ(text.size(), 10u);
    EXPECT_EQ(text[0], "Route to game.netlab.test");
    EXPECT_EQ(text[1], "Start: 2026-12-17T03:00:00+01:00");
    EXPECT_EQ(text[2], "Probe: UDP to port 27015");
    const std::string& header = text[3];
    // Each numeric column ends where its title ends; the names start where theirs start.
    const size_t host = header.find("Host"), address = header.find("Address"), loss = header.find("Loss%");
    ASSERT_NE(loss, std::string::npos);
    // The longest name sets the width of the Host column, and two spaces part it from Address.
    EXPECT_EQ(address - host, kLongName.size() + 2);
    // Rows 4 to 7 are the four hops, after the title, start, probe and header lines. A search from
    // the column's first position that stops right there shows that the text begins no later than
    // its title.
    for (size_t row = 4; row <= 7; ++row) {
        EXPECT_EQ(text[row].find_first_not_of(' ', host), host) << text[row];
        EXPECT_EQ(text[row].find_first_not_of(' ', address), address) << text[row];
    }
    EXPECT_EQ(text[4].substr(0, 3), "  1");
    EXPECT_NE(text[5].find("  2  * Unknown Host *"), std::string::npos) << text[5];
    EXPECT_NE(text[5].find("0.0.0.0"), std::string::npos);
    EXPECT_EQ(text[5].size(), address + std::string("0.0.0.0").size()) << "a silent hop has no figures";
    // The title Loss% is five characters wide, so 25.0 gets one space in front to end where the
    // title ends.
    EXPECT_EQ(text[6].substr(loss, 5), " 25.0") << "6 of 8 answered";
    // Jitter is the last title, so its column ends with the header. The target's worst time of
    // 21940 microseconds becomes 21.9 and must end under the last letter of Worst.
    const size_t jitterEnd = header.size(), worstEnd = header.find("Worst") + 5;
    EXPECT_EQ(text[7].size(), jitterEnd);
    EXPECT_EQ(text[7].substr(worstEnd - 4, 4), "21.9") << "times in tenths of a millisecond";
    EXPECT_EQ(text[7].substr(jitterEnd - 3), "0.1");
    // Missing figures at the end of a line are not padded with spaces, so the gateway's line stops
    // after its worst time.
    EXPECT_EQ(text[4].size(), worstEnd) << "no jitter before the second answer";
    EXPECT_EQ(text[8], "End:   2026-12-17T03:00:09+01:00");
    EXPECT_EQ(text[9], "Traceroute successful; 8 of 8 rounds; times in ms");
}

TEST(ReportFormat, CsvHasAHeaderRowAndEmptyFiguresForTheSilentHop)
{
    const std::string csv = formatReportCsv(sampleRoute());
    const auto records = test::readCsv(csv);
    // One header and four hops: from here on the index of a record is also its hop number.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0], (std::vector<std::string>{"Hop", "Host", "Address", "Loss%", "Sent", "Recv", "Last", "Avg",
                                                     "Best", "Worst", "Jitter", "AS", "AS Name", "AS Source", "Probe"}));
    // The silent hop keeps all 15 fields, with only Hop and Probe filled, so that the columns stay
    // in place for a reader that goes by position.
    EXPECT_EQ(records[2], (std::vector<std::string>{"2", "", "", "", "", "", "", "", "", "", "", "", "", "", "udp:27015"}));
    EXPECT_EQ(records[3], (std::vector<std::string>{"3", kLongName, "198.51.100.7", "25.0", "8", "6", "4.4", "4.2",
                                                     "3.1", "5.0", "1.3", "", "", "", "udp:27015"}));
    EXPECT_EQ(records[1][6], "1.2");
    // RFC 4180 leaves the line break after the last record optional; the report writes it.
    EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
}

TEST(ReportFormat, CsvQuotesHostileNamesSoThatTheyReadBackWhole)
{
    // The first five names hold characters with a meaning in CSV: a comma parts fields, a quote
    // ends a quoted field, and CR or LF ends a record. The last name is the plain case beside
    // them.
    const std::vector<std::string> names = {
        "comma,in.name",
        "quote\"in\"name",
        "line\nbreak",
        "carriage\rreturn",
        "all, \"of\"\r\nthem",
        "plain.name",
    };
    for (const std::string& name : names) {
        RouteReport r = sampleRoute();
        r.hops[0].hostName = name;
        const auto records = test::readCsv(formatReportCsv(r));
        // A line break outside quotes would add a record, and an unquoted comma would add a field
        // to the 15. Checking both counts catches damage that the name alone might not show.
        ASSERT_EQ(records.size(), 5u) << name;
        EXPECT_EQ(records[1][1], name);
        EXPECT_EQ(records[1].size(), 15u) << name;
    }
    EXPECT_EQ(csvField("plain"), "plain");
    EXPECT_EQ(csvField("a\"b"), "\"a\"\"b\"");
}

TEST(ReportFormat, JsonReadsBackWithItsSchema)
{
    RouteReport r = sampleRoute();
    r.hops[0].hostName = "name with \"quotes\", a comma\nand a line break";
    // parse throws on text that is not JSON, so a quote or line break left unescaped in the name
    // fails the test here.
    const nlohmann::json doc = nlohmann::json::parse(formatReportJson(r));
    EXPECT_EQ(doc["program"], "Tarvelin");
    EXPECT_EQ(doc["probe"], "udp:27015");
    EXPECT_EQ(doc["target"], "game.netlab.test");
    EXPECT_EQ(doc["start"], "2026-12-17T03:00:00+01:00");
    EXPECT_EQ(doc["end"], "2026-12-17T03:00:09+01:00");
    EXPECT_EQ(doc["completion"]["code"], 0);
    EXPECT_EQ(doc["completion"]["message"], "Traceroute successful");
    EXPECT_EQ(doc["reached"], true);
    EXPECT_EQ(doc["interrupted"], false);
    EXPECT_EQ(doc["rounds"], 8);
    const auto& s = doc["settings"];
    EXPECT_EQ(s["timeoutMs"], 300);
    EXPECT_EQ(s["attempts"], 2);
    EXPECT_EQ(s["firstHop"], 1);
    EXPECT_EQ(s["maxHops"], 8);
    EXPECT_EQ(s["reverseLookups"], true);
    EXPECT_EQ(s["count"], 8);
    // The sample's interval is 250 ms, written in seconds.
    EXPECT_DOUBLE_EQ(s["intervalSeconds"].get<double>(), 0.25);

    const auto& hops = doc["hops"];
    ASSERT_EQ(hops.size(), 4u);
    EXPECT_EQ(hops[0]["host"], r.hops[0].hostName);
    const auto& silent = hops[1];
    EXPECT_EQ(silent["hop"], 2);
    EXPECT_EQ(silent["silent"], true);
    // The keys must be there with null as their value. The const operator[] of nlohmann::json
    // needs an existing key, so a member must not be left out for a silent hop.
    for (const char* key : {"host", "address", "lossPercent", "sent", "received", "lastMs", "averageMs", "bestMs", "worstMs",
                            "jitterMs"})
        EXPECT_TRUE(silent[key].is_null()) << key;
    const auto& lossy = hops[2];
    EXPECT_EQ(lossy["silent"], false);
    EXPECT_EQ(lossy["host"], kLongName);
    EXPECT_EQ(lossy["address"], "198.51.100.7");
    // The parser gives a float only for a number written with a fraction or exponent, so this
    // tells 25.0 from 25. The counts below must be written without one.
    EXPECT_TRUE(lossy["lossPercent"].is_number_float());
    EXPECT_DOUBLE_EQ(lossy["lossPercent"].get<double>(), 25.0);
    EXPECT_TRUE(lossy["sent"].is_number_integer());
    EXPECT_EQ(lossy["sent"], 8);
    EXPECT_EQ(lossy["received"], 6);
    // Times are numbers with their fraction, in tenths of a millisecond.
    for (const char* key : {"lastMs", "averageMs", "bestMs", "worstMs"})
        EXPECT_TRUE(lossy[key].is_number_float()) << key;
    // EXPECT_DOUBLE_EQ allows only a few units in the last place: the 4420 microseconds must be
    // rounded to 4.4 before they are written, and 4.42 would fail.
    EXPECT_DOUBLE_EQ(lossy["lastMs"].get<double>(), 4.4);
    EXPECT_DOUBLE_EQ(lossy["averageMs"].get<double>(), 4.2);
    EXPECT_DOUBLE_EQ(lossy["bestMs"].get<double>(), 3.1);
    EXPECT_DOUBLE_EQ(lossy["worstMs"].get<double>(), 5.0);
    EXPECT_DOUBLE_EQ(lossy["jitterMs"].get<double>(), 1.3);
    EXPECT_TRUE(hops[0]["jitterMs"].is_null()) << "no jitter before the second answer";
}

// The documented schema (docs/report-json.schema.json) against what the report writes: the same
// members in each object, none missing, and every value of a type the schema allows.
void expectMatchesSchema(const nlohmann::json& value, const nlohmann::json& schema, const std::string& where)
{
    static const auto typeName = [](const nlohmann::json& v) -> std::string {
        if (v.is_null())
            return "null";
        if (v.is_boolean())
            return "boolean";
        // Integers are asked for before numbers, because is_number is true for both and would hide
        // the difference.
        if (v.is_number_integer())
            return "integer";
        if (v.is_number())
            return "number";
        if (v.is_string())
            return "string";
        return v.is_array() ? "array" : "object";
    };
    const std::string type = typeName(value);
    std::vector<std::string> allowed;
    // A schema's type is either one name or a list of names, such as number and null for a figure
    // that may be missing. Both forms become a list here.
    if (schema["type"].is_array())
        allowed = schema["type"].get<std::vector<std::string>>();
    else
        allowed = {schema["type"].get<std::string>()};
    // A whole number also passes where the schema says number. The reverse does not hold: 25.0 is
    // a number here and fails against integer.
    const bool ok = std::find(allowed.begin(), allowed.end(), type) != allowed.end() ||
                    (type == "integer" && std::find(allowed.begin(), allowed.end(), "number") != allowed.end());
    EXPECT_TRUE(ok) << where << " is " << type << ", the schema allows " << schema["type"];
    if (type == "object" && schema.contains("properties")) {
        for (const auto& [key, member] : value.items()) {
            EXPECT_TRUE(schema["properties"].contains(key)) << where << "." << key << " is not in the schema";
            // There is no subschema to go on with for an unknown key, so it is reported and then
            // passed over. The EXPECT macros do not stop the walk, and one run can list several
            // differences.
            if (schema["properties"].contains(key))
                expectMatchesSchema(member, schema["properties"][key], where + "." + key);
        }
        // This is the other direction: the loop above finds members too many, this one finds
        // members missing. An object schema with properties must therefore have a required list as
        // well.
        for (const auto& key : schema["required"])
            EXPECT_TRUE(value.contains(key.get<std::string>())) << where << " lacks " << key;
    }
    // One schema serves all elements of the array. The path grows on the way down, so that a
    // message names its place, such as report.hops[2].lastMs.
    if (type == "array" && schema.contains("items"))
        for (size_t i = 0; i < value.size(); ++i)
            expectMatchesSchema(value[i], schema["items"], where + "[" + std::to_string(i) + "]");
}

// The network of each hop: two ASes, one found in DNS, one in the offline database, one without
// a name; the silent hop has none.
RouteReport routeWithNetworks()
{
    RouteReport r = sampleRoute();
    // The source is not set for this owner; the tests expect its default to be reported as DNS.
    NetworkOwner isp;
    isp.asn = 64500;
    isp.origins = {64500};
    isp.asName = "EXAMPLE-NET";
    r.hops[0].owner = isp;
    NetworkOwner transit;
    transit.asn = 64510;
    transit.origins = {64510};
    // One hop serves two cases here: an owner from the offline database, and an AS without a name.
    transit.source = OwnerSource::Database;
    r.hops[2].owner = transit;
    // The first hop keeps 64500 and EXAMPLE-NET, as it was given its owner before these changes.
    isp.asn = 64520;
    isp.asName = "GAME-NET";
    r.hops[3].owner = isp;
    return r;
}

TEST(ReportFormat, JsonFollowsTheDocumentedSchema)
{
    std::ifstream file(TARVELIN_SOURCE_DIR "/docs/report-json.schema.json");
    // ASSERT leaves the test when the file cannot be opened; parsing the failed stream would throw
    // instead and hide the reason.
    ASSERT_TRUE(file) << "docs/report-json.schema.json";
    const nlohmann::json schema = nlohmann::json::parse(file);
    RouteReport notPolled = sampleRoute();
    notPolled.hops[0] = makeHopRow("", *IpAddress::parse("192.0.2.1"), 1, 1);
    // The three routes put different values in the members that may be null: times and loss are
    // missing for a hop not yet polled, and the network members are filled only in the last route.
    for (const RouteReport& r : {sampleRoute(), notPolled, routeWithNetworks()})
        expectMatchesSchema(nlohmann::json::parse(formatReportJson(r)), schema, "report");
    const RouteReport r = routeWithNetworks();
    // The mask is made from the same route. Masking may change values, but to pass here it must
    // keep the members and their types.
    expectMatchesSchema(nlohmann::json::parse(formatMaskedReport(r, ReportFormat::Json, reportMask(r))), schema,
                        "masked report");
}

TEST(ReportFormat, EachFormatGivesTheHopsNetworkAndItsSource)
{
    const RouteReport r = routeWithNetworks();
    const nlohmann::json doc = nlohmann::json::parse(formatReportJson(r));
    const auto& hops = doc["hops"];
    EXPECT_EQ(hops[0]["asn"], 64500);
    EXPECT_EQ(hops[0]["asName"], "EXAMPLE-NET");
    EXPECT_EQ(hops[0]["asSource"], "DNS");
    for (const char* key : {"asn", "asName", "asSource"})
        EXPECT_TRUE(hops[1][key].is_null()) << "the silent hop's " << key;
    EXPECT_EQ(hops[2]["asn"], 64510);
    EXPECT_TRUE(hops[2]["asName"].is_null()) << "an AS without a name";
    EXPECT_EQ(hops[2]["asSource"], "offline database");

    const auto records = test::readCsv(formatReportCsv(r));
    // Columns 11 to 13 are AS, AS Name and AS Source.
    EXPECT_EQ(records[1][13], "DNS");
    EXPECT_EQ(records[3], (std::vector<std::string>{"3", kLongName, "198.51.100.7", "25.0", "8", "6", "4.4", "4.2",
                                                     "3.1", "5.0", "1.3", "64510", "", "offline database", "udp:27015"}));

    // The text table: AS and AS Name after Jitter, aligned; the sources after the outcome.
    const std::vector<std::string> text = lines(formatReportText(r));
    // One line more than the 10 of the plain sample: the sources of the networks.
    ASSERT_EQ(text.size(), 11u);
    const std::string& header = text[3];
    // find is case-sensitive, so neither Address nor Last matches, and the first hit is the AS
    // column itself.
    const size_t as = header.find("AS"), name = header.find("AS Name");
    ASSERT_GT(as, header.find("Jitter"));
    // The title AS ends at as + 2 and the number has five digits, so it starts three places to the
    // left of its title.
    EXPECT_EQ(text[4].substr(as + 2 - 5, 5), "64500") << "numbers end where their title ends";
    EXPECT_EQ(text[4].substr(name), "EXAMPLE-NET");
    EXPECT_EQ(text[6].size(), as + 2) << "no name: the line ends with the number";
    // DNS is named as the general source, and only hops from the database are listed by number.
    EXPECT_EQ(text[10], "Networks from DNS; the offline database for hops 3");
    // Without any network the text table is as before.
    EXPECT_EQ(formatReportText(sampleRoute()).find("AS"), std::string::npos);
}

// Round-trip times to the tenth of a millisecond, rounded from the microseconds measured: a route
// of one millisecond or less keeps its figures (whole milliseconds would show 0 or 1).
TEST(ReportFormat, TimesAreTenthsOfAMillisecondFromTheMicroseconds)
{
    struct Case {
        uint32_t micros;
        const char* text;
    };
    // The values lie on both sides of a rounding point: 49 gives 0.0 and 51 gives 0.1, 949 gives
    // 0.9 and 951 gives 1.0. An exact half such as 50 is not among them.
    for (const Case& c : {Case{0, "0.0"}, Case{49, "0.0"}, Case{51, "0.1"}, Case{349, "0.3"}, Case{949, "0.9"},
                          Case{951, "1.0"}, Case{1049, "1.0"}, Case{1051, "1.1"}, Case{19999, "20.0"},
                          Case{65535000, "65535.0"}}) {
        SCOPED_TRACE(c.micros);
        RouteReport r = sampleRoute();
        // The gateway has 8 answers, so a sum of eight times the value makes the average equal to
        // the last, best and worst times, and one expected text fits all four columns.
        r.hops[0].micros = {c.micros, uint64_t{c.micros} * 8, c.micros, c.micros};
        const auto records = test::readCsv(formatReportCsv(r));
        for (size_t column = 6; column <= 9; ++column)  // Last, Avg, Best, Worst
            EXPECT_EQ(records[1][column], c.text) << records[0][column];
        const nlohmann::json hop = nlohmann::json::parse(formatReportJson(r))["hops"][0];
        EXPECT_DOUBLE_EQ(hop["bestMs"].get<double>(), std::stod(c.text));
        EXPECT_NE(formatReportText(r).find(std::string("  ") + c.text + "\n"), std::string::npos)
            << "the worst time ends the gateway's line";
    }
    // The average is the sum's over the answers the counts hold.
    RouteReport r = sampleRoute();
    // 2450 over the 3 answers is about 817 microseconds, so 0.8. Dividing by the 8 sent would give
    // 306 and print 0.3.
    r.hops[0].micros = {900, 2450, 700, 900};
    r.hops[0].counts.received = 3;
    EXPECT_EQ(test::readCsv(formatReportCsv(r))[1][7], "0.8");
}

TEST(ReportFormat, HopNotYetPolledHasCountsButNoTimes)
{
    RouteReport r = sampleRoute();
    r.interrupted = true;
    r.rounds = 0;
    // This row comes straight from makeHopRow, without the counts and times that polledHop adds:
    // the hop is known from the trace, but no round has reached it.
    r.hops[0] = makeHopRow("gw.netlab.test", *IpAddress::parse("192.0.2.1"), 1, 1);
    const nlohmann::json doc = nlohmann::json::parse(formatReportJson(r));
    EXPECT_EQ(doc["interrupted"], true);
    const auto& hop = doc["hops"][0];
    // Unlike the silent hop, whose counts are null, this one reports 0 sent and 0 received. Its
    // loss is null, since a percentage of nothing sent has no value.
    EXPECT_EQ(hop["sent"], 0);
    EXPECT_EQ(hop["received"], 0);
    EXPECT_TRUE(hop["lossPercent"].is_null());
    EXPECT_TRUE(hop["averageMs"].is_null());
    EXPECT_NE(formatReportText(r).find("0 of 8 rounds, interrupted"), std::string::npos);
}

TEST(ReportFormat, FormatNamesAndLocalTime)
{
    EXPECT_EQ(parseReportFormat("text"), ReportFormat::Text);
    EXPECT_EQ(parseReportFormat("csv"), ReportFormat::Csv);
    EXPECT_EQ(parseReportFormat("json"), ReportFormat::Json);
    // Format names are matched by case, and an empty name selects no default.
    EXPECT_EQ(parseReportFormat("JSON"), std::nullopt);
    EXPECT_EQ(parseReportFormat(""), std::nullopt);
    // The clock and the time zone are those of the machine, so the test can check only the shape
    // of the text.
    const std::string now = localTimeText(std::chrono::system_clock::now());
    // 2026-12-17T03:04:05+01:00: digits where the pattern has 9, the rest as given.
    const std::string pattern = "9999-99-99T99:99:99+99:99";
    // The loop below indexes now by the pattern's positions, so the lengths must agree before it
    // starts.
    ASSERT_EQ(now.size(), pattern.size()) << now;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '9')
            EXPECT_TRUE(now[i] >= '0' && now[i] <= '9') << now;
        else if (pattern[i] == '+')
            EXPECT_TRUE(now[i] == '+' || now[i] == '-') << now;
        else
            EXPECT_EQ(now[i], pattern[i]) << now;
    }
}

TEST(ReportFormat, LinkTestTextGivesGradeVerdictWeakHostsAndTheReport)
{
    ConsoleLinkTestResult result;
    result.graded = true;
    result.rating = 4;
    result.ratingName = "poor";
    result.verdict = "Link to slow.netlab.test is poor.";
    result.host = "slow.netlab.test";
    // Without the extended run the text is only the grade line and the verdict.
    EXPECT_EQ(formatLinkTestResult(result), "Grade: poor (4)\nLink to slow.netlab.test is poor.\n");
    EXPECT_EQ(consoleLinkTestOutcome(result).exitCode, exitcode::kNoAnswer);

    result.extendedRun = true;
    ResultRow weak = makeHopRow("core.netlab.test", *IpAddress::parse("198.51.100.7"), 3, 460);
    // The weak host's line is expected to end in poor, the word for this icon value.
    weak.icon = 4;
    result.weakHosts = {weak};
    // The report body comes with CRLF line ends; the console text must have LF only, as the last
    // check on '\r' shows.
    result.reportBody = "Body line one\r\nHost Name  IP Address\r\n";
    const std::string text = formatLinkTestResult(result);
    EXPECT_NE(text.find("along the route to slow.netlab.test yielded results that were below average or worse.\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Right-click"), std::string::npos);
    EXPECT_NE(text.find("  core.netlab.test  198.51.100.7  poor\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nBody line one\nHost Name  IP Address\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos);

    // Only the rating changes, and the weak hosts stay in the result: a rating of 2 gives kDone,
    // where 4 gave kNoAnswer.
    result.rating = 2;
    EXPECT_EQ(consoleLinkTestOutcome(result).exitCode, exitcode::kDone);
}

// Host names come from outside: on a terminal a control character in one could move the cursor
// or send an escape sequence. The text formats show each as U+FFFD.
TEST(ReportFormat, TerminalTextHasNoControlCharactersFromHostNames)
{
    // The name holds ESC twice, BEL, DEL and the two-byte U+009B; each becomes one U+FFFD. The
    // literal is split before 31m because a hex escape takes in all hex digits that follow, and
    // \x9b31 would be read as one number.
    const std::string hostile = "evil\x1b]0;owned\x07\x1b[2J.\x7f\xc2\x9b" "31m.netlab.test";
    const std::string replaced =
        "evil\xEF\xBF\xBD]0;owned\xEF\xBF\xBD\xEF\xBF\xBD[2J.\xEF\xBF\xBD\xEF\xBF\xBD" "31m.netlab.test";
    EXPECT_EQ(terminalText(hostile), replaced);
    // U+00A0 is the first character after the control range U+0080 to U+009F and shares its lead
    // byte C2 with it, so a test of the lead byte alone would replace too much.
    EXPECT_EQ(terminalText("caf\xc3\xa9 \xc2\xa0 plain"), "caf\xc3\xa9 \xc2\xa0 plain") << "other text is left alone";

    RouteReport r = sampleRoute();
    r.hops[0] = makeHopRow(hostile, *IpAddress::parse("192.0.2.1"), 1, 1);
    const std::string text = formatReportText(r);

    ConsoleLinkTestResult result;
    result.graded = true;
    result.ratingName = "poor";
    // The hostile name enters the result in four places: the verdict, the host, a weak host and
    // the report body.
    result.verdict = "Link to " + hostile + " is poor.";
    result.extendedRun = true;
    result.host = hostile;
    ResultRow weak = makeHopRow(hostile, *IpAddress::parse("198.51.100.7"), 3, 460);
    weak.icon = 4;
    result.weakHosts = {weak};
    result.reportBody = "Host Name\r\n" + hostile + "\r\n";
    const std::string linkTest = formatLinkTestResult(result);
    EXPECT_NE(linkTest.find("Link to " + replaced + " is poor."), std::string::npos) << linkTest;
    // The cast matters where char is signed: the bytes of U+FFFD are above 0x7F, would be negative
    // there and would fail the comparison.
    for (const std::string& out : {text, linkTest})
        for (const char c : out)
            EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
}

}  // namespace
}  // namespace tarvelin
