// One poll visit as plain data: cells read back, one echo applied, texts, score and icon.
#include "poll/PollStatistics.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvelin {
namespace {

struct VisitCase {
    const char* name;
    // The row before the visit.
    const char* packets;
    const char* bestWorst;
    uint32_t total;
    // The echo.
    bool answered;
    uint32_t time;
    // What the visit writes.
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
    const PollVisit v = ApplyEcho(ReadRowCounts(c.packets, c.bestWorst, c.total), c.answered, c.time);
    EXPECT_EQ(v.pingTime, c.pingTime);
    EXPECT_EQ(v.average, c.average);
    EXPECT_EQ(v.loss, c.loss);
    EXPECT_EQ(v.packets, c.packetsAfter);
    EXPECT_EQ(v.bestWorst, c.bestWorstAfter);
    EXPECT_EQ(v.score, c.score);
    EXPECT_EQ(v.icon, c.icon);
}

const std::nullopt_t none = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Cases, PollVisitTable,
    ::testing::Values(
        VisitCase{"FirstVisitWithReply", "", "", 0, true, 42, "42ms", "42ms", "0%", "1 / 1",
                  "42ms / 42ms", 42, 0},
        VisitCase{"FirstVisitWithoutReply", "", "", 0, false, 0, none, none, "100%", "0 / 1", none,
                  0, 7},
        // 26 of 29 before, a reply of 10 ms makes 27 of 30: 9% (not 10), loss term 100.
        VisitCase{"TwentySevenOfThirty", "26 / 29", "5ms / 20ms", 260, true, 10, "10ms", "10ms",
                  "9%", "27 / 30", "5ms / 20ms", 110, 0},
        // 3 of 9 before, a lost echo makes 3 of 10: 70%, loss term 699 (not 700).
        VisitCase{"ThreeOfTen", "3 / 9", "80ms / 120ms", 300, false, 0, none, "100ms", "70%",
                  "3 / 10", "80ms / 120ms", 799, 6},
        // Sent reaches 32768: counts restart at 1 / 1 (or 0 / 1); best and worst are kept.
        VisitCase{"WrapWithReply", "32000 / 32767", "3ms / 900ms", 500000, true, 50, "50ms",
                  "50ms", "0%", "1 / 1", "3ms / 900ms", 50, 0},
        VisitCase{"WrapWithoutReply", "32767 / 32767", "3ms / 900ms", 500000, false, 0, none,
                  none, "100%", "0 / 1", none, 0, 7},
        // Cells without "/" count as never polled; best starts as none, so the first reply is best.
        VisitCase{"CellsWithoutSlash", "12 30", "12ms 30ms", 0, true, 700, "700ms", "700ms", "0%",
                  "1 / 1", "700ms / 700ms", 700, 6},
        // Replies within the first millisecond: a fast host, not a silent one.
        VisitCase{"FastRepliesAreNotSilent", "4 / 4", "0ms / 0ms", 0, true, 0, "0ms", "0ms", "0%",
                  "5 / 5", "0ms / 0ms", 0, 0},
        // Fast replies with loss keep their loss term (one in two lost: 500).
        VisitCase{"FastRepliesWithLoss", "1 / 1", "0ms / 0ms", 0, false, 0, none, "0ms", "50%",
                  "1 / 2", "0ms / 0ms", 500, 4},
        VisitCase{"NeverAnsweredKeepsNoReplyIcon", "0 / 29", "", 0, false, 0, none, none, "100%",
                  "0 / 30", none, 0, 7},
        // Best and worst compare unsigned and move independently.
        VisitCase{"NewWorst", "2 / 2", "10ms / 20ms", 30, true, 250, "250ms", "93ms", "0%",
                  "3 / 3", "10ms / 250ms", 93, 0},
        VisitCase{"NewBest", "2 / 2", "10ms / 20ms", 30, true, 1, "1ms", "10ms", "0%", "3 / 3",
                  "1ms / 20ms", 10, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RowCells, NumbersSkipLeadingBlanksAndEndAtTheFirstNonDigit)
{
    struct {
        const char* text;
        uint32_t value;
    } cases[] = {{"", 0},           {"12", 12},         {"  12ms", 12}, {"\t7 / 9", 7},
                 {"ms12", 0},       {"4294967295", 4294967295u},
                 {"99999999999", 4294967295u}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseCellNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(RowCells, CountsAndTimesAreReadBack)
{
    RowCounts c = ReadRowCounts("12 / 30", "12ms / 30ms", 777);
    EXPECT_EQ(c.received, 12u);
    EXPECT_EQ(c.sent, 30u);
    EXPECT_EQ(c.best, 12u);
    EXPECT_EQ(c.worst, 30u);
    EXPECT_EQ(c.total, 777u);

    c = ReadRowCounts("", "", 0);
    EXPECT_EQ(c.received, 0u);
    EXPECT_EQ(c.sent, 0u);
    EXPECT_EQ(c.best, RowCounts::kNoBest);
    EXPECT_EQ(c.worst, 0u);
}

TEST(RowCells, RepeatedVisitsGoThroughTheCellsAsTheEngineDoes)
{
    // Thirty visits, every tenth echo lost, each visit starting from the texts the last wrote.
    std::string packets, bestWorst;
    uint32_t total = 0;
    PollVisit v;
    for (int i = 1; i <= 30; ++i) {
        v = ApplyEcho(ReadRowCounts(packets, bestWorst, total), i % 10 != 0, 20 + uint32_t(i));
        packets = v.packets;
        if (v.bestWorst)
            bestWorst = *v.bestWorst;
        total = v.counts.total;
    }
    EXPECT_EQ(packets, "27 / 30");
    EXPECT_EQ(bestWorst, "21ms / 49ms");
    EXPECT_EQ(v.loss, "9%");
    EXPECT_EQ(v.score, 100u + total / 27);
}

}  // namespace
}  // namespace tarvelin
