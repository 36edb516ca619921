// Placeholder until the name service lands.
#include "probes/NameService.h"

namespace tarvelin {
std::optional<uint32_t> parseDottedAddress(std::string_view) { return std::nullopt; }
std::optional<HostLookup> lookupName(std::string_view) { return std::nullopt; }
std::optional<std::string> lookupAddress(uint32_t) { return std::nullopt; }
std::string dottedText(uint32_t) { return "0.0.0.0"; }
std::string localHostName() { return {}; }
namespace {
thread_local int t_lastError = 0;
}
int lastError() { return t_lastError; }
void setLastError(int code) { t_lastError = code; }
}  // namespace tarvelin
