// The metrics feed's figures and their text as synthetic records make them: counts, loss, the
// histogram's buckets, the last time and the jitter of a hop; routes and their changes; targets
// and probe kinds kept apart; hostile names escaped; and promtool's check of the text.
#include "monitor/ProbeMetrics.h"

#include "Child.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelin {
namespace {

constexpr const char* kPromtool = "/usr/bin/promtool";

IpAddress ip(const char* text) { return *IpAddress::parse(text); }

// The samples of an exposition: "name{labels}" -> value, as written.
std::map<std::string, std::string> samples(const std::string& text)
{
    std::map<std::string, std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t blank = line.rfind(' ');
        out[line.substr(0, blank)] = line.substr(blank + 1);
    }
    return out;
}

// The labels of a hop series as the serializer writes them.
std::string hopLabels(const std::string& target, const std::string& probe, int hop, const std::string& address)
{
    return "target=\"" + target + "\",probe=\"" + probe + "\",hop=\"" + std::to_string(hop) + "\",address=\"" +
           address + "\"";
}

ProbeRecord probe(const std::string& target, uint16_t hop, const char* address, std::optional<uint32_t> micros,
                  ProbeKind kind = {}, bool destination = false)
{
    ProbeRecord r;
    r.target = target;
    r.hop = hop;
    r.address = ip(address);
    r.destination = destination;
    r.timeMs = 1'800'000'000'000;
    r.roundTripMicros = micros;
    r.probe = kind;
    return r;
}

RouteRecord route(const std::string& target, std::vector<RouteHop> hops, const char* destination, ProbeKind kind = {})
{
    RouteRecord r;
    r.target = target;
    r.destination = ip(destination);
    r.timeMs = 1'800'000'000'000;
    r.probe = kind;
    r.hops = std::move(hops);
    return r;
}

// The game server's route: a gateway, a silent hop, a core router and the server.
RouteRecord gameRoute()
{
    return route("game.example",
                 {{1, ip("192.0.2.1"), "gw.example"},
                  {2, IpAddress(), ""},
                  {3, ip("198.51.100.7"), "core.example"},
                  {4, ip("203.0.113.10"), "game.example"}},
                 "203.0.113.10");
}

TEST(ProbeMetrics, AHopsCountsHistogramLastTimeAndJitter)
{
    ProbeMetrics metrics("1.0");
    metrics.onRoute(gameRoute());
    for (const auto micros : {std::optional<uint32_t>(4000), std::optional<uint32_t>(6000),
                              std::optional<uint32_t>(), std::optional<uint32_t>(12000)})
        metrics.onProbe(probe("game.example", 1, "192.0.2.1", micros));
    // Above the highest bound: the +Inf bucket alone.
    metrics.onProbe(probe("game.example", 4, "203.0.113.10", 2'500'000, {}, true));

    const auto s = samples(metrics.exposition());
    const std::string hop1 = hopLabels("game.example", "icmp", 1, "192.0.2.1");
    EXPECT_EQ(s.at("tarvelin_probes_sent_total{" + hop1 + "}"), "4");
    EXPECT_EQ(s.at("tarvelin_probes_lost_total{" + hop1 + "}"), "1");
    // Cumulative buckets: 4 ms in le=0.005, 6 ms in le=0.01, 12 ms in le=0.02; the lost probe in
    // none of them.
    const std::map<std::string, std::string> buckets = {
        {"0.005", "1"}, {"0.01", "2"}, {"0.02", "3"}, {"0.03", "3"}, {"0.65", "3"}, {"2", "3"}, {"+Inf", "3"}};
    for (const auto& [le, count] : buckets)
        EXPECT_EQ(s.at("tarvelin_round_trip_seconds_bucket{" + hop1 + ",le=\"" + le + "\"}"), count) << le;
    EXPECT_EQ(s.at("tarvelin_round_trip_seconds_count{" + hop1 + "}"), "3");
    EXPECT_EQ(std::stod(s.at("tarvelin_round_trip_seconds_sum{" + hop1 + "}")), 0.022);
    EXPECT_EQ(std::stod(s.at("tarvelin_last_round_trip_seconds{" + hop1 + "}")), 0.012);
    // RFC 3550 over the answers 4, 6, 12 ms (the lost one skipped): 2/16 ms, then
    // 0.125 + (6 - 0.125) / 16 ms.
    EXPECT_DOUBLE_EQ(std::stod(s.at("tarvelin_jitter_seconds{" + hop1 + "}")), 0.0004921875);

    const std::string hop4 = hopLabels("game.example", "icmp", 4, "203.0.113.10");
    EXPECT_EQ(s.at("tarvelin_round_trip_seconds_bucket{" + hop4 + ",le=\"2\"}"), "0");
    EXPECT_EQ(s.at("tarvelin_round_trip_seconds_bucket{" + hop4 + ",le=\"+Inf\"}"), "1");
    EXPECT_EQ(s.count("tarvelin_jitter_seconds{" + hop4 + "}"), 0u) << "one answer has no jitter yet";

    // Every bound of the histogram is there, in order, and the family's type with it.
    const std::string text = metrics.exposition();
    EXPECT_NE(text.find("# TYPE tarvelin_round_trip_seconds histogram"), std::string::npos);
    EXPECT_NE(text.find("# TYPE tarvelin_probes_sent_total counter"), std::string::npos);
    EXPECT_NE(text.find("# TYPE tarvelin_jitter_seconds gauge"), std::string::npos);
    size_t at = 0;
    for (const char* le : {"0.005", "0.01", "0.02", "0.03", "0.05", "0.075", "0.1", "0.15", "0.2", "0.25", "0.35",
                           "0.45", "0.55", "0.65", "1", "2", "+Inf"}) {
        at = text.find(hop1 + ",le=\"" + le + "\"}", at);
        EXPECT_NE(at, std::string::npos) << le;
    }
}

TEST(ProbeMetrics, AHopThatNeverAnsweredHasCountsButNoTimes)
{
    ProbeMetrics metrics("1.0");
    for (int i = 0; i < 3; ++i)
        metrics.onProbe(probe("game.example", 3, "198.51.100.7", std::nullopt));
    const auto s = samples(metrics.exposition());
    const std::string hop = hopLabels("game.example", "icmp", 3, "198.51.100.7");
    EXPECT_EQ(s.at("tarvelin_probes_sent_total{" + hop + "}"), "3");
    EXPECT_EQ(s.at("tarvelin_probes_lost_total{" + hop + "}"), "3");
    EXPECT_EQ(s.at("tarvelin_round_trip_seconds_count{" + hop + "}"), "0");
    EXPECT_EQ(s.at("tarvelin_round_trip_seconds_bucket{" + hop + ",le=\"+Inf\"}"), "0");
    EXPECT_EQ(s.count("tarvelin_last_round_trip_seconds{" + hop + "}"), 0u);
    EXPECT_EQ(s.count("tarvelin_jitter_seconds{" + hop + "}"), 0u);
}

TEST(ProbeMetrics, RouteHopsNamesAndTheMonitorsVersion)
{
    ProbeMetrics metrics("1.0");
    metrics.onRoute(gameRoute());
    const auto s = samples(metrics.exposition());
    EXPECT_EQ(s.at("tarvelin_build_info{version=\"1.0\"}"), "1");
    EXPECT_EQ(s.at("tarvelin_route_hops{target=\"game.example\",probe=\"icmp\"}"), "4");
    EXPECT_EQ(s.at("tarvelin_route_changes_total{target=\"game.example\",probe=\"icmp\"}"), "0");
    EXPECT_EQ(s.at("tarvelin_route_hop_info{" + hopLabels("game.example", "icmp", 1, "192.0.2.1") +
                   ",name=\"gw.example\",destination=\"false\"}"),
              "1");
    EXPECT_EQ(s.at("tarvelin_route_hop_info{" + hopLabels("game.example", "icmp", 4, "203.0.113.10") +
                   ",name=\"game.example\",destination=\"true\"}"),
              "1");
    size_t infos = 0;
    for (const auto& [key, value] : s)
        infos += key.starts_with("tarvelin_route_hop_info{");
    EXPECT_EQ(infos, 3u) << "the silent hop has no address to name";
}

// A new route takes the series of the hops it no longer has away, keeps those it still has,
// counts the change, and does not count a late probe of a vanished hop.
TEST(ProbeMetrics, ARouteChangeTakesTheVanishedHopsAway)
{
    ProbeMetrics metrics("1.0");
    metrics.onRoute(gameRoute());
    metrics.onProbe(probe("game.example", 1, "192.0.2.1", 3000));
    metrics.onProbe(probe("game.example", 3, "198.51.100.7", 9000));
    metrics.onProbe(probe("game.example", 4, "203.0.113.10", 20000, {}, true));
    // The same route traced again is no change.
    metrics.onRoute(gameRoute());

    RouteRecord changed = gameRoute();
    changed.hops[2] = {3, ip("198.51.100.99"), "other-core.example"};
    changed.hops.push_back({5, ip("203.0.113.10"), "game.example"});
    changed.hops[3] = {4, ip("198.51.100.100"), ""};
    metrics.onRoute(changed);
    // In flight when the route changed: not counted.
    metrics.onProbe(probe("game.example", 3, "198.51.100.7", 9000));
    // The new hops and the server at its new hop number are.
    metrics.onProbe(probe("game.example", 3, "198.51.100.99", 8000));
    metrics.onProbe(probe("game.example", 5, "203.0.113.10", 21000, {}, true));

    const auto s = samples(metrics.exposition());
    EXPECT_EQ(s.at("tarvelin_route_changes_total{target=\"game.example\",probe=\"icmp\"}"), "1");
    EXPECT_EQ(s.at("tarvelin_route_hops{target=\"game.example\",probe=\"icmp\"}"), "5");
    EXPECT_EQ(s.at("tarvelin_probes_sent_total{" + hopLabels("game.example", "icmp", 1, "192.0.2.1") + "}"), "1")
        << "a hop the new route still has keeps its counts";
    EXPECT_EQ(s.count("tarvelin_probes_sent_total{" + hopLabels("game.example", "icmp", 3, "198.51.100.7") + "}"), 0u);
    EXPECT_EQ(s.count("tarvelin_jitter_seconds{" + hopLabels("game.example", "icmp", 3, "198.51.100.7") + "}"), 0u);
    EXPECT_EQ(s.count("tarvelin_route_hop_info{" + hopLabels("game.example", "icmp", 3, "198.51.100.7") +
                      ",name=\"core.example\",destination=\"false\"}"),
              0u);
    EXPECT_EQ(s.at("tarvelin_probes_sent_total{" + hopLabels("game.example", "icmp", 3, "198.51.100.99") + "}"), "1");
    EXPECT_EQ(s.at("tarvelin_probes_sent_total{" + hopLabels("game.example", "icmp", 5, "203.0.113.10") + "}"), "1");
    // The server answered at hop 4 before: that series is gone, as its hop is another router now.
    EXPECT_EQ(s.count("tarvelin_probes_sent_total{" + hopLabels("game.example", "icmp", 4, "203.0.113.10") + "}"), 0u);
}

TEST(ProbeMetrics, TargetsAndProbeKindsAreSeriesOfTheirOwn)
{
    ProbeMetrics metrics("1.0");
    const ProbeKind udp{ProbeProtocol::Udp, 27015};
    metrics.onRoute(route("game.example", {{1, ip("192.0.2.1"), ""}}, "192.0.2.1"));
    metrics.onRoute(route("game.example", {{1, ip("192.0.2.1"), ""}, {2, ip("192.0.2.2"), ""}}, "192.0.2.2", udp));
    metrics.onProbe(probe("game.example", 1, "192.0.2.1", 1000));
    metrics.onProbe(probe("game.example", 1, "192.0.2.1", std::nullopt, udp));
    metrics.onProbe(probe("game.example", 1, "192.0.2.1", std::nullopt, udp));
    metrics.onProbe(probe("other.example", 1, "192.0.2.1", 1000));  // no route told: counted as it comes
    const auto s = samples(metrics.exposition());
    EXPECT_EQ(s.at("tarvelin_probes_lost_total{" + hopLabels("game.example", "icmp", 1, "192.0.2.1") + "}"), "0");
    EXPECT_EQ(s.at("tarvelin_probes_lost_total{" + hopLabels("game.example", "udp:27015", 1, "192.0.2.1") + "}"), "2");
    EXPECT_EQ(s.at("tarvelin_probes_sent_total{" + hopLabels("other.example", "icmp", 1, "192.0.2.1") + "}"), "1");
    EXPECT_EQ(s.at("tarvelin_route_hops{target=\"game.example\",probe=\"udp:27015\"}"), "2");
    EXPECT_EQ(s.at("tarvelin_route_hops{target=\"game.example\",probe=\"icmp\"}"), "1");
}

// What promtool says of a text: "" when it passes.
std::string promtoolProblems(const std::string& text)
{
    const test::CommandResult r = test::runCommand({kPromtool, "check", "metrics"}, text);
    if (r.exitCode == 0 && r.output.empty())
        return {};
    return "exit " + std::to_string(r.exitCode) + ": " + r.output;
}

// Host names come from outside (the user's target, reverse names from DNS): whatever they hold,
// each stays one label value, escaped, and no line of the text is theirs.
TEST(ProbeMetrics, HostileNamesStayLabelValues)
{
    const std::string target = "evil\"} 1\nfake_metric{a=\"b\"} 666\n\\";
    const std::string name = "r\xc3\xa9seau\\\"\n# TYPE x counter\xff";
    ProbeMetrics metrics("1.0\"\n");
    metrics.onRoute(route(target, {{1, ip("192.0.2.1"), name}}, "192.0.2.1"));
    metrics.onProbe(probe(target, 1, "192.0.2.1", 5000));
    const std::string text = metrics.exposition();

    const std::string escapedTarget = "evil\\\"} 1\\nfake_metric{a=\\\"b\\\"} 666\\n\\\\";
    EXPECT_NE(text.find("tarvelin_probes_sent_total{target=\"" + escapedTarget + "\",probe=\"icmp\""),
              std::string::npos)
        << text;
    // A byte that is no UTF-8 becomes U+FFFD: Prometheus would refuse the whole scrape for it.
    EXPECT_NE(text.find("name=\"r\xc3\xa9seau\\\\\\\"\\n# TYPE x counter\xef\xbf\xbd\""), std::string::npos) << text;
    EXPECT_NE(text.find("tarvelin_build_info{version=\"1.0\\\"\\n\"} 1"), std::string::npos) << text;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.starts_with("tarvelin_") || line.starts_with("# HELP tarvelin_") ||
                    line.starts_with("# TYPE tarvelin_"))
            << line;
    }

    if (!std::filesystem::exists(kPromtool))
        GTEST_SKIP() << "promtool is not installed (Debian package prometheus)";
    EXPECT_EQ(promtoolProblems(text), "") << text;
}

TEST(ProbeMetrics, PromtoolPassesTheText)
{
    if (!std::filesystem::exists(kPromtool))
        GTEST_SKIP() << "promtool is not installed (Debian package prometheus)";
    ProbeMetrics metrics("1.0");
    metrics.onRoute(gameRoute());
    EXPECT_EQ(promtoolProblems(metrics.exposition()), "") << "a route without probes";
    for (uint32_t i = 0; i < 50; ++i) {
        metrics.onProbe(probe("game.example", 1, "192.0.2.1", i % 10 == 0 ? std::nullopt : std::optional(1000 + i * 97)));
        metrics.onProbe(probe("game.example", 3, "198.51.100.7", std::nullopt));
        metrics.onProbe(probe("game.example", 4, "203.0.113.10", 20000 + i * 5000, {}, true));
    }
    EXPECT_EQ(promtoolProblems(metrics.exposition()), "") << metrics.exposition();
    EXPECT_EQ(promtoolProblems(ProbeMetrics("1.0").exposition()), "") << "nothing recorded yet";
}

}  // namespace
}  // namespace tarvelin
