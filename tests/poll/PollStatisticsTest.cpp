// One poll visit as plain data: one echo applied to a row's counts, the cells it then shows and
// its lamp; the lamp and the Link Test's grade of a row's loss and average time.
#include "results/PollStatistics.h"

#include "app/CommandIds.h"
#include "diagnosis/RatingNames.h"
#include "results/Columns.h"
#include "results/CellText.h"
#include "shared/RatingScale.h"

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
    EXPECT_EQ(v.icon, c.icon);
    EXPECT_EQ(row.itemValue(), v.counts.total);
}

const std::nullopt_t none = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Cases, PollVisitTable,
    ::testing::Values(
        VisitCase{"FirstVisitWithReply", RowCounts{}, true, 42, "42ms", "42ms", "0%", "1 / 1",
                  "42ms / 42ms", 0},
        VisitCase{"FirstVisitWithoutReply", RowCounts{}, false, 0, none, none, "100%", "0 / 1", none, 7},
        // 26 of 29 before, a reply of 10 ms makes 27 of 30: the cell shows 9% (the double product
        // lies just below 10), the lamp counts the loss exactly: 10 %, poor.
        VisitCase{"TwentySevenOfThirty", RowCounts{26, 29, 260, 5, 20}, true, 10, "10ms", "10ms",
                  "9%", "27 / 30", "5ms / 20ms", 4},
        // 3 of 9 before, a lost echo makes 3 of 10: 70% lost, extremely poor however fast.
        VisitCase{"ThreeOfTen", RowCounts{3, 9, 300, 80, 120}, false, 0, none, "100ms", "70%",
                  "3 / 10", "80ms / 120ms", 6},
        // Sent reaches 32768: counts restart at 1 / 1 (or 0 / 1); best and worst are kept.
        VisitCase{"WrapWithReply", RowCounts{32000, 32767, 500000, 3, 900}, true, 50, "50ms",
                  "50ms", "0%", "1 / 1", "3ms / 900ms", 0},
        VisitCase{"WrapWithoutReply", RowCounts{32767, 32767, 500000, 3, 900}, false, 0, none,
                  none, "100%", "0 / 1", none, 7},
        // Replies within the first millisecond: a fast host, not a silent one.
        VisitCase{"FastRepliesAreNotSilent", RowCounts{4, 4, 0, 0, 0}, true, 0, "0ms", "0ms", "0%",
                  "5 / 5", "0ms / 0ms", 0},
        // Fast replies with loss are rated by the loss: one in two lost is extremely poor.
        VisitCase{"FastRepliesWithLoss", RowCounts{1, 1, 0, 0, 0}, false, 0, none, "0ms", "50%",
                  "1 / 2", "0ms / 0ms", 6},
        VisitCase{"NeverAnsweredKeepsNoReplyIcon", RowCounts{0, 29, 0}, false, 0, none, none, "100%",
                  "0 / 30", none, 7},
        // Best and worst compare unsigned and move independently.
        VisitCase{"NewWorst", RowCounts{2, 2, 30, 10, 20}, true, 250, "250ms", "93ms", "0%",
                  "3 / 3", "10ms / 250ms", 0},
        VisitCase{"NewBest", RowCounts{2, 2, 30, 10, 20}, true, 1, "1ms", "10ms", "0%", "3 / 3",
                  "1ms / 20ms", 0}),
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
    EXPECT_EQ(row.icon, 4) << "every tenth echo lost is poor, however fast the rest";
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

// The one rule behind the lamps, the grade, the weak hosts and the report: the worse of the
// average time's rating and the loss table's. Rows made by polling, echo by echo: `lost` of
// `sent` echoes lost (the last ones), the others answered in `averageMs`.
struct GradeCase {
    const char* name;
    uint32_t sent;
    uint32_t lost;
    uint32_t averageMs;
    int lamp;
    const char* grade;
};

std::ostream& operator<<(std::ostream& os, const GradeCase& c) { return os << c.name; }

class LossAndTimeGrade : public ::testing::TestWithParam<GradeCase> {};

TEST_P(LossAndTimeGrade, GivesTheLampAndTheGrade)
{
    const GradeCase& c = GetParam();
    ResultRow row;
    for (uint32_t i = 0; i < c.sent; ++i)
        applyVisit(row, applyEcho(row.counts, i < c.sent - c.lost, c.averageMs));
    ASSERT_EQ(row.counts.sent, c.sent);
    ASSERT_EQ(row.counts.received, c.sent - c.lost);
    EXPECT_EQ(row.icon, c.lamp);
    EXPECT_EQ(pollRating(c.sent, c.sent - c.lost, row.averageMs), c.lamp);
    // The Link Test reads the row's lamp as its grade.
    EXPECT_EQ(ratingName(normalizedRating(row.icon)), c.grade);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LossAndTimeGrade,
    ::testing::Values(
        // Loss alone, on a fast link: each band's lower edge and the top of the one below.
        GradeCase{"NoLoss", 30, 0, 20, 0, "excellent"},
        GradeCase{"JustUnderOnePercent", 101, 1, 20, 0, "excellent"},
        GradeCase{"OnePercent", 100, 1, 20, 1, "good"},
        GradeCase{"JustUnderTwoPercent", 51, 1, 20, 1, "good"},
        GradeCase{"TwoPercent", 50, 1, 20, 2, "average"},
        GradeCase{"OneOfThirty", 30, 1, 20, 2, "average"},
        GradeCase{"JustUnderFivePercent", 21, 1, 20, 2, "average"},
        GradeCase{"FivePercent", 20, 1, 20, 3, "below average"},
        GradeCase{"TwoOfThirty", 30, 2, 20, 3, "below average"},
        GradeCase{"JustUnderTenPercent", 101, 10, 20, 3, "below average"},
        GradeCase{"EveryTenthLost", 30, 3, 20, 4, "poor"},
        GradeCase{"JustUnderTwentyPercent", 101, 20, 20, 4, "poor"},
        GradeCase{"TwentyPercent", 30, 6, 20, 6, "extremely poor"},
        GradeCase{"HalfLost", 30, 15, 20, 6, "extremely poor"},
        GradeCase{"AllLost", 30, 30, 20, 7, "unreachable (no reply)"},
        // The time alone, and the worse of the two when both count.
        GradeCase{"SlowWithoutLoss", 30, 0, 300, 2, "average"},
        GradeCase{"TimeWorseThanLoss", 100, 1, 300, 2, "average"},
        GradeCase{"LossWorseThanTime", 30, 2, 220, 3, "below average"},
        GradeCase{"TimeWorseThanLossBothPoor", 20, 1, 500, 4, "poor"},
        GradeCase{"VerySlow", 30, 0, 600, 5, "very poor"},
        GradeCase{"FastRepliesWithLossAreRatedByTheLoss", 30, 3, 0, 4, "poor"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvelin
