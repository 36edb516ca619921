// Who is: a WHOIS query about a host's domain, off the UI thread, its reply shown in the host
// information window.
#pragma once

#include "probes/Whois.h"

#include <optional>
#include <string>

class QWidget;

namespace tarvelin {

class BackgroundTask;
class WindowPort;

// Runs the query on task's worker thread: window is the window that asked (main window or
// results dialog) and owns the reply window; the status texts always go to the main window
// (mainWindow). An empty host, or a task that is busy, does nothing.
void whoIs(QWidget* window, WindowPort& mainWindow, BackgroundTask& task, std::string host);

// Where Who is sends its query: the server of string 10000 on port 43 with the standard limits,
// unless a test has pointed it at a server of its own (nullopt goes back to the standard).
struct WhoisTarget {
    std::string server;
    WhoisOptions options;
};
void setWhoisTargetForTests(std::optional<WhoisTarget> target);

}  // namespace tarvelin
