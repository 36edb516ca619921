// Who is from a window: the engine's WHOIS query about a host's domain, its reply shown in the
// host information window over the window that asked.
#pragma once

#include "engine/EngineEvents.h"

#include "shared/IpAddress.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace tarvelin {

class WindowPresenter;
struct Desktop;

// Starts the query (its status texts go to the main window's status line, and to tell, on the UI
// thread while window is there, for a window with a status of its own); a non-empty reply opens
// over window once the query has ended, if window is still there, after preface (the row's
// network, from the row menu). address: the row's, where a row picked the host. A private,
// shared or local address is answered at once without a query. An empty host does nothing.
// Returns the query's operation (0: none).
OperationId whoIs(QWidget* window, WindowPresenter& presenter, const Desktop& desktop, const std::string& host,
                  const std::string& preface = {}, std::optional<IpAddress> address = std::nullopt,
                  std::function<void(const QString& status)> tell = {});

}  // namespace tarvelin
