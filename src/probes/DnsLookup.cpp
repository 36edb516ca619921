// Placeholder until DNS lookup lands.
#include "probes/DnsLookup.h"

namespace tarvelin {
unsigned LookupHost(WindowPort&, const std::string&) { return 11021; }
}  // namespace tarvelin
