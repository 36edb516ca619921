// The ResultList: a QTreeView over the results table, with its nine columns (the eight of every
// text of the list and the jitter) and lamps.
#pragma once

#include "shared/DialogUnits.h"
#include "results/ResultRow.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

class QTreeView;

namespace tarvelin {

inline constexpr int kIconIndexRole = Qt::UserRole;       // int, -1 = no icon
inline constexpr int kItemValueRole = Qt::UserRole + 1;   // uint32

// A cell as a list shows it (results/CellText), a hop without a name in the window's language;
// the copy and the report keep the English mark.
QString shownCellText(const ResultRow& row, int column);

// The ResultList's model: a view of the results table. It keeps the rows the window last took
// from the table and makes each cell's text when the list asks for it (results/CellText), so the
// list holds no text of its own. Column 0 also gives the lamp, the rating in words (tooltip and
// accessible description), the icon index and the item value.
class ResultsModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Brings the model up to the table's rows: all anew for a new layout (rows only go with
    // one), else new rows inserted and the rows whose version changed announced.
    void show(std::vector<ResultRow> rows, uint64_t layout);
    // The row as shown, nullptr out of range.
    const ResultRow* row(int index) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<ResultRow> m_rows;
    uint64_t m_layout = ~uint64_t{0};
};

// The nine columns with their titles, default widths (dialog units of base) and alignments;
// headers that do not sort or react to clicks; single selection; model as its model.
void setupResultList(QTreeView* list, ResultsModel* model, const DialogBase& base);

}  // namespace tarvelin
