// The settings file TARVELIN.INI: read once at start, written once at close.
#pragma once

#include <string>

namespace tarvelin {

class WindowPort;

// Where the settings file lives: beside the executable when that works, else the per-user
// configuration directory.
std::string SettingsFilePath();

void LoadSettings(WindowPort& window, const std::string& path);
void SaveSettings(WindowPort& window, const std::string& path);

}  // namespace tarvelin
