// The monitor's alerts: bad probes in a row raise one, good ones in a row clear it, and nothing
// in between flaps.
#include "console/LinkAlerts.h"
#include "results/CellText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelin {
namespace {

// A probe as polling counts it: lost (0), or answered after ms.
constexpr int kLost = 0;

struct Feed {
    ResultRow row = makeHopRow("game.netlab.test", *IpAddress::parse("203.0.113.10"), 3, 3);
    LinkAlerts alerts;
    std::vector<std::string> told;

    explicit Feed(AlertRules rules) : alerts(rules) { alerts.update(row); }
    // Probes counted one look at a time, or several between two looks (together).
    void probes(const std::vector<int>& results, bool together = false)
    {
        for (int ms : results) {
            ++row.counts.sent;
            if (ms != kLost) {
                ++row.counts.received;
                row.micros.last = static_cast<uint32_t>(ms) * 1000;
            }
            if (!together)
                look();
        }
        if (together)
            look();
    }
    void look()
    {
        for (std::string& line : alerts.update(row))
            told.push_back(std::move(line));
    }
};

TEST(LinkAlerts, RaisedAfterBadProbesInARowAndClearedAfterGoodOnes)
{
    struct Case {
        const char* what;
        std::vector<int> probes;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"two losses are not yet an alert", {20, kLost, kLost, 20, 20}, {}},
        {"three losses are",
         {20, kLost, kLost, kLost},
         {"alert: 203.0.113.10: 3 bad probes in a row (3 lost)"}},
        {"late answers count as bad",
         {250, 300, 210},
         {"alert: 203.0.113.10: 3 bad probes in a row (answers up to 300 ms, the limit 200 ms)"}},
        {"losses and late answers together",
         {kLost, 400, kLost},
         {"alert: 203.0.113.10: 3 bad probes in a row (2 lost, answers up to 400 ms, the limit 200 ms)"}},
        {"four good answers do not clear it, a bad one starts the count again",
         {kLost, kLost, kLost, 20, 20, 20, 20, kLost, 20, 20, 20, 20},
         {"alert: 203.0.113.10: 3 bad probes in a row (3 lost)"}},
        {"five clear it, and a new run raises it again",
         {kLost, kLost, kLost, 20, 20, 20, 20, 20, kLost, kLost, kLost},
         {"alert: 203.0.113.10: 3 bad probes in a row (3 lost)",
          "cleared: 203.0.113.10 answered 5 probes in a row within 200 ms",
          "alert: 203.0.113.10: 3 bad probes in a row (3 lost)"}},
        {"an answer just under the limit is good", {199, 199, 199}, {}},
    };
    for (const Case& c : cases) {
        Feed feed(AlertRules{});
        feed.probes(c.probes);
        EXPECT_EQ(feed.told, c.told) << c.what;
    }
}

TEST(LinkAlerts, ProbesBetweenTwoLooksAndCountsThatRestart)
{
    // Several probes between two looks (a slow look): the losses still count.
    Feed together(AlertRules{});
    together.probes({kLost, kLost, kLost, 20}, true);
    EXPECT_EQ(together.told, std::vector<std::string>{"alert: 203.0.113.10: 3 bad probes in a row (3 lost)"});

    // Counts that restarted (at their limit) are a new baseline, not a burst of losses.
    Feed restarted(AlertRules{});
    restarted.probes({20, 20, 20});
    restarted.row.counts = {};
    restarted.look();
    restarted.probes({20});
    EXPECT_TRUE(restarted.told.empty());

    // A limit of 0: only losses count.
    AlertRules lossesOnly;
    lossesOnly.slowMs = 0;
    Feed slow(lossesOnly);
    slow.probes({5000, 5000, 5000, kLost, kLost, kLost, 20, 20, 20, 20, 20});
    EXPECT_EQ(slow.told, (std::vector<std::string>{"alert: 203.0.113.10: 3 bad probes in a row (3 lost)",
                                                   "cleared: 203.0.113.10 answered 5 probes in a row"}));
}

}  // namespace
}  // namespace tarvelin
