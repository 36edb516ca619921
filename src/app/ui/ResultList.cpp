// Columns, lamps and rows of the ResultList.
#include "app/ui/ResultList.h"

#include "results/Columns.h"
#include "shared/DialogUnits.h"
#include "shared/RatingScale.h"
#include "shared/OutsideText.h"
#include "shared/StringTable.h"
#include "app/ui/Artwork.h"
#include "app/ui/ColumnWidths.h"
#include "diagnosis/RatingNames.h"
#include "results/CellText.h"
#include "shared/ui/TranslatedTexts.h"

#include <QHeaderView>
#include <QProxyStyle>
#include <QStyleOptionHeader>
#include <QTreeView>

#include <algorithm>
#include <array>

namespace tarvelin {

namespace {

struct ColumnLook {
    int defaultWidth;  // dialog units
    Qt::Alignment alignment;
};

constexpr std::array<ColumnLook, column::kListCount> kColumns = {{
    {84, Qt::AlignLeft},   // Host Name
    {47, Qt::AlignLeft},   // IP Address
    {18, Qt::AlignRight},  // Hop
    {30, Qt::AlignRight},  // Ping Time
    {28, Qt::AlignRight},  // Ping Avg
    {26, Qt::AlignRight},  // % Loss
    {28, Qt::AlignRight},  // Pkts r/s
    {46, Qt::AlignRight},  // Ping best/worst
    {30, Qt::AlignRight},  // Jitter
    // The last column takes the room the others leave on a wide window.
    {90, Qt::AlignLeft},  // Network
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

void setupResultList(QTreeView* list, ResultsModel* model, const DialogBase& base)
{
    list->setModel(model);
    for (int c = 0; c < column::kListCount; ++c) {
        // Wide enough for the title and a full value in the font the list really uses; never
        // narrower than the dialog-unit width the list has always had.
        list->setColumnWidth(c, std::max(horizontalUnitsToPixels(base, kColumns[size_t(c)].defaultWidth),
                                         defaultColumnWidth(c, list->font(), columnPadding(*list))));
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

QString fromText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool knownIcon(int icon) { return icon >= 0 && icon < kIconCount; }


}  // namespace

QString shownCellText(const ResultRow& row, int column)
{
    const std::string text = cellText(row, column);
    if (column == column::kHostName && text.rfind(text::kUnknownHost, 0) == 0)
        return uiText(text::kUnknownHost) + fromText(std::string_view(text).substr(text::kUnknownHost.size()));
    return fromText(text);
}

void ResultsModel::show(std::vector<ResultRow> rows, uint64_t layout)
{
    // Rows only go with a new layout; fewer rows without one would be a model out of step, so
    // that is taken anew too.
    if (layout != m_layout || rows.size() < m_rows.size()) {
        beginResetModel();
        m_rows = std::move(rows);
        m_layout = layout;
        endResetModel();
        return;
    }
    // A visit of the poll engine changes one row: only the runs of changed rows are announced,
    // so the list repaints those alone.
    const size_t kept = m_rows.size();
    for (size_t i = 0; i < kept;) {
        if (m_rows[i].version == rows[i].version) {
            ++i;
            continue;
        }
        const size_t first = i;
        for (; i < kept && m_rows[i].version != rows[i].version; ++i)
            m_rows[i] = std::move(rows[i]);
        emit dataChanged(index(static_cast<int>(first), 0), index(static_cast<int>(i - 1), column::kListCount - 1));
    }
    if (rows.size() > kept) {
        beginInsertRows(QModelIndex(), static_cast<int>(kept), static_cast<int>(rows.size() - 1));
        m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(kept)),
                      std::make_move_iterator(rows.end()));
        endInsertRows();
    }
}

const ResultRow* ResultsModel::row(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_rows.size() ? &m_rows[size_t(index)] : nullptr;
}

int ResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : column::kListCount; }

QVariant ResultsModel::data(const QModelIndex& index, int role) const
{
    const ResultRow* r = row(index.row());
    const int c = index.column();
    if (r == nullptr || c < 0 || c >= column::kListCount)
        return {};
    if (role == Qt::DisplayRole)
        return shownCellText(*r, c);
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(alignmentOf(c));
    if (c != 0)
        return {};
    switch (role) {
    case Qt::DecorationRole:
        return knownIcon(r->icon) ? QVariant(lamps()[size_t(r->icon)]) : QVariant();
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        // The lamp's rating in words, for the eye and for assistive tools.
        return r->icon >= 0 ? fromText(ratingName(normalizedRating(r->icon), translatedTexts())) : QVariant();
    case kIconIndexRole:
        return knownIcon(r->icon) ? r->icon : -1;
    case kItemValueRole:
        return r->itemValue();
    default:
        return {};
    }
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= column::kListCount)
        return {};
    if (role == Qt::DisplayRole)
        return uiText(loadString(sid::kColumnTitleFirst + section));
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(alignmentOf(section));
    return {};
}

}  // namespace tarvelin
