// The settings file as a run without a window reads it: the Options record and the HostBox's
// entries (game servers, host history). Window place and column widths are not needed, and
// nothing is ever written back.
#pragma once

#include "shared/HostList.h"
#include "shared/Options.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

// What a run without a window takes from the settings file.
struct SettingsWithoutWindow {
    Options options;                    // the record (defaults where the file gives nothing)
    std::vector<HostEntry> hostEntries; // game servers and the host history
};

// Reads path. A missing file leaves the defaults (and the built-in game servers).
SettingsWithoutWindow loadSettingsWithoutWindow(const std::string& path);

// The HostBox text for a server named on the command line: a game server entry whose label
// (the text before its " (host)") or whole text matches the name regardless of letter case, or
// else the name itself as a typed host.
std::string hostBoxTextFor(const std::vector<HostEntry>& entries, std::string_view server);

}  // namespace tarvelin
