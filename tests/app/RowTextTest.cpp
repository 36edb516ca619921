// Splitting row texts into the cells of a ResultList row.
#include "shared/OutsideText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelin {
namespace {

struct SplitCase {
    const char* name;
    std::string rowText;
    std::vector<std::string> cells;
};

class SplitRowTextTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitRowTextTest, FillsColumnsFromTheLeft) { EXPECT_EQ(splitRowText(GetParam().rowText), GetParam().cells); }

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitRowTextTest,
    ::testing::Values(
        SplitCase{"PingRow", "host.example \t192.0.2.7 \t \t23ms", {"host.example ", "192.0.2.7 ", " ", "23ms"}},
        SplitCase{"HopRow", "* Unknown Host * \t0.0.0.0 \t4\t0ms", {"* Unknown Host * ", "0.0.0.0 ", "4", "0ms"}},
        SplitCase{"DnsRow", "host.example \t192.0.2.7 ", {"host.example ", "192.0.2.7 "}},
        SplitCase{"TwoTabsAreOneSeparator", "host\t\t23ms", {"host", "23ms"}},
        SplitCase{"LeadingTabsSkipped", "\t\thost\t1", {"host", "1"}},
        SplitCase{"TrailingTabsAddNothing", "host\t\t", {"host"}},
        SplitCase{"Empty", "", {}},
        SplitCase{"OnlyTabs", "\t\t\t", {}},
        SplitCase{"AtMostEightFields", "0\t1\t2\t3\t4\t5\t6\t7\t8\t9", {"0", "1", "2", "3", "4", "5", "6", "7"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CutTextTest, LongCellsStopAt259Bytes)
{
    const std::vector<std::string> cells = splitRowText(std::string(300, 'a') + "\tb");
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], std::string(259, 'a'));
    EXPECT_EQ(cells[1], "b");
}

TEST(CutTextTest, NeverSplitsACharacter)
{
    // 258 ASCII bytes, then a two-byte character that would straddle the limit.
    const std::string text = std::string(258, 'a') + "\xC3\xA9" + "z";
    EXPECT_EQ(cutText(text), std::string(258, 'a'));
    EXPECT_EQ(cutText("short"), "short");
}

// Names from outside reach every copy of the row as the list shows them: each ill-formed piece
// one U+FFFD, well-formed text unchanged.
TEST(ValidUtf8Test, IllFormedPiecesBecomeOneReplacementEach)
{
    const std::string r = "\xEF\xBF\xBD";
    struct {
        const char* label;
        std::string in, out;
    } cases[] = {
        {"ascii", "gw.example", "gw.example"},
        {"wellFormed", "r\xC3\xA9seau-\xE2\x82\xAC-\xF0\x9F\x8E\xAE", "r\xC3\xA9seau-\xE2\x82\xAC-\xF0\x9F\x8E\xAE"},
        {"strayBytes", "bad\xFF\xFE", "bad" + r + r},
        {"truncatedBeforeAscii", "\xC3(", r + "("},
        {"truncatedAtEnd", "x\xE2\x82", "x" + r},
        {"overlong", "\xC0\xAF", r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"aboveUnicode", "\xF4\x90\x80\x80", r + r + r + r},
        {"loneContinuation", "\x80" "a", r + "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(validUtf8(c.in), c.out) << c.label;
}

}  // namespace
}  // namespace tarvelin
