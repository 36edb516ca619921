// The poll engine: one thread that pings the listed hosts over and over and keeps each row's
// statistics in the row itself; steered by PollState and TogglePolling.
#pragma once

#include "poll/PollState.h"

namespace tarvelin {

class WindowPort;

// Starts the poll thread once, at the lowest priority, over the given window. It lives until
// StopPollThread (called when the program ends) or the end of the process.
void StartPollThread(WindowPort& window);
void StopPollThread();

// Stops polling when it runs (returns once the poll thread has let go of the list), else starts
// it over FirstRow..LastRow when the list has rows.
void TogglePolling(WindowPort& window);

}  // namespace tarvelin
