// Columns, lamps and rows of the ResultList.
#include "app/ui/ResultList.h"

#include "shared/CommandIds.h"
#include "shared/DialogUnits.h"
#include "shared/RatingScale.h"
#include "shared/RowText.h"
#include "shared/StringTable.h"
#include "app/ui/Artwork.h"
#include "app/ui/ColumnWidths.h"
#include "linktest/RatingNames.h"
#include "results/CellText.h"

#include <QHeaderView>
#include <QProxyStyle>
#include <QStyleOptionHeader>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <memory>

namespace tarvelin {

namespace {

struct ColumnSpec {
    int defaultWidth;  // dialog units
    Qt::Alignment alignment;
};

constexpr std::array<ColumnSpec, column::kListCount> kColumns = {{
    {84, Qt::AlignLeft},   // Host Name
    {47, Qt::AlignLeft},   // IP Address
    {18, Qt::AlignRight},  // Hop
    {30, Qt::AlignRight},  // Ping Time
    {28, Qt::AlignRight},  // Ping Avg
    {26, Qt::AlignRight},  // % Loss
    {28, Qt::AlignRight},  // Pkts r/s
    {46, Qt::AlignRight},  // Ping best/worst
    // The last column takes the room the others leave on a wide window: its figures keep to the
    // left so they stay beside the others.
    {30, Qt::AlignLeft},  // Jitter
}};

const std::array<QIcon, kIconCount>& lamps()
{
    static const std::array<QIcon, kIconCount> icons = [] {
        std::array<QIcon, kIconCount> a;
        for (int i = 0; i < kIconCount; ++i)
            a[size_t(i)] = art::lamp(i);
        return a;
    }();
    return icons;
}

// Column titles wider than their column end in "..." instead of being clipped mid-letter, which
// is what the header does on its own with some styles.
class ElidingHeaderStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_HeaderLabel) {
            if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option)) {
                QStyleOptionHeader elided(*header);
                elided.text = header->fontMetrics.elidedText(header->text, Qt::ElideRight, header->rect.width());
                QProxyStyle::drawControl(element, &elided, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

Qt::Alignment alignmentOf(int column)
{
    const Qt::Alignment horizontal =
        column >= 0 && column < column::kListCount ? kColumns[size_t(column)].alignment : Qt::AlignLeft;
    return horizontal | Qt::AlignVCenter;
}

}  // namespace

void SetupResultList(QTreeWidget* list, const DialogBase& base)
{
    list->setColumnCount(column::kListCount);
    QStringList titles;
    for (int c = 0; c < column::kListCount; ++c)
        titles << QString::fromUtf8(loadString(sid::kColumnTitleFirst + c).data());
    list->setHeaderLabels(titles);
    QTreeWidgetItem* header = list->headerItem();
    for (int c = 0; c < column::kListCount; ++c) {
        header->setTextAlignment(c, alignmentOf(c));
        // Wide enough for the title and a full value in the font the list really uses; never
        // narrower than the dialog-unit width the list has always had.
        list->setColumnWidth(c, std::max(HorizontalUnitsToPixels(base, kColumns[size_t(c)].defaultWidth),
                                         DefaultColumnWidth(c, list->font(), ColumnPadding(*list))));
    }
    list->header()->setSectionsClickable(false);
    list->header()->setSectionsMovable(false);
    list->header()->setStretchLastSection(false);
    auto* headerStyle = new ElidingHeaderStyle;
    headerStyle->setParent(list->header());  // goes with the header
    list->header()->setStyle(headerStyle);
    list->setSortingEnabled(false);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setIconSize(QSize(art::kLampSize, art::kLampSize));
}

namespace {

void setCellText(QTreeWidgetItem* item, int column, const std::string& cell)
{
    // A visit of the poll engine changes a few cells of a row; the others are left alone so the
    // list is not repainted for nothing.
    const QString value = QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
    if (item->text(column) != value)
        item->setText(column, value);
}

void setRowIcon(QTreeWidgetItem* item, int icon)
{
    const bool known = icon >= 0 && icon < kIconCount;
    const QVariant old = item->data(0, kIconIndexRole);
    if (old.isValid() && old.toInt() == (known ? icon : -1))
        return;  // same lamp: nothing to repaint
    item->setData(0, kIconIndexRole, known ? icon : -1);
    item->setIcon(0, known ? lamps()[size_t(icon)] : QIcon());
}

void showRow(QTreeWidgetItem* item, const ResultRow& row)
{
    for (int c = 0; c < column::kListCount; ++c)
        setCellText(item, c, CellText(row, c));
    setRowIcon(item, row.icon);
    // The lamp's rating in words, for the eye (a tooltip) and for assistive tools.
    const QString rating = row.icon >= 0 ? QString::fromStdString(ratingName(normalizedRating(row.icon))) : QString();
    if (item->toolTip(0) != rating) {
        item->setToolTip(0, rating);
        item->setData(0, Qt::AccessibleDescriptionRole, rating);
    }
    if (item->data(0, kItemValueRole).toUInt() != row.itemValue())
        item->setData(0, kItemValueRole, row.itemValue());
}

}  // namespace

int RowIcon(const QTreeWidgetItem* item)
{
    const QVariant v = item->data(0, kIconIndexRole);
    return v.isValid() ? v.toInt() : -1;
}

void ShowRows(QTreeWidget* list, const std::vector<ResultRow>& rows, uint64_t layout, ShownRows& shown)
{
    if (layout != shown.layout) {
        list->clear();
        shown.versions.clear();
        shown.layout = layout;
    }
    // Rows only go with a new layout; more items than rows would be a list out of step.
    while (list->topLevelItemCount() > static_cast<int>(rows.size())) {
        const std::unique_ptr<QTreeWidgetItem> gone(list->takeTopLevelItem(list->topLevelItemCount() - 1));
        shown.versions.pop_back();
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i < shown.versions.size()) {
            if (shown.versions[i] != rows[i].version) {
                showRow(list->topLevelItem(static_cast<int>(i)), rows[i]);
                shown.versions[i] = rows[i].version;
            }
            continue;
        }
        // Parented to the list, which owns it from here on.
        auto* item = new QTreeWidgetItem(list);
        for (int c = 0; c < column::kListCount; ++c)
            item->setTextAlignment(c, alignmentOf(c));
        item->setData(0, kItemValueRole, 0u);
        showRow(item, rows[i]);
        shown.versions.push_back(rows[i].version);
    }
}

}  // namespace tarvelin
