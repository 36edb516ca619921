// Placeholder until the poll engine lands.
#include "poll/PollEngine.h"

namespace tarvelin {
PollState& pollState()
{
    static PollState state;
    return state;
}
void StartPollThread(WindowPort&) {}
void StopPollThread() {}
void TogglePolling(WindowPort&) {}
}  // namespace tarvelin
