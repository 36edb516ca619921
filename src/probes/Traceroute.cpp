// Placeholder until the traceroute worker lands.
#include "probes/Traceroute.h"

namespace tarvelin {
struct TraceRequest::State {};
TraceRequest::TraceRequest(std::shared_ptr<State> state, std::thread worker)
    : m_state(std::move(state)), m_worker(std::move(worker)) {}
TraceRequest::~TraceRequest()
{
    if (m_worker.joinable())
        m_worker.join();
}
std::unique_ptr<TraceRequest> StartTrace(TraceSink&, const std::string&, uint32_t, uint32_t, uint8_t,
                                         uint32_t, uint16_t, uint16_t)
{
    return nullptr;
}
void AbortTrace(TraceRequest&) {}
}  // namespace tarvelin
