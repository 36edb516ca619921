// The ResultList as a text table, exported from a window over plain data.
#include "results/TableExport.h"

#include "support/FakeWindowPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <string>

namespace tarvelin {
namespace {

using test::FakeWindowPort;

std::string padded(const std::string& text, size_t width)
{
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

// The window's rows exported at its column widths, as the Copy command does.
std::string exportTable(FakeWindowPort& window)
{
    // The text has the eight columns of its own; the list's jitter column is not in it.
    std::array<int, kColumnCount> widths{};
    std::copy_n(window.widths.begin(), widths.size(), widths.begin());
    return tarvelin::exportTable(window.results().rows(), charsFromPixels(widths, window.base));
}

const std::string kDefaultHeader = padded("Host Name", 33) + padded("IP Address", 18) +
                                   padded("Hop", 7) + padded("Ping Time", 12) +
                                   padded("Ping Avg", 11) + padded("% Loss", 10) +
                                   padded("Pkts r/s", 11) + "Ping best/worst\r\n";

TEST(TableExport, EmptyListGivesTheHeaderLineAtDefaultWidths)
{
    FakeWindowPort window;  // default widths at a base width of 8 px: 33,18,7,12,11,10,11,18
    EXPECT_EQ(exportTable(window), kDefaultHeader);
}

TEST(TableExport, RowsLineUpUnderTheHeader)
{
    FakeWindowPort window;
    window.setRows({{{"gw.example ", "192.0.2.1 ", "1", "12ms", "13ms", "0%", "3 / 3", "11ms / 15ms"}, 0, 0}});
    window.addResultRow("dns.example \t198.51.100.7 ", -1);  // DNS lookup row: two cells

    const std::string expected =
        kDefaultHeader +
        padded("gw.example ", 33) + padded("192.0.2.1 ", 18) + padded("1", 7) +
        padded("12ms", 12) + padded("13ms", 11) + padded("0%", 10) + padded("3 / 3", 11) +
        "11ms / 15ms\r\n" +
        padded("dns.example ", 33) + "198.51.100.7\r\n";
    EXPECT_EQ(exportTable(window), expected);
}

TEST(TableExport, LongIpv6AddressesWidenTheirColumnForEveryLine)
{
    FakeWindowPort window;
    const std::string longest = "2001:db8:ffff:1234:5678:9abc:def0:1 ";  // 37 with its blank
    window.setRows({{{"v4.example ", "192.0.2.1 ", "1", "12ms"}, 0, 0},
                    {{"v6.example ", longest, "2", "14ms"}, 0, 0},
                    {{"* Unknown Host * ", ":: ", "3", "0ms"}, 7, 0}});
    const size_t width = longest.size() + 1;
    const std::string expected =
        padded("Host Name", 33) + padded("IP Address", width) + padded("Hop", 7) + padded("Ping Time", 12) +
        padded("Ping Avg", 11) + padded("% Loss", 10) + padded("Pkts r/s", 11) + "Ping best/worst\r\n" +
        padded("v4.example ", 33) + padded("192.0.2.1 ", width) + padded("1", 7) + "12ms\r\n" +
        padded("v6.example ", 33) + padded(longest, width) + padded("2", 7) + "14ms\r\n" +
        padded("* Unknown Host * ", 33) + padded(":: ", width) + padded("3", 7) + "0ms\r\n";
    EXPECT_EQ(exportTable(window), expected);

    window.widths[1] = 0;  // a hidden column stays hidden
    EXPECT_EQ(exportTable(window).find("2001:db8"), std::string::npos);
}

struct WidthCase {
    const char* name;
    int pixels;     // width of column 2 ("Hop")
    int baseWidth;  // dialog base width, px
    size_t chars;   // the column's width in characters
};

class ColumnWidthTable : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ColumnWidthTable, PieceIsExactlyTheCharacterWidth)
{
    const WidthCase& c = GetParam();
    FakeWindowPort window;
    window.base.width = c.baseWidth;
    window.widths = {0, 0, 0, 0, 0, 0, 0, 0};
    window.widths[2] = c.pixels;
    window.widths[3] = c.baseWidth;  // 4 units: 1 character, so the piece is followed
    window.addResultRow(" \t \t7\tX", -1);

    const std::string table = exportTable(window);
    const std::string hopCell = padded("7", c.chars);
    const std::string header = padded("Hop", c.chars) + "P\r\n";
    EXPECT_EQ(table, header + hopCell + "X\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Widths, ColumnWidthTable,
    ::testing::Values(
        // Under 3 dialog units the column vanishes, title and all.
        WidthCase{"TwoUnitsVanish", 5, 8, 0},   // 5 px = 2 units
        WidthCase{"ThreeUnitsGiveOne", 6, 8, 1},
        WidthCase{"BaseSix", 85, 6, 22},       // 85 px = 56 units -> 22
        WidthCase{"NegativeWidthVanishes", -40, 8, 0},
        // 650 units and more: pieces beyond the 259 characters of a cell, padded to the full width.
        WidthCase{"SixHundredFiftyUnits", 1300, 8, 260},
        WidthCase{"VeryWide", 4000, 8, 800}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TableExport, LongCellIsCutAndTheNextColumnFollowsWithoutBlank)
{
    FakeWindowPort window;
    const std::string longName = "a-very-long-host-name-that-does-not-fit.example.net ";
    window.addResultRow(longName + "\t203.0.113.9 ", -1);
    const std::string table = exportTable(window);
    const std::string line = table.substr(kDefaultHeader.size());
    EXPECT_EQ(line, longName.substr(0, 33) + "203.0.113.9\r\n");
}

TEST(TableExport, TrailingBlanksAndTabsLeaveTheLineButInnerOnesStay)
{
    FakeWindowPort window;
    window.setRows({
        {{"h \t", "", "", "", "", "", "", " \t \t"}, -1, 0},
        {{}, -1, 0},  // all cells empty
        {{" ", " ", " ", " ", " ", " ", " ", "\t"}, -1, 0},  // all blank
        {{"", "", "", "", "", "", "", "\tx"}, -1, 0},
    });

    const std::string table = exportTable(window);
    const std::string expected = kDefaultHeader + "h\r\n" + "\r\n" + "\r\n" +
                                 std::string(33 + 18 + 7 + 12 + 11 + 10 + 11, ' ') + "\tx\r\n";
    EXPECT_EQ(table, expected);
}

TEST(TableExport, TwoExportsOfAnUnchangedListAreIdentical)
{
    FakeWindowPort window;
    for (int i = 0; i < 100; ++i)  // several kilobytes, past the first 1024 bytes
        window.addResultRow("host" + std::to_string(i) + " \t192.0.2." + std::to_string(i) +
                                " \t" + std::to_string(i) + "\t" + std::to_string(i) + "ms",
                            0);
    const std::string first = exportTable(window);
    EXPECT_GT(first.size(), 4096u);
    EXPECT_EQ(exportTable(window), first);
    // Every line ends with CR LF, the last included, and nothing follows it.
    EXPECT_EQ(first.substr(first.size() - 2), "\r\n");
    size_t lines = 0;
    for (size_t at = first.find("\r\n"); at != std::string::npos; at = first.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 101u);
}

}  // namespace
}  // namespace tarvelin
