// Who is: a WHOIS query about a host's domain, its reply shown in the host information window.
#pragma once

#include <string>

class QWidget;

namespace tarvelin {

class WindowPort;

// window: the window that asked (main window or results dialog); the reply window is owned by
// it. The status texts always go to the main window (mainWindow).
void WhoIs(QWidget* window, WindowPort& mainWindow, const std::string& host);

}  // namespace tarvelin
