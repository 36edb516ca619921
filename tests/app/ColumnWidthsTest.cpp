// Default column widths: each fits its title and its widest value, in the font in use, at small,
// usual and large font sizes; and Qt's own measure of a real list agrees.
#include "app/CommandIds.h"
#include "results/Columns.h"
#include "app/ui/ColumnWidths.h"
#include "app/ui/ResultList.h"
#include "support/GuiTestEnvironment.h"
#include "results/CellText.h"

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeView>

#include <gtest/gtest.h>

namespace tarvelin {
namespace {

struct Case {
    int column;
    const char* title;
    const char* value;
};

// The columns' titles and the full values the list must show uncut.
constexpr Case kCases[] = {
    {column::kHostName, "Host Name", "edge-router-42.myisp.net"},
    {column::kAddress, "IP Address", "255.255.255.255"},
    {column::kHop, "Hop", "255"},
    {column::kPingTime, "Ping Time", "9999ms"},
    {column::kPingAvg, "Ping Avg", "9999ms"},
    {column::kLoss, "% Loss", "100%"},
    {column::kPackets, "Pkts r/s", "32768 / 32768"},
    {column::kBestWorst, "Ping best/worst", "9999ms / 9999ms"},
    {column::kJitter, "Jitter", "999.9ms"},
};

class ColumnWidths : public ::testing::TestWithParam<int> {};  // the font's point size

TEST_P(ColumnWidths, FitTitleAndValueInTheFontInUse)
{
    QFont font = QApplication::font();
    font.setPointSize(GetParam());
    const QFontMetrics fm(font);
    constexpr int padding = 8;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.title);
        ASSERT_EQ(columnTitle(c.column), QString::fromLatin1(c.title));
        ASSERT_EQ(columnSampleValue(c.column), QString::fromLatin1(c.value));
        const int width = defaultColumnWidth(c.column, font, padding);
        EXPECT_GE(width, fm.horizontalAdvance(QString::fromLatin1(c.title)) + padding);
        EXPECT_GE(width, fm.horizontalAdvance(QString::fromLatin1(c.value)) + padding);
        EXPECT_GE(width, fm.boundingRect(QString::fromLatin1(c.value)).width() + padding);
    }
    // Larger fonts give wider columns.
    QFont larger = font;
    larger.setPointSize(GetParam() * 2);
    for (const Case& c : kCases)
        EXPECT_GT(defaultColumnWidth(c.column, larger, padding), defaultColumnWidth(c.column, font, padding))
            << c.title;
}

// A cell without the blank the name and address cells end in.
std::string trimmedCell(const ResultRow& row, int column)
{
    std::string text = cellText(row, column);
    if (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// A polled hop row whose every cell shows the full value of its column.
ResultRow fullRow()
{
    ResultRow row = makeHopRow("edge-router-42.myisp.net", *IpAddress::parse("255.255.255.255"), 255, 9999);
    row.polled = true;
    row.pingTimeMs = 9999;
    row.averageMs = 9999;
    row.lossPercent = 100;
    row.counts.received = 32768;
    row.counts.sent = 32768;
    row.counts.best = 9999;
    row.counts.worst = 9999;
    row.hasBestWorst = true;
    row.jitterMs = 999.9;
    row.icon = 0;
    return row;
}

// What Qt itself finds a real ResultList needs for the header and a row of full values (lamp
// included) is never more than the default width.
TEST_P(ColumnWidths, AtLeastWhatTheListItselfAsksFor)
{
    QFont font = QApplication::font();
    font.setPointSize(GetParam());
    QTreeView list;
    list.setFont(font);
    ResultsModel model;
    setupResultList(&list, &model, DialogBase{6, 13});
    const ResultRow full = fullRow();
    for (const Case& c : kCases)
        ASSERT_EQ(trimmedCell(full, c.column), c.value);
    model.show({full}, 0);
    list.resize(2000, 400);
    list.show();
    const int padding = columnPadding(list);
    const QAbstractItemView& view = list;  // sizeHintForColumn is public there
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.title);
        const int width = defaultColumnWidth(c.column, list.font(), padding);
        // The Host Name and IP Address cells end in a blank that the default width does not
        // count (it is made for the values); Qt's measure of those cells is taken without it.
        const bool endsInBlank = c.column == column::kHostName || c.column == column::kAddress;
        const int blank = endsInBlank ? QFontMetrics(list.font()).horizontalAdvance(QLatin1Char(' ')) : 0;
        EXPECT_GE(width, view.sizeHintForColumn(c.column) - blank);
        EXPECT_GE(width, list.header()->sectionSizeHint(c.column));
    }
    EXPECT_EQ(defaultColumnWidth(column::kListCount, font, padding), 0);
    EXPECT_EQ(defaultColumnWidth(-1, font, padding), 0);
}

INSTANTIATE_TEST_SUITE_P(PointSizes, ColumnWidths, ::testing::Values(9, 12, 18),
                         [](const auto& info) { return std::to_string(info.param) + "pt"; });

}  // namespace
}  // namespace tarvelin
