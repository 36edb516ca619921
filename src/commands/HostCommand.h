// The body that Ping and Traceroute share, and the window's handling of trace events.
#pragma once

#include <cstdint>

namespace tarvelin {

class CancelSignal;
class WindowPort;
struct HopReport;

// Stops polling, empties the ResultList, moves the typed host to the top of the HostBox, then
// pings it (cmd::kPing) or starts a trace (cmd::kTraceroute), which registers itself as the
// window's current trace. Callable on the UI thread and on the Link Test thread. A trace needs a
// window that is also the TraceSink of its hops and completion (the main window is); with any
// other window the start fails with "Traceroute failed...".
// cancel ends the Ping's waits at once (the window is closing, a Link Test was stopped); nothing
// is shown then.
// Returns the Ping's outcome: 0 for a reply, else the StatusCode whose message the StatusLine
// shows (kStatusCancelled when called off). A trace's start and an empty HostBox return 0.
uint32_t RunHostCommand(WindowPort& window, int command, const CancelSignal* cancel = nullptr);

// The window's handling of a hop report and of a completion (on the UI thread).
void onTraceHop(WindowPort& window, const HopReport& hop);
void onTraceCompletion(WindowPort& window, uint16_t code);

}  // namespace tarvelin
