// One poll visit as plain data: one echo applied to a row's counts, the cells it then shows,
// its score and icon.
#include "results/PollStatistics.h"

#include "app/CommandIds.h"
#include "results/Columns.h"
#include "results/CellText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvelin {
namespace {

struct VisitCase {
    const char* name;
    // The row's counts before the visit.
    RowCounts before;
    // The echo.
    bool answered;
    uint32_t time;
    // What the row shows after the visit (nullopt: an empty cell, nothing written).
    std::optional<std::string> pingTime;
    std::optional<std::string> average;
    std::string loss;
    std::string packetsAfter;
    std::optional<std::string> bestWorstAfter;
    uint32_t score;
    int icon;
};

std::ostream& operator<<(std::ostream& os, const VisitCase& c) { return os << c.name; }

class PollVisitTable : public ::testing::TestWithParam<VisitCase> {};

TEST_P(PollVisitTable, WritesTheRowFigures)
{
    const VisitCase& c = GetParam();
    const PollVisit v = applyEcho(c.before, c.answered, c.time);
    ResultRow row;
    row.counts = c.before;
    applyVisit(row, v);
    EXPECT_EQ(cellText(row, column::kPingTime), c.pingTime.value_or(""));
    EXPECT_EQ(cellText(row, column::kPingAvg), c.average.value_or(""));
    EXPECT_EQ(cellText(row, column::kLoss), c.loss);
    EXPECT_EQ(cellText(row, column::kPackets), c.packetsAfter);
    EXPECT_EQ(cellText(row, column::kBestWorst), c.bestWorstAfter.value_or(""));
    EXPECT_EQ(v.score, c.score);
    EXPECT_EQ(v.icon, c.icon);
    EXPECT_EQ(row.itemValue(), v.counts.total);
}

const std::nullopt_t none = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Cases, PollVisitTable,
    ::testing::Values(
        VisitCase{"FirstVisitWithReply", RowCounts{}, true, 42, "42ms", "42ms", "0%", "1 / 1",
                  "42ms / 42ms", 42, 0},
        VisitCase{"FirstVisitWithoutReply", RowCounts{}, false, 0, none, none, "100%", "0 / 1", none,
                  0, 7},
        // 26 of 29 before, a reply of 10 ms makes 27 of 30: 9% (not 10), loss term 100.
        VisitCase{"TwentySevenOfThirty", RowCounts{26, 29, 260, 5, 20}, true, 10, "10ms", "10ms",
                  "9%", "27 / 30", "5ms / 20ms", 110, 0},
        // 3 of 9 before, a lost echo makes 3 of 10: 70%, loss term 699 (not 700).
        VisitCase{"ThreeOfTen", RowCounts{3, 9, 300, 80, 120}, false, 0, none, "100ms", "70%",
                  "3 / 10", "80ms / 120ms", 799, 6},
        // Sent reaches 32768: counts restart at 1 / 1 (or 0 / 1); best and worst are kept.
        VisitCase{"WrapWithReply", RowCounts{32000, 32767, 500000, 3, 900}, true, 50, "50ms",
                  "50ms", "0%", "1 / 1", "3ms / 900ms", 50, 0},
        VisitCase{"WrapWithoutReply", RowCounts{32767, 32767, 500000, 3, 900}, false, 0, none,
                  none, "100%", "0 / 1", none, 0, 7},
        // Replies within the first millisecond: a fast host, not a silent one.
        VisitCase{"FastRepliesAreNotSilent", RowCounts{4, 4, 0, 0, 0}, true, 0, "0ms", "0ms", "0%",
                  "5 / 5", "0ms / 0ms", 0, 0},
        // Fast replies with loss keep their loss term (one in two lost: 500).
        VisitCase{"FastRepliesWithLoss", RowCounts{1, 1, 0, 0, 0}, false, 0, none, "0ms", "50%",
                  "1 / 2", "0ms / 0ms", 500, 4},
        VisitCase{"NeverAnsweredKeepsNoReplyIcon", RowCounts{0, 29, 0}, false, 0, none, none, "100%",
                  "0 / 30", none, 0, 7},
        // Best and worst compare unsigned and move independently.
        VisitCase{"NewWorst", RowCounts{2, 2, 30, 10, 20}, true, 250, "250ms", "93ms", "0%",
                  "3 / 3", "10ms / 250ms", 93, 0},
        VisitCase{"NewBest", RowCounts{2, 2, 30, 10, 20}, true, 1, "1ms", "10ms", "0%", "3 / 3",
                  "1ms / 20ms", 10, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PollRow, RepeatedVisitsAddUp)
{
    // Thirty visits, every tenth echo lost, each starting from the row the last one left.
    ResultRow row;
    PollVisit v;
    for (int i = 1; i <= 30; ++i) {
        v = applyEcho(row.counts, i % 10 != 0, 20 + uint32_t(i));
        applyVisit(row, v);
    }
    EXPECT_EQ(cellText(row, column::kPackets), "27 / 30");
    EXPECT_EQ(cellText(row, column::kBestWorst), "21ms / 49ms");
    EXPECT_EQ(cellText(row, column::kLoss), "9%");
    EXPECT_EQ(cellText(row, column::kPingTime), "49ms") << "the last answered echo (29th)";
    EXPECT_EQ(row.counts.total, 945u) << "21 to 50 ms, without the three lost";
    EXPECT_EQ(v.score, 100u + 945u / 27u);
}

// The times as measured, in microseconds, beside the whole milliseconds: the list's cells come
// from the truncated milliseconds, a report's tenths from the microseconds, and the sum restarts
// with the counts while best and worst stay.
TEST(PollRow, MicrosecondsBesideTheMilliseconds)
{
    ResultRow row;
    for (const uint32_t us : {1949u, 999u, 0u, 1500u}) {
        const bool answered = us != 0;
        const PollVisit v = applyEchoMicros(row.counts, answered, us);
        EXPECT_EQ(v.pingTimeMs, answered ? std::optional(us / 1000) : std::nullopt);
        applyVisit(row, v);
    }
    EXPECT_EQ(cellText(row, column::kBestWorst), "0ms / 1ms") << "the list keeps its truncated milliseconds";
    EXPECT_EQ(row.counts.total, 2u);
    EXPECT_EQ(row.micros, (RowMicros{1500, 1949 + 999 + 1500, 999, 1949}));

    // Sent reaching its limit restarts the counts; the sum restarts with them.
    row.counts.sent = RowCounts::kSentLimit - 1;
    applyVisit(row, applyEchoMicros(row.counts, true, 2400));
    EXPECT_EQ(row.counts.sent, 1u);
    EXPECT_EQ(row.micros, (RowMicros{2400, 2400, 999, 2400}));

    // A time given in milliseconds counts as whole thousands of microseconds.
    EXPECT_EQ(applyEcho(RowCounts{}, true, 7).pingTimeMicros, 7000u);
    EXPECT_EQ(applyEcho(RowCounts{}, false, 0).pingTimeMicros, std::nullopt);
}

}  // namespace
}  // namespace tarvelin
