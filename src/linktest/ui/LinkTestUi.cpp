// Placeholder until the Link Test's dialogs land.
#include "linktest/ui/LinkTestUi.h"

namespace tarvelin {
bool LinkTestUi::messageBox(const std::string&, const std::string&, Box) { return false; }
void LinkTestUi::showResults(const std::string&) {}
}  // namespace tarvelin
