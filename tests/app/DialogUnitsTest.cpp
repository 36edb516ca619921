// Dialog-unit conversions and centring a dialog over its parent on the desktop.
#include "shared/DialogUnits.h"

#include <gtest/gtest.h>

namespace tarvelin {
namespace {

// Table-driven checks of in-place conversion between dialog units and pixels, and of placing a
// window over its parent within a desktop. Conversion cases feed one input through both axes,
// because width scales by a quarter of the base width and height by an eighth of the base height.
// Separate tests cover null pointers and the loss in a round trip.
struct ConversionCase {
    const char* name;
    DialogBase base;
    uint16_t in;
    uint16_t widthOut;   // in as a width
    uint16_t heightOut;  // in as a height
};

class ToPixelsTest : public ::testing::TestWithParam<ConversionCase> {};
class ToUnitsTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ToPixelsTest, ConvertsInPlace)
{
    const ConversionCase& c = GetParam();
    uint16_t w = c.in, h = c.in;
    dialogUnitsToPixels(c.base, &w, &h);
    EXPECT_EQ(w, c.widthOut);
    EXPECT_EQ(h, c.heightOut);
}

TEST_P(ToUnitsTest, ConvertsInPlace)
{
    const ConversionCase& c = GetParam();
    uint16_t w = c.in, h = c.in;
    pixelsToDialogUnits(c.base, &w, &h);
    EXPECT_EQ(w, c.widthOut);
    EXPECT_EQ(h, c.heightOut);
}

// Division comes after multiplication and drops the fraction: 47 * 7 / 4 = 82 and 47 * 15 / 8 =
// 88. The result wraps to 16 bits: 40000 * 8 / 4 = 80000, minus 65536, is 14464.
INSTANTIATE_TEST_SUITE_P(Cases, ToPixelsTest,
                         ::testing::Values(ConversionCase{"Width84Base8", {8, 16}, 84, 168, 168},
                                           ConversionCase{"Truncates", {7, 15}, 47, 82, 88},
                                           ConversionCase{"Zero", {7, 15}, 0, 0, 0},
                                           ConversionCase{"KeepsLow16Bits", {8, 16}, 40000, 14464, 14464}),
                         [](const auto& info) { return std::string(info.param.name); });

// A base of zero acts as a divisor of 1, so 10 pixels become 10 * 4 = 40 and 10 * 8 = 80 units.
INSTANTIATE_TEST_SUITE_P(Cases, ToUnitsTest,
                         ::testing::Values(ConversionCase{"Pixels168Base8", {8, 16}, 168, 84, 84},
                                           ConversionCase{"Pixels85Base6", {6, 12}, 85, 56, 56},
                                           ConversionCase{"NoFontMetrics", {0, 0}, 10, 40, 80}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DialogUnitsTest, EitherValueMayBeAbsent)
{
    uint16_t w = 84, h = 8;
    dialogUnitsToPixels({8, 16}, &w, nullptr);
    dialogUnitsToPixels({8, 16}, nullptr, &h);
    EXPECT_EQ(w, 168);
    EXPECT_EQ(h, 16);
    pixelsToDialogUnits({8, 16}, nullptr, nullptr);  // nothing to do, and no crash
}

TEST(DialogUnitsTest, RoundTripMayLoseOneUnit)
{
    // A base width that is not a multiple of 4 makes the trip lossy.
    uint16_t w = 47;
    // 47 * 7 / 4 truncates to 82, and 82 * 4 / 7 then truncates to 46.
    dialogUnitsToPixels({7, 15}, &w, nullptr);
    pixelsToDialogUnits({7, 15}, &w, nullptr);
    EXPECT_EQ(w, 46);
}

struct CenterCase {
    const char* name;
    PixelRect window;
    PixelRect parent;
    PixelRect expected;
};

class CenterOverParentTest : public ::testing::TestWithParam<CenterCase> {};

// Size is compared as well as position: a window is moved to fit, never shrunk.
TEST_P(CenterOverParentTest, StaysOnTheDesktop)
{
    const PixelRect desktop{0, 0, 1024, 768};
    const PixelRect r = centerOverParent(GetParam().window, GetParam().parent, desktop);
    const PixelRect& e = GetParam().expected;
    EXPECT_EQ(r.left, e.left);
    EXPECT_EQ(r.top, e.top);
    EXPECT_EQ(r.width, e.width);
    EXPECT_EQ(r.height, e.height);
}

// The centred left edge is parent left plus half the width difference, then limited to the
// desktop: 900 + (400 - 300) / 2 = 950 becomes 1024 - 300 = 724. For an oversized window the right
// and bottom limits win over left and top, hence 1024 - 1100 = -76 rather than 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CenterOverParentTest,
    ::testing::Values(
        CenterCase{"Centred", {0, 0, 200, 100}, {100, 100, 400, 300}, {200, 200, 200, 100}},
        CenterCase{"OddDifferenceTruncates", {0, 0, 201, 101}, {100, 100, 400, 300}, {199, 199, 201, 101}},
        CenterCase{"ParentBeyondRightEdge", {0, 0, 300, 100}, {900, 100, 400, 300}, {724, 200, 300, 100}},
        CenterCase{"ParentBeyondLeftAndTop", {0, 0, 300, 200}, {-300, -200, 200, 100}, {0, 0, 300, 200}},
        CenterCase{"ParentBeyondBottom", {0, 0, 100, 300}, {100, 700, 100, 200}, {100, 468, 100, 300}},
        CenterCase{"LargerThanDesktopEndsAtRightAndBottom", {0, 0, 1100, 800}, {0, 0, 1024, 768},
                   {-76, -32, 1100, 800}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvelin
