// Placeholder until Ping and Traceroute land.
#include "probes/HostCommand.h"

namespace tarvelin {
void RunHostCommand(WindowPort&, int) {}
void OnTraceHop(WindowPort&, const HopReport&) {}
void OnTraceCompletion(WindowPort&, uint16_t) {}
}  // namespace tarvelin
