// The ResultList on a QTreeWidget: its eight columns, the lamps, and rows made from row texts.
// Each row keeps its icon index and its 32-bit item value in the item's data.
#pragma once

#include "app/WindowPort.h"

#include <Qt>

#include <cstdint>
#include <string>
#include <string_view>

class QTreeWidget;
class QTreeWidgetItem;

namespace tarvelin {

inline constexpr int kIconIndexRole = Qt::UserRole;       // int, -1 = no icon
inline constexpr int kItemValueRole = Qt::UserRole + 1;   // uint32

// The eight columns with their titles, default widths (dialog units of base) and alignments;
// headers that do not sort or react to clicks; single selection.
void SetupResultList(QTreeWidget* list, const DialogBase& base);

// Appends a row made from a tab-separated row text, with an icon index (-1 for none) and item
// value 0.
void AddResultRow(QTreeWidget* list, std::string_view rowText, int icon);

// Cell text (at most 259 bytes) with the column's alignment.
void SetCellText(QTreeWidgetItem* item, int column, std::string_view text);
// The lamp and the stored index; an index outside 0..7 shows no lamp.
void SetRowIcon(QTreeWidgetItem* item, int icon);
int RowIcon(const QTreeWidgetItem* item);
uint32_t RowValue(const QTreeWidgetItem* item);

}  // namespace tarvelin
