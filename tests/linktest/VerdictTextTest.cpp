// The verdict's sentence with the figures behind the grade (average and worst time, loss, jitter)
// and the line that says which of them made a grade poor, from rows polled echo by echo.
#include "diagnosis/LinkFigures.h"
#include "diagnosis/RatingNames.h"
#include "results/PollStatistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelin {
namespace {

// A row polled with these echo times; 0 is a lost echo.
ResultRow polled(const std::vector<uint32_t>& times)
{
    ResultRow row;
    for (const uint32_t t : times)
        applyVisit(row, applyEcho(row.counts, t != 0, t));
    return row;
}

// 30 echoes: `lost` of them lost, the others at `ms` but for one at `worst`.
ResultRow thirty(uint32_t ms, uint32_t worst, int lost)
{
    std::vector<uint32_t> times(30, ms);
    times[5] = worst;
    for (int i = 0; i < lost; ++i)
        times[size_t(29 - 3 * i)] = 0;
    return polled(times);
}

struct VerdictCase {
    const char* name;
    ResultRow row;
    const char* verdict;
    const char* cause;
};

std::ostream& operator<<(std::ostream& os, const VerdictCase& c) { return os << c.name; }

class VerdictSentence : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictSentence, GivesTheGradeWithItsFigures)
{
    const VerdictCase& c = GetParam();
    const int rating = normalizedRating(c.row.icon);
    const LinkFigures figures = linkFigures(c.row);
    EXPECT_EQ(verdictText("game.example", ratingName(rating), figures), c.verdict);
    EXPECT_EQ(gradeCauseText(rating, ratingName(rating), figures), c.cause);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerdictSentence,
    ::testing::Values(
        // 660 ms over 30 replies. The jitter: 20 ms to 80 and back lifts it to 60/16 and then by
        // (60 - 3.75)/16 to 7.27; 23 steady replies after that leave (15/16)^23 of it, 1.6.
        VerdictCase{"Excellent", thirty(20, 80, 0),
                    "Link to game.example is excellent: 22 ms average, 80 ms worst, 0 % lost, jitter 1.6 ms.  ", ""},
        // One of thirty lost: 3 %, average at best.
        VerdictCase{"AverageByOneLostEcho", thirty(38, 95, 1),
                    "Link to game.example is average: 39 ms average, 95 ms worst, 3 % lost, jitter 1.7 ms.  ", ""},
        // Every tenth lost: poor, by the loss alone (the list's cell shows 9 %; this is 10).
        VerdictCase{"PoorByItsLoss", thirty(20, 20, 3),
                    "Link to game.example is poor: 20 ms average, 20 ms worst, 10 % lost, jitter 0.0 ms.  ",
                    "What made it poor: the loss (10 % lost)."},
        VerdictCase{"PoorByItsTime", thirty(500, 520, 0),
                    "Link to game.example is poor: 500 ms average, 520 ms worst, 0 % lost, jitter 0.5 ms.  ",
                    "What made it poor: the time (500 ms average)."},
        // 1 of 20 lost (5 %, below average at best) on a below-average time: both made it so.
        VerdictCase{"BelowAverageByBoth", polled({400, 400, 400, 400, 400, 400, 400, 400, 400, 400, 400, 400,
                                                  400, 400, 400, 400, 400, 400, 400, 0}),
                    "Link to game.example is below average: 400 ms average, 400 ms worst, 5 % lost, jitter 0.0 ms.  ",
                    "What made it below average: the time (400 ms average) and the loss (5 % lost)."},
        // Below average by its loss; the time alone would be average.
        VerdictCase{"LossIsWorseThanTime", thirty(300, 300, 2),
                    "Link to game.example is below average: 300 ms average, 300 ms worst, 6 % lost, jitter 0.0 ms.  ",
                    "What made it below average: the loss (6 % lost)."},
        // One reply alone: no jitter yet.
        VerdictCase{"OneReply", polled({42}), "Link to game.example is excellent: 42 ms average, 42 ms worst, 0 % lost.  ",
                    ""},
        VerdictCase{"NoReply", polled(std::vector<uint32_t>(30, 0)),
                    "Link to game.example is unreachable (no reply): none of 30 echoes answered.  ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A longer test's seconds: bad with a lost echo, with an average two grades worse than the whole
// test's (40 ms: excellent; 260 ms, average, is two grades worse; 210 ms, good, is not), or with
// nothing back (a lost echo's time-out running).
TEST(VerdictSentence, LongerTestSaysInHowManySecondsTheLinkWasBad)
{
    const std::vector<SecondTally> seconds = {
        {10, 0, 400}, {10, 1, 360}, {10, 0, 2600}, {10, 0, 2100}, {0, 0, 0}, {10, 10, 0},
    };
    EXPECT_EQ(badSeconds(seconds, 40), 4u) << "the lost echo, the slow second, nothing back, all lost";
    EXPECT_EQ(badSeconds(seconds, 260), 3u) << "260 ms is no longer two grades worse than the whole";

    LinkFigures f;
    f.sent = 1200;
    f.received = 1188;
    f.averageMs = 38;
    f.worstMs = 95;
    f.jitterMs = 4.08;
    f.seconds = 120;
    f.badSeconds = 5;
    EXPECT_EQ(verdictText("Atlantic", "average", f),
              "Link to Atlantic is average: 38 ms average, 95 ms worst, 1 % lost, jitter 4.1 ms, bad in 5 of 120 "
              "seconds (4 %).  ");
}

TEST(VerdictSentence, WithoutFiguresIsTheGradeAlone)
{
    EXPECT_EQ(verdictText("x", "good", LinkFigures{}), "Link to x is good.  ");
    EXPECT_EQ(figuresText(LinkFigures{}), "");
}

}  // namespace
}  // namespace tarvelin
