// The ResultList on a QTreeWidget: its nine columns (the eight of every text of the list and
// the jitter) and lamps, showing the rows of the results
// table. Each item keeps its icon index and its 32-bit item value in the item's data.
#pragma once

#include "shared/DialogUnits.h"
#include "results/ResultRow.h"

#include <Qt>

#include <cstdint>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace tarvelin {

inline constexpr int kIconIndexRole = Qt::UserRole;       // int, -1 = no icon
inline constexpr int kItemValueRole = Qt::UserRole + 1;   // uint32

// The nine columns with their titles, default widths (dialog units of base) and alignments;
// headers that do not sort or react to clicks; single selection.
void SetupResultList(QTreeWidget* list, const DialogBase& base);

// What the list shows of the results table: the layout it was built for and each row's
// version, so that a repaint touches only the rows that changed.
struct ShownRows {
    uint64_t layout = ~uint64_t{0};
    std::vector<uint64_t> versions;
};

// Brings the list up to the rows: rebuilt when rows were removed since (a new layout), else
// new rows appended and changed rows rewritten.
void ShowRows(QTreeWidget* list, const std::vector<ResultRow>& rows, uint64_t layout, ShownRows& shown);

// The row's lamp index as stored in the item (-1 for none).
int RowIcon(const QTreeWidgetItem* item);

}  // namespace tarvelin
