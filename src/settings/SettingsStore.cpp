// Placeholder until the settings file lands.
#include "settings/SettingsStore.h"

namespace tarvelin {
std::string SettingsFilePath() { return {}; }
void LoadSettings(WindowPort&, const std::string&) {}
void SaveSettings(WindowPort&, const std::string&) {}
}  // namespace tarvelin
