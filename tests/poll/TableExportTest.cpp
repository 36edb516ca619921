// The ResultList as a text table, exported from rows and column widths over plain data.
#include "results/TableExport.h"

#include "results/CellText.h"
#include "results/ResultsTable.h"
#include "support/FakeSettingsWindow.h"
#include "support/ResultRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <string>

namespace tarvelin {
namespace {

// The rows and the column widths the Copy command reads, over plain values.
struct ExportWindow final : test::FakeSettingsWindow {
    struct Row {
        std::array<std::string, 8> cells;
        int icon = -1;
        uint32_t value = 0;
    };

    ResultsTable& results() { return table; }
    void setRows(const std::vector<Row>& rows)
    {
        std::vector<ResultRow> made;
        for (const Row& r : rows)
            made.push_back(test::rowFromCells(r.cells, r.icon, r.value));
        table.assign(std::move(made));
    }
    void addResultRow(std::string_view rowText, int icon) { test::addRow(table, rowText, icon); }

    ResultsTable table;
};

std::string padded(const std::string& text, size_t width)
{
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

// The window's rows exported at its column widths, as the Copy command does.
std::string exportTable(ExportWindow& window)
{
    // The text has the eight columns of its own; the list's jitter column is not in it.
    std::array<int, kColumnCount> widths{};
    std::copy_n(window.widths.begin(), widths.size(), widths.begin());
    return tarvelin::exportTable(window.results().rows(), charsFromPixels(widths, window.base));
}

// A hop row after three answered poll echoes: 12ms last, 13ms average, best 11ms, worst 15ms.
ResultRow polledHop(const char* name, const char* address, uint16_t hop, uint32_t timeMs)
{
    ResultRow row = makeHopRow(name, *IpAddress::parse(address), hop, timeMs);
    row.polled = true;
    row.pingTimeMs = timeMs;
    row.averageMs = 13;
    row.lossPercent = 0;
    row.counts = {3, 3, 39, 11, 15};
    row.hasBestWorst = true;
    return row;
}

const std::string kDefaultHeader = padded("Host Name", 33) + padded("IP Address", 18) +
                                   padded("Hop", 7) + padded("Ping Time", 12) +
                                   padded("Ping Avg", 11) + padded("% Loss", 10) +
                                   padded("Pkts r/s", 11) + "Ping best/worst\r\n";

TEST(TableExport, EmptyListGivesTheHeaderLineAtDefaultWidths)
{
    ExportWindow window;  // default widths at a base width of 8 px: 33,18,7,12,11,10,11,18
    EXPECT_EQ(exportTable(window), kDefaultHeader);
}

TEST(TableExport, RowsLineUpUnderTheHeader)
{
    ExportWindow window;
    window.results().append(polledHop("gw.example", "192.0.2.1", 1, 12));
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
    ExportWindow window;
    const std::string longest = "2001:db8:ffff:1234:5678:9abc:def0:1 ";  // 37 with its blank
    window.setRows({{{"v4.example ", "192.0.2.1 ", "1", "12ms"}, 0, 0},
                    {{"v6.example ", longest, "2", "14ms"}, 0, 0},
                    {{"* Unknown Host * ", ":: ", "3", ""}, 7, 0}});
    const size_t width = longest.size() + 1;
    const std::string expected =
        padded("Host Name", 33) + padded("IP Address", width) + padded("Hop", 7) + padded("Ping Time", 12) +
        padded("Ping Avg", 11) + padded("% Loss", 10) + padded("Pkts r/s", 11) + "Ping best/worst\r\n" +
        padded("v4.example ", 33) + padded("192.0.2.1 ", width) + padded("1", 7) + "12ms\r\n" +
        padded("v6.example ", 33) + padded(longest, width) + padded("2", 7) + "14ms\r\n" +
        padded("* Unknown Host * ", 33) + padded(":: ", width) + "3\r\n";  // a silent hop has no time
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
    ExportWindow window;
    window.base.width = c.baseWidth;
    window.widths = {0, 0, 0, 0, 0, 0, 0, 0};
    window.widths[2] = c.pixels;
    window.widths[3] = c.baseWidth;  // 4 units: 1 character, so the piece is followed
    window.addResultRow(" \t192.0.2.1 \t7\t5ms", -1);  // name and address vanish with their columns

    const std::string table = exportTable(window);
    const std::string hopCell = padded("7", c.chars);
    const std::string header = padded("Hop", c.chars) + "P\r\n";
    EXPECT_EQ(table, header + hopCell + "5\r\n");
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
    ExportWindow window;
    const std::string longName = "a-very-long-host-name-that-does-not-fit.example.net ";
    window.addResultRow(longName + "\t203.0.113.9 ", -1);
    const std::string table = exportTable(window);
    const std::string line = table.substr(kDefaultHeader.size());
    EXPECT_EQ(line, longName.substr(0, 33) + "203.0.113.9\r\n");
}

// A tab or blank in a name reaches the cell as a blank; blanks at a line's end go, inner ones
// stay. The address column is hidden so that a row can end in its name.
TEST(TableExport, TrailingBlanksAndTabsLeaveTheLineButInnerOnesStay)
{
    ExportWindow window;
    window.widths[1] = 0;
    const auto dnsRow = [](std::string name) {
        ResultRow row;
        row.kind = RowKind::Dns;
        row.hostName = std::move(name);
        return row;
    };
    ResultRow lastCellOnly = dnsRow("");
    lastCellOnly.counts.best = 11;
    lastCellOnly.counts.worst = 15;
    lastCellOnly.hasBestWorst = true;
    window.table.assign({dnsRow("h \t"), dnsRow(""), dnsRow(" \t "), lastCellOnly});

    const std::string header = padded("Host Name", 33) + padded("Hop", 7) + padded("Ping Time", 12) +
                               padded("Ping Avg", 11) + padded("% Loss", 10) + padded("Pkts r/s", 11) +
                               "Ping best/worst\r\n";
    const std::string expected = header + "h\r\n" + "\r\n" + "\r\n" +
                                 std::string(33 + 7 + 12 + 11 + 10 + 11, ' ') + "11ms / 15ms\r\n";
    EXPECT_EQ(exportTable(window), expected);
}

TEST(TableExport, TwoExportsOfAnUnchangedListAreIdentical)
{
    ExportWindow window;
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
