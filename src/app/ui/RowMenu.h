// The row menu of a host list: "&Poll..."/"&Stop Polling..." (main window only) and
// "&Who is %s ?".
#pragma once

#include <functional>
#include <string>

class QPoint;
class QTreeWidget;
class QWidget;

namespace tarvelin {

// Opens the menu for the first selected row of list at globalPos, leaving the row's host in
// hostBuffer. The chosen command (1101 or 1102) is handed to dispatch after the menu has closed
// and the row has been returned. Returns the row, or 0 when no menu was shown. A window without
// a parent (the main window) gets the Poll item too.
int ShowRowMenu(QWidget* window, QTreeWidget* list, std::string& hostBuffer, const QPoint& globalPos,
                const std::function<void(int command)>& dispatch);

}  // namespace tarvelin
