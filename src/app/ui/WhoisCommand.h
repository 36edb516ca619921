// Who is from a window: the engine's WHOIS query about a host's domain, its reply shown in the
// host information window over the window that asked.
#pragma once

#include "engine/EngineEvents.h"

#include <string>

class QWidget;

namespace tarvelin {

class WindowPresenter;
struct Desktop;

// Starts the query (its status texts go to the main window's status line); a non-empty reply
// opens over window once the query has ended, if window is still there, after preface (the
// row's network, from the row menu). An empty host does nothing. Returns the query's operation
// (0: none).
OperationId whoIs(QWidget* window, WindowPresenter& presenter, const Desktop& desktop, const std::string& host,
                  const std::string& preface = {});

}  // namespace tarvelin
