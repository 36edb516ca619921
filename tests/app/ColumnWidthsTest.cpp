// Default column widths: each fits its title and its widest value, in the font in use, at small,
// usual and large font sizes; and Qt's own measure of a real list agrees.
#include "shared/CommandIds.h"
#include "app/ui/ColumnWidths.h"
#include "app/ui/ResultList.h"
#include "support/GuiTestEnvironment.h"
#include "support/ResultRows.h"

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

std::array<std::string, 8> cellsOf(const std::string& rowText)
{
    std::array<std::string, 8> cells;  // the jitter is no cell of a made row
    const std::vector<std::string> fields = splitRowText(rowText);
    for (size_t c = 0; c < fields.size() && c < cells.size(); ++c)
        cells[c] = fields[c];
    return cells;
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
    std::string row;
    for (const Case& c : kCases)
        row += std::string(c.value) + '\t';
    ResultRow full = test::rowFromCells(cellsOf(row), 0);
    full.jitterMs = 999.9;
    model.show({full}, 0);
    list.resize(2000, 400);
    list.show();
    const int padding = columnPadding(list);
    const QAbstractItemView& view = list;  // sizeHintForColumn is public there
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.title);
        const int width = defaultColumnWidth(c.column, list.font(), padding);
        EXPECT_GE(width, view.sizeHintForColumn(c.column));
        EXPECT_GE(width, list.header()->sectionSizeHint(c.column));
    }
    EXPECT_EQ(defaultColumnWidth(column::kListCount, font, padding), 0);
    EXPECT_EQ(defaultColumnWidth(-1, font, padding), 0);
}

INSTANTIATE_TEST_SUITE_P(PointSizes, ColumnWidths, ::testing::Values(9, 12, 18),
                         [](const auto& info) { return std::to_string(info.param) + "pt"; });

}  // namespace
}  // namespace tarvelin
