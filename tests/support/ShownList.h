// What a list view shows, read through its model as the eye or an assistive tool reads it: the
// main window's list (a view over the results table) and the results dialog's list alike.
#pragma once

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QIcon>
#include <QString>
#include <QVariant>

namespace tarvelin::test {

inline int shownRowCount(const QAbstractItemView* list) { return list->model()->rowCount(); }

inline QVariant shownData(const QAbstractItemView* list, int row, int column, int role = Qt::DisplayRole)
{
    return list->model()->index(row, column).data(role);
}

inline QString shownText(const QAbstractItemView* list, int row, int column)
{
    return shownData(list, row, column).toString();
}

// The row's lamp (column 0), null when it shows none.
inline QIcon shownIcon(const QAbstractItemView* list, int row)
{
    return qvariant_cast<QIcon>(shownData(list, row, 0, Qt::DecorationRole));
}

// Makes the row the current and selected one, as a click on it does.
inline void selectRow(QAbstractItemView* list, int row) { list->setCurrentIndex(list->model()->index(row, 0)); }

}  // namespace tarvelin::test
