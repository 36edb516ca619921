// RatingIcon at the edges of every band of the bounds table.
#include "shared/RatingScale.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tarvelin {
namespace {

// One expected pair; the parameterized test below runs once for each, so a failure points at a
// single score.
struct RatingCase {
    uint32_t score;
    int icon;
};

class RatingIconTest : public ::testing::TestWithParam<RatingCase> {};

TEST_P(RatingIconTest, MapsScoreToLamp) { EXPECT_EQ(ratingIcon(GetParam().score), GetParam().icon); }

// Neighbouring scores pin both sides of each switch: 250 must still give icon 1 and 251 icon 2, so
// a bound moved by one fails a case. Icon 7 is expected at both ends, for 0 and from 65535 up. The
// score forms the test name, so it must not repeat: GoogleTest rejects duplicate names.
INSTANTIATE_TEST_SUITE_P(BandEdges, RatingIconTest,
                         ::testing::Values(RatingCase{0, 7}, RatingCase{1, 0}, RatingCase{199, 0},
                                           RatingCase{200, 1}, RatingCase{250, 1}, RatingCase{251, 2},
                                           RatingCase{350, 2}, RatingCase{351, 3}, RatingCase{450, 3},
                                           RatingCase{451, 4}, RatingCase{550, 4}, RatingCase{551, 5},
                                           RatingCase{650, 5}, RatingCase{651, 6}, RatingCase{65534, 6},
                                           RatingCase{65535, 7}, RatingCase{65536, 7},
                                           RatingCase{0xFFFFFFFFu, 7}),
                         [](const auto& info) { return "score_" + std::to_string(info.param.score); });

}  // namespace
}  // namespace tarvelin
