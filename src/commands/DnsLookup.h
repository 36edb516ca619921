// DNS lookup of the host typed in the HostBox, in either direction.
#pragma once

#include <string>

namespace tarvelin {

class CancelSignal;
class WindowPort;

// 0 on success (the list then holds the one DNS row), 11021 when the host does not resolve or
// the lookup was abandoned at cancel (the list keeps its rows). Stops polling first.
unsigned lookupHost(WindowPort& window, const std::string& host, const CancelSignal* cancel = nullptr);

}  // namespace tarvelin
