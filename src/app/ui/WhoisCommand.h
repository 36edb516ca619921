// Who is from a window: the engine's WHOIS query about a host's domain, its reply shown in the
// host information window over the window that asked.
#pragma once

#include <string>

class QWidget;

namespace tarvelin {

class WindowPresenter;
struct Desktop;

// Starts the query (its status texts go to the main window's status line); a non-empty reply
// opens over window once it comes, if window is still there. An empty host does nothing.
void whoIs(QWidget* window, WindowPresenter& presenter, const Desktop& desktop, const std::string& host);

}  // namespace tarvelin
