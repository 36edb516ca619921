// Where a window restored from the settings file goes when screens have changed since.
#include "settings/WindowPlacement.h"

#include <gtest/gtest.h>

namespace tarvelin {
namespace {

// A wide primary screen with a panel on top, and a smaller one to its right.
const PixelRect kPrimary{0, 30, 1920, 1050};
// Ends at y 720, while the primary's work area runs from 30 to 1080, so a point such as (2000,
// 900) lies on neither screen.
const PixelRect kSecond{1920, 0, 1280, 720};
// Height of the title bar in pixels. It is less than the panel's 30, so a window at top 0 has its
// whole title (0 to 24) under the panel.
constexpr int kTitle = 24;

struct PlaceCase {
    const char* name;
    PixelRect frame;
    PixelRect expected;
};

class Placement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Placement, KeepsTheTitleBarWithinReach)
{
    const PlaceCase& c = GetParam();
    // The primary is passed twice: as one of the screens a title may be on, and as the one that
    // takes in a window reachable on none.
    const PixelRect got = keepTitleBarOnScreen(c.frame, kTitle, {kPrimary, kSecond}, kPrimary);
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.top, c.expected.top);
    // Size is checked against the input frame: a window may be moved but not resized, even one
    // larger than the screen.
    EXPECT_EQ(got.width, c.frame.width);
    EXPECT_EQ(got.height, c.frame.height);
}

// A moved window is pulled in to the nearest edges of the primary: from (5000, 3000), left becomes
// 1920 - 660 = 1260 and top 1080 - 400 = 680. If it is too large to fit, the left and top edges
// win, giving (0, 30). At left -640 just 20 of 660 pixels show, which is too few, yet a window 20
// wide that shows whole stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    ::testing::Values(
        PlaceCase{"on_the_primary_screen", {100, 100, 660, 400}, {100, 100, 660, 400}},
        PlaceCase{"on_the_second_screen", {2000, 100, 660, 400}, {2000, 100, 660, 400}},
        PlaceCase{"partly_left_of_the_work_area", {-300, 100, 660, 400}, {-300, 100, 660, 400}},
        PlaceCase{"across_both_screens", {1700, 200, 660, 400}, {1700, 200, 660, 400}},
        PlaceCase{"only_a_sliver_of_title_on_screen", {-640, 100, 660, 400}, {0, 100, 660, 400}},
        PlaceCase{"title_under_the_panel_at_the_top", {100, 0, 660, 400}, {100, 30, 660, 400}},
        PlaceCase{"below_the_smaller_second_screen", {2000, 900, 660, 400}, {1260, 680, 660, 400}},
        PlaceCase{"on_a_screen_that_is_gone", {5000, 3000, 660, 400}, {1260, 680, 660, 400}},
        PlaceCase{"far_above_and_left", {-32768, -32768, 660, 400}, {0, 30, 660, 400}},
        PlaceCase{"larger_than_the_primary_screen", {-5000, 100, 4000, 2000}, {0, 30, 4000, 2000}},
        PlaceCase{"narrow_window_on_screen", {10, 40, 20, 30}, {10, 40, 20, 30}}),
    [](const auto& info) { return std::string(info.param.name); });

// With an empty screen list and an empty primary there is nothing to fit into, so the saved
// position must come back unchanged and not be pulled to 0.
TEST(Placement, NoScreensKnownLeavesThePlace)
{
    const PixelRect frame{5000, 5000, 100, 100};
    const PixelRect got = keepTitleBarOnScreen(frame, kTitle, {}, PixelRect{});
    EXPECT_EQ(got.left, 5000);
    EXPECT_EQ(got.top, 5000);
}

}  // namespace
}  // namespace tarvelin
