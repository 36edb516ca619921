// A row's history and jitter as poll visits leave them: the jitter against hand-computed values,
// the one-second summaries, the memory bound over an hour and the widening of old summaries.
#include "results/PollStatistics.h"

#include "app/CommandIds.h"
#include "results/Columns.h"
#include "results/CellText.h"
#include "results/History.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {
namespace {

constexpr int64_t kStart = 1'800'000'000'000;  // a whole second, ten seconds and minute
constexpr uint32_t kLost = 0xFFFFFFFF;

// Polls a row with the given echoes (kLost: no answer), 100 ms apart from kStart on.
void poll(ResultRow& row, const std::vector<uint32_t>& echoes, int64_t start = kStart, int64_t stepMs = 100)
{
    int64_t t = start;
    for (uint32_t e : echoes) {
        PollVisit v = applyEcho(row.counts, e != kLost, e == kLost ? 0 : e);
        v.timeMs = t;
        applyVisit(row, v);
        t += stepMs;
    }
}

struct JitterCase {
    const char* name;
    RowCounts before;
    std::vector<uint32_t> echoes;
    // The jitter cell after the echoes and the summary of the second that holds them all.
    std::string jitter;
    uint32_t sent, lost, minMs, maxMs;
    std::optional<double> average;
    std::string packets;  // the row's counts afterwards
};

std::ostream& operator<<(std::ostream& os, const JitterCase& c) { return os << c.name; }

class JitterTable : public ::testing::TestWithParam<JitterCase> {};

TEST_P(JitterTable, JitterAndSummary)
{
    const JitterCase& c = GetParam();
    ResultRow row;
    row.counts = c.before;
    poll(row, c.echoes);
    EXPECT_EQ(cellText(row, column::kJitter), c.jitter);
    EXPECT_EQ(cellText(row, column::kPackets), c.packets);

    ASSERT_TRUE(row.history);
    const std::vector<HistorySample> raw = row.history->samples();
    ASSERT_EQ(raw.size(), c.echoes.size());
    EXPECT_EQ(raw.front().timeMs, kStart);
    EXPECT_EQ(raw.back().answered, c.echoes.back() != kLost);

    // The same echoes as the summary of their second, once they are no longer raw: fill the raw
    // ring with echoes of later seconds.
    poll(row, std::vector<uint32_t>(History::kRawLimit, 5), kStart + 1000, 1);
    const HistoryExtract older = row.history->extract();
    ASSERT_FALSE(older.summaries.empty());
    const HistorySummary& s = older.summaries.front();
    EXPECT_EQ(s.startMs, kStart);
    EXPECT_EQ(s.widthMs, 1000u);
    EXPECT_EQ(s.sent, c.sent);
    EXPECT_EQ(s.lost, c.lost);
    EXPECT_EQ(s.minMs, c.minMs);
    EXPECT_EQ(s.maxMs, c.maxMs);
    EXPECT_EQ(s.averageMs(), c.average);
}

const uint32_t none = HistorySummary::kNoMin;

// J += (|D| - J) / 16 over consecutive answers:
//   spike 20 20 120 20: D = 0, 100, 100: J = 0, 6.25, 6.25 + 93.75 / 16 = 12.109375
//   loss 20 - - 30: D = 10 across the loss: J = 0.625
//   wrap 20 30 - 20: J = 0.625, then 0.625 + 9.375 / 16 = 1.2109375
INSTANTIATE_TEST_SUITE_P(
    Cases, JitterTable,
    ::testing::Values(
        JitterCase{"Steady", {}, {20, 20, 20, 20}, "0.0ms", 4, 0, 20, 20, 20.0, "4 / 4"},
        JitterCase{"OneSpike", {}, {20, 20, 120, 20}, "12.1ms", 4, 0, 20, 120, 45.0, "4 / 4"},
        JitterCase{"LossInBetween", {}, {20, kLost, kLost, 30}, "0.6ms", 4, 2, 20, 30, 25.0, "2 / 4"},
        JitterCase{"OneAnswerHasNoJitter", {}, {kLost, 20}, "", 2, 1, 20, 20, 20.0, "1 / 2"},
        JitterCase{"AllLost", {}, {kLost, kLost}, "", 2, 2, none, 0, std::nullopt, "0 / 2"},
        // The counts restart at the second echo (sent reaches 32768); jitter and history go on.
        JitterCase{"CountsWrap", {32700, 32766, 0, 3, 900}, {20, 30, kLost, 20}, "1.2ms", 4, 1, 20, 30,
                   70.0 / 3, "2 / 3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(History, MergedSummaryCoversBoth)
{
    HistorySummary a{1000, 1000, 0, 0, none, 0, 0};
    for (uint32_t t : {10u, 30u})
        a.add({1100, t, true});
    HistorySummary b{2000, 1000, 0, 0, none, 0, 0};
    b.add({2100, 0, false});
    b.add({2200, 5, true});
    a.merge(b);
    EXPECT_EQ(a, (HistorySummary{1000, 2000, 4, 1, 5, 30, 45}));
    EXPECT_EQ(a.averageMs(), 15.0);
}

// An hour of one row polled at the Link Test's pace on 1 ms hosts with 30 rows (about 33 echoes
// a second a row), with a lost echo every 97 and a spike of 400 ms at 12:00 into the hour.
struct HourFeed {
    static constexpr int64_t kStepMs = 30;
    static constexpr int64_t kSamples = 3600'000 / kStepMs;
    static HistorySample at(int64_t i)
    {
        const int64_t t = kStart + i * kStepMs;
        if (i % 97 == 0)
            return {t, 0, false};
        return {t, t - kStart == 720'000 ? 400u : 1u + uint32_t(i % 3), true};
    }
};

TEST(History, AnHourStaysWithinItsBudget)
{
    History h;
    size_t peak = 0;
    for (int64_t i = 0; i < HourFeed::kSamples; ++i) {
        h.record(HourFeed::at(i));
        if (i % 1000 == 0)
            peak = std::max(peak, h.memoryBytes());
    }
    peak = std::max(peak, h.memoryBytes());
    EXPECT_LE(peak, 128u * 1024u) << "the stated budget of a row";

    const HistoryExtract all = h.extract();
    EXPECT_EQ(h.samples().size(), History::kRawLimit);
    EXPECT_EQ(all.samples.back(), HourFeed::at(HourFeed::kSamples - 1));
    // Every echo is in exactly one summary or sample.
    uint64_t counted = all.samples.size();
    for (const HistorySummary& s : all.summaries)
        counted += s.sent;
    EXPECT_EQ(counted, uint64_t(HourFeed::kSamples));

    // The oldest summary: the first ten seconds, the echoes computed afresh.
    HistorySummary first{kStart, History::kCoarseWidthMs, 0, 0, none, 0, 0};
    for (int64_t i = 0; HourFeed::at(i).timeMs < kStart + History::kCoarseWidthMs; ++i)
        first.add(HourFeed::at(i));
    EXPECT_EQ(all.summaries.front(), first);

    // The spike lies in the coarse summary of 12:00-12:10.
    const auto spike = std::find_if(all.summaries.begin(), all.summaries.end(),
                                    [](const HistorySummary& s) { return s.maxMs == 400; });
    ASSERT_NE(spike, all.summaries.end());
    EXPECT_EQ(spike->startMs, kStart + 720'000);
    EXPECT_EQ(spike->widthMs, History::kCoarseWidthMs);

    // A reader that asks from 20 minutes before the end gets one-second summaries from there.
    const HistoryExtract recent = h.extract(kStart + 2400'000);
    ASSERT_FALSE(recent.summaries.empty());
    EXPECT_EQ(recent.summaries.front().startMs, kStart + 2400'000);
    EXPECT_EQ(recent.summaries.front().widthMs, History::kCoarseWidthMs);
    EXPECT_EQ(recent.summaries.back().widthMs, History::kFineWidthMs);
    EXPECT_GE(recent.samples.front().timeMs, recent.summaries.back().startMs + History::kFineWidthMs);
}

TEST(History, OldSummariesWidenInsteadOfGrowing)
{
    // Five hours at one echo a second: past the coarse limit (four hours of ten seconds), the
    // coarse summaries double their width.
    History h;
    const int64_t seconds = 5 * 3600;
    for (int64_t i = 0; i < seconds; ++i)
        h.record({kStart + i * 1000, uint32_t(10 + i % 7), i % 50 != 0});
    EXPECT_EQ(h.coarseWidthMs(), 2 * History::kCoarseWidthMs);
    const HistoryExtract all = h.extract();
    const HistorySummary& oldest = all.summaries.front();
    EXPECT_EQ(oldest.startMs, kStart);
    EXPECT_EQ(oldest.widthMs, 20'000u);
    EXPECT_EQ(oldest.sent, 20u);
    EXPECT_EQ(oldest.lost, 1u) << "the echo at 0 s";
    EXPECT_EQ(oldest.minMs, 10u);
    EXPECT_EQ(oldest.maxMs, 16u);
    // Time order and no gap between the coarse and the one-second summaries.
    for (size_t i = 1; i < all.summaries.size(); ++i)
        EXPECT_EQ(all.summaries[i].startMs, all.summaries[i - 1].startMs + all.summaries[i - 1].widthMs) << i;
}

TEST(History, ClockSetBackKeepsTimeOrder)
{
    History h;
    h.record({kStart + 5000, 10, true});
    h.record({kStart, 12, true});  // the wall clock went back five seconds
    const std::vector<HistorySample> raw = h.samples();
    ASSERT_EQ(raw.size(), 2u);
    EXPECT_EQ(raw[1].timeMs, kStart + 5000);
}

}  // namespace
}  // namespace tarvelin
