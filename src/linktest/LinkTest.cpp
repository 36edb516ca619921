// Placeholder until the Link Test lands.
#include "linktest/LinkTest.h"

namespace tarvelin {
bool StartLinkTest(WindowPort&, LinkTestDialogs&) { return false; }
bool LinkTestRunning() { return false; }
void EndLinkTest() {}
}  // namespace tarvelin
