// Default column widths of the ResultList from the titles and the widest values.
#include "app/ui/ColumnWidths.h"

#include "results/Columns.h"
#include "shared/StringTable.h"
#include "shared/ui/TranslatedTexts.h"
#include "app/ui/Artwork.h"

#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <array>

namespace tarvelin {

namespace {

// The widest value of each column, in column order.
constexpr std::array<const char*, column::kListCount> kSampleValues = {
    "edge-router-42.myisp.net",  // Host Name: a host name of 24 characters
    "255.255.255.255",           // IP Address
    "255",                       // Hop
    "9999ms",                    // Ping Time
    "9999ms",                    // Ping Avg
    "100%",                      // % Loss
    "32768 / 32768",             // Pkts r/s
    "9999ms / 9999ms",           // Ping best/worst
    "999.9ms",                   // Jitter
    "AS 4200000000 EXAMPLE-NET", // Network: a 10-digit AS and a short name
};

bool isColumn(int column) { return column >= 0 && column < column::kListCount; }

}  // namespace

QString columnSampleValue(int column)
{
    return isColumn(column) ? QString::fromLatin1(kSampleValues[size_t(column)]) : QString();
}

QString columnTitle(int column)
{
    if (!isColumn(column))
        return {};
    return uiText(loadString(sid::kColumnTitleFirst + column));
}

int defaultColumnWidth(int column, const QFont& font, int padding)
{
    if (!isColumn(column))
        return 0;
    // horizontalAdvance, not boundingRect: the advance is what a view lays out, and it is never
    // narrower than the ink of the text.
    const QFontMetrics fm(font);
    QFont bold = font;
    bold.setBold(true);
    int value = fm.horizontalAdvance(columnSampleValue(column));
    if (column == column::kHostName)
        value += art::kLampSize + padding / 2;  // the lamp and its gap before the text
    return std::max(QFontMetrics(bold).horizontalAdvance(columnTitle(column)), value) + std::max(padding, 0);
}

int columnPadding(const QWidget& view)
{
    const QStyle* style = view.style();
    // An item view keeps PM_FocusFrameHMargin + 1 on each side of a cell's text; a header keeps
    // PM_HeaderMargin on each side of its title. A few pixels more so that rounding in a
    // fractional scale never elides the last letter.
    const int cell = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    const int header = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &view);
    return std::max(cell, header) + 4;
}

}  // namespace tarvelin
