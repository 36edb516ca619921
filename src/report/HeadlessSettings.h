// The settings file as a run without a window reads it: the Options record and the HostBox's
// entries (game servers, host history). Window place and column widths are not needed, and
// nothing is ever written back.
#pragma once

#include "shared/WindowPort.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

// Loads path into the Options record; returns the HostBox's entries. A missing file leaves the
// defaults (and the built-in game servers).
std::vector<HostEntry> loadSettingsWithoutWindow(const std::string& path);

// The HostBox text for a server named on the command line: a game server entry whose label
// (the text before its " (host)") or whole text matches the name regardless of letter case, or
// else the name itself as a typed host.
std::string hostBoxTextFor(const std::vector<HostEntry>& entries, std::string_view server);

}  // namespace tarvelin
