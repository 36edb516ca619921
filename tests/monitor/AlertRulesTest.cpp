// The alerts of watched hosts, probe by probe: a bad spell raised by bad probes in a row and
// cleared by good ones, the loss over the last probes with its own hysteresis, both at their
// thresholds' edges, and several hosts watched at once through the sink.
#include "monitor/AlertSink.h"
#include "monitor/LinkAlerts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelin {
namespace {

constexpr int kLost = -1;  // a probe that was lost; any other number: answered after so many ms

// The probes of a pattern repeated times times.
std::vector<int> repeat(const std::vector<int>& pattern, int times)
{
    std::vector<int> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

ProbeRecord probeOf(const std::string& target, const char* address, int ms, int64_t timeMs, bool destination = true)
{
    ProbeRecord p;
    p.target = target;
    p.hop = 4;
    p.address = *IpAddress::parse(address);
    p.destination = destination;
    p.timeMs = timeMs;
    if (ms != kLost)
        p.roundTripMicros = static_cast<uint32_t>(ms) * 1000;
    return p;
}

// The lines standard error gets for the probes of one host.
std::vector<std::string> told(const AlertRules& rules, const std::vector<int>& probes)
{
    LinkAlerts alerts(rules);
    std::vector<std::string> lines;
    int64_t time = 0;
    for (int ms : probes)
        for (const AlertNotice& notice : alerts.probe(probeOf("game", "203.0.113.10", ms, ++time)))
            lines.push_back(notice.text());
    return lines;
}

AlertRules with(void (*change)(AlertRules&))
{
    AlertRules rules;
    change(rules);
    return rules;
}

const std::string kSpell = "alert: 203.0.113.10: 3 bad probes in a row (3 lost)";
const std::string kSpellCleared = "cleared: 203.0.113.10 answered 5 probes in a row within 200 ms";

TEST(AlertRules, RaisedAndClearedWithHysteresis)
{
    struct Case {
        const char* what;
        AlertRules rules;
        std::vector<int> probes;
        std::vector<std::string> told;
    };
    const std::vector<int> good10 = repeat({20}, 10);
    const Case cases[] = {
        // The bad spell.
        {"two losses are not yet an alert", {}, {20, kLost, kLost, 20, 20}, {}},
        {"three losses are", {}, {20, kLost, kLost, kLost}, {kSpell}},
        {"late answers count as bad",
         {},
         {250, 300, 210},
         {"alert: 203.0.113.10: 3 bad probes in a row (answers up to 300 ms, the limit 200 ms)"}},
        {"losses and late answers together",
         {},
         {kLost, 400, kLost},
         {"alert: 203.0.113.10: 3 bad probes in a row (2 lost, answers up to 400 ms, the limit 200 ms)"}},
        {"an answer at the limit is late, one under it is not", {}, {199, 199, 199, 200, 200, 200},
         {"alert: 203.0.113.10: 3 bad probes in a row (answers up to 200 ms, the limit 200 ms)"}},
        {"four good answers do not clear it, a bad one starts the count again",
         {},
         {kLost, kLost, kLost, 20, 20, 20, 20, kLost, 20, 20, 20, 20},
         {kSpell}},
        {"five clear it, and a new spell raises it again",
         {},
         {kLost, kLost, kLost, 20, 20, 20, 20, 20, kLost, kLost, kLost},
         {kSpell, kSpellCleared, kSpell}},
        {"a limit of 0: only losses are bad",
         with([](AlertRules& r) { r.slowMs = 0; }),
         {5000, 5000, 5000, kLost, kLost, kLost, 20, 20, 20, 20, 20},
         {kSpell, "cleared: 203.0.113.10 answered 5 probes in a row"}},
        {"one bad probe raises and one good clears at the lowest counts",
         with([](AlertRules& r) { r.badInARow = 1; r.goodInARow = 1; }),
         {20, kLost, 20},
         {"alert: 203.0.113.10: 1 bad probes in a row (1 lost)",
          "cleared: 203.0.113.10 answered 1 probes in a row within 200 ms"}},

        // The loss over the last probes.
        {"a steady 10 % never makes a spell but raises the loss alert once, and keeps it",
         {},
         repeat(repeat({20}, 9) + std::vector<int>{kLost}, 50),
         {"alert: 203.0.113.10: 5 of the last 50 probes lost (the limit 5 %)"}},
        {"it clears once at most half as many are lost: 2 of the last 100",
         {},
         repeat(repeat({20}, 9) + std::vector<int>{kLost}, 10) + repeat({20}, 100),
         {"alert: 203.0.113.10: 5 of the last 50 probes lost (the limit 5 %)",
          "cleared: 203.0.113.10 lost 2 of the last 100 probes"}},
        {"a steady 1 % is no alert", {}, repeat(repeat({20}, 99) + std::vector<int>{kLost}, 20), {}},
        {"pairs of losses are no spell: they count toward the loss",
         {},
         repeat(std::vector<int>{kLost, kLost} + repeat({20}, 8), 3),
         {"alert: 203.0.113.10: 5 of the last 21 probes lost (the limit 5 %)"}},
        {"a burst's losses are its spell's: one burst, one alert",
         {},
         good10 + repeat({kLost}, 12) + good10 + repeat({20}, 100),
         {"alert: 203.0.113.10: 3 bad probes in a row (3 lost)", kSpellCleared}},
        {"while a spell is raised the loss alert stays: raised before it, cleared only after it",
         {},
         repeat(repeat({20}, 9) + std::vector<int>{kLost}, 5) + repeat({kLost}, 10) + repeat({20}, 100),
         {"alert: 203.0.113.10: 5 of the last 50 probes lost (the limit 5 %)", kSpell, kSpellCleared,
          "cleared: 203.0.113.10 lost 2 of the last 100 probes"}},
        {"a loss alert of 0 % is off",
         with([](AlertRules& r) { r.lossPercent = 0; }),
         repeat({kLost, 20}, 200),
         {}},
        {"at 100 % of the smallest window only ten losses in a row raise it",
         with([](AlertRules& r) { r.lossPercent = 100; r.lossWindow = 10; r.badInARow = 100; }),
         repeat({kLost}, 9) + std::vector<int>{20} + repeat({kLost}, 10),
         {"alert: 203.0.113.10: 10 of the last 10 probes lost (the limit 100 %)"}},
        {"a window of 10 at 5 %: one loss raises it, and it clears when the loss leaves the window",
         with([](AlertRules& r) { r.lossWindow = 10; }),
         std::vector<int>{kLost} + repeat({20}, 10),
         {"alert: 203.0.113.10: 1 of the last 1 probes lost (the limit 5 %)",
          "cleared: 203.0.113.10 lost 0 of the last 10 probes"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(told(c.rules, c.probes), c.told) << c.what;
}

TEST(AlertRules, AnswersAreRoundedToWholeMilliseconds)
{
    // 199.5 ms is shown as 200 ms: late at a limit of 200; 199.4 ms is not.
    for (const auto& [micros, raised] : {std::pair{199500u, true}, std::pair{199499u, false}}) {
        LinkAlerts alerts(AlertRules{});
        std::vector<AlertNotice> notices;
        for (int i = 0; i < 3; ++i) {
            ProbeRecord p = probeOf("game", "203.0.113.10", 0, i);
            p.roundTripMicros = micros;
            notices = alerts.probe(p);
        }
        EXPECT_EQ(!notices.empty(), raised) << micros;
    }
}

// A notifier that keeps what it is told.
class Told final : public AlertNotifier {
public:
    void notify(const AlertNotice& notice) override { notices.push_back(notice); }
    std::vector<AlertNotice> notices;
};

TEST(AlertRules, TheSinkWatchesEachHostItselfAndWithdrawsAtTheEnd)
{
    Told told;
    AlertSink sink(AlertRules{}, told);
    int64_t time = 1000;
    for (int i = 0; i < 3; ++i) {
        // A router that stops answering is no alert; Atlantic loses, Pacific answers.
        sink.onProbe(probeOf("Atlantic", "192.0.2.1", kLost, ++time, false));
        sink.onProbe(probeOf("Atlantic", "203.0.113.10", kLost, ++time));
        sink.onProbe(probeOf("Pacific", "198.51.100.20", 30, ++time));
    }
    ASSERT_EQ(told.notices.size(), 1u);
    const AlertNotice& raised = told.notices[0];
    EXPECT_EQ(raised.change, AlertChange::Raised);
    EXPECT_EQ(raised.kind, AlertKind::BadSpell);
    EXPECT_EQ(raised.target, "Atlantic");
    EXPECT_EQ(raised.address, *IpAddress::parse("203.0.113.10"));
    EXPECT_EQ(raised.timeMs, 1008) << "the probe that raised it";
    EXPECT_EQ(raised.count, 3);
    EXPECT_EQ(raised.lost, 3);

    // Pacific's spell is its own: its bad probes do not add to Atlantic's.
    for (int i = 0; i < 3; ++i)
        sink.onProbe(probeOf("Pacific", "2001:db8::20", kLost, ++time));
    ASSERT_EQ(told.notices.size(), 2u);
    EXPECT_EQ(told.notices[1].target, "Pacific");
    EXPECT_EQ(told.notices[1].text(), "alert: 2001:db8::20: 3 bad probes in a row (3 lost)");

    // Watching ends: both raised alerts are withdrawn (nothing for standard error), and a probe
    // that lands later changes nothing.
    sink.end(++time);
    ASSERT_EQ(told.notices.size(), 4u);
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(told.notices[i].change, AlertChange::Withdrawn);
        EXPECT_EQ(told.notices[i].text(), "");
    }
    for (int i = 0; i < 10; ++i)
        sink.onProbe(probeOf("Atlantic", "203.0.113.10", 20, ++time));
    EXPECT_EQ(told.notices.size(), 4u);

    // A target the user calls otherwise (a game server's name for its host): the notices say so.
    Told named;
    AlertSink renaming(AlertRules{}, named, {{"game.example.net", "Atlantic"}});
    for (int i = 0; i < 3; ++i)
        renaming.onProbe(probeOf("game.example.net", "203.0.113.10", kLost, ++time));
    ASSERT_EQ(named.notices.size(), 1u);
    EXPECT_EQ(named.notices[0].target, "Atlantic");

    // The lines for standard error, in order, without the withdrawn ones.
    AlertLines lines;
    for (const AlertNotice& notice : told.notices)
        lines.notify(notice);
    EXPECT_EQ(lines.take(), (std::vector<std::string>{"alert: 203.0.113.10: 3 bad probes in a row (3 lost)",
                                                      "alert: 2001:db8::20: 3 bad probes in a row (3 lost)"}));
    EXPECT_TRUE(lines.take().empty());
}

}  // namespace
}  // namespace tarvelin
