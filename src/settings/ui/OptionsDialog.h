// "Ping/Traceroute Options": edits the eight probe settings of the Options record.
#pragma once

class QWidget;

namespace tarvelin {
void RunOptionsDialog(QWidget* mainWindow);
}  // namespace tarvelin
