// The name service the probes rely on (thread-safe getaddrinfo / getnameinfo underneath) and the
// per-thread last-error slot that carries a StatusCode or socket error alongside a result.
#pragma once

#include "shared/IpAddress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

class CancelSignal;

// The IPv4 address (network byte order) when text is a dotted address, also when white space
// follows it; none otherwise.
std::optional<uint32_t> parseDottedAddress(std::string_view text);
// An address literal of either family, also when white space follows it: a dotted IPv4 address
// by the same rules, or an IPv6 literal. A literal is taken as typed, whatever the family setting.
std::optional<IpAddress> parseAddress(std::string_view text);

// Which family names resolve to (the Options section's AddressFamily key).
enum class AddressFamily : uint16_t {
    Automatic = 0,  // the system's choice and order (getaddrinfo, AI_ADDRCONFIG)
    V4Only = 4,
    V6Only = 6,
};

struct HostLookup {
    std::string officialName;          // canonical name
    std::vector<IpAddress> addresses;  // in the resolver's order (RFC 6724 address selection)
};
// Forward lookup in the family the Options record names; none when the name does not resolve
// (the error slot then holds the reason).
std::optional<HostLookup> lookupName(std::string_view name);
// The same in a given family.
std::optional<HostLookup> lookupName(std::string_view name, AddressFamily family);
// Reverse lookup of one address; none when it has no name.
std::optional<std::string> lookupAddress(const IpAddress& address);
std::optional<std::string> lookupAddress(uint32_t address);
// The same lookups for a caller that may have to walk away (Stop Poll, Abort Trace, closing the
// window): the resolver cannot be interrupted, so with a signal the lookup runs on a worker of its
// own and a fired signal ends the wait at once with `abandoned` set (no answer; the error slot
// then holds 11021). The abandoned lookup runs on to its end and its answer is dropped. Without a
// signal these are the lookups above, on the calling thread.
struct NameLookupAnswer {
    std::optional<HostLookup> found;
    bool abandoned = false;
};
NameLookupAnswer lookupName(std::string_view name, const CancelSignal* cancel);
struct AddressLookupAnswer {
    std::optional<std::string> name;
    bool abandoned = false;
};
AddressLookupAnswer lookupAddress(const IpAddress& address, const CancelSignal* cancel);
AddressLookupAnswer lookupAddress(uint32_t address, const CancelSignal* cancel);

// Dotted decimal text; "0.0.0.0" for 0.
std::string dottedText(uint32_t address);
// This machine's host name.
std::string localHostName();

// The calling thread's last error.
int lastError();
void setLastError(int code);

}  // namespace tarvelin
