// The row menu of a host list: "&Poll..."/"&Stop Polling..." (main window only),
// "&Who is %s ?", "Show &timeline" and "Copy for &sharing" (main window only).
#pragma once

#include <functional>
#include <string>

class QAction;
class QMenu;
class QPoint;
class QTreeView;
class QWidget;

namespace tarvelin {

// Opens the menu for the first selected row of list at globalPos, leaving the row's host in
// hostBuffer: the first cell with its trailing blanks removed, or the second (the address) when
// the first is the unknown-host marker. The chosen command (1101 to 1104) is handed to dispatch
// through the window's queue, after the menu has closed and the row has been returned. Returns
// the row, or 0 when no menu was shown (an empty list, or no row selected). A window without a
// parent (the main window) gets the Poll, the timeline and the sharing items too. A row without a host still gets the menu, but
// its Who is item is disabled.
// pick: called with the finished menu instead of showing it, returns the item chosen or nullptr
// (a test stands in for the user); empty: the real popup.
using RowMenuPick = std::function<QAction*(QMenu& menu)>;
// polling: the Poll item reads "&Stop Polling...".
int showRowMenu(QWidget* window, QTreeView* list, std::string& hostBuffer, const QPoint& globalPos,
                const std::function<void(int command)>& dispatch, const RowMenuPick& pick = {}, bool polling = false);

}  // namespace tarvelin
