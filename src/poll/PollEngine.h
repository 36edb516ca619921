// The poll engine: one thread that pings the listed hosts over and over and keeps each row's
// figures in the results table; steered by PollState and TogglePolling.
#pragma once

#include "poll/PollState.h"

namespace tarvelin {

class WindowPort;

// Starts the poll thread once, at the lowest priority, over the given window. It lives until
// stopPollThread (called when the program ends) or the end of the process. While polling is
// off it sleeps without waking.
void startPollThread(WindowPort& window);
void stopPollThread();

// Stops polling when it runs, else starts it over FirstRow..LastRow when the list has rows.
// Never waits: an echo in flight is cancelled, and once stopped no figure of it is written.
void togglePolling(WindowPort& window);

// What every command that empties the list does first: stops polling over the whole list.
void stopPolling(WindowPort& window);

}  // namespace tarvelin
