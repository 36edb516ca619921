// Placeholder until the echo facility lands.
#include "probes/EchoProbe.h"

namespace tarvelin {
bool EchoProbe(std::string_view, uint16_t, uint16_t, uint8_t, uint32_t, uint32_t, EchoResult& result)
{
    result = EchoResult{};
    result.Status = 11023;
    return false;
}
}  // namespace tarvelin
