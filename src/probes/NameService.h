// The name service the probes rely on: thread-safe getaddrinfo / getnameinfo underneath, and
// NameService, the seam through which the engine resolves (a test may hand in its own).
#pragma once

#include "shared/IpAddress.h"
#include "shared/ProbeSettings.h"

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

struct HostLookup {
    std::string officialName;          // canonical name
    std::vector<IpAddress> addresses;  // in the resolver's order (RFC 6724 address selection)
};
// Forward lookup in the family; none when the name does not resolve (11021, DNS lookup failed).
std::optional<HostLookup> lookupName(std::string_view name, AddressFamily family = AddressFamily::Automatic);
// Reverse lookup of one address; none when it has no name.
std::optional<std::string> lookupAddress(const IpAddress& address);
std::optional<std::string> lookupAddress(uint32_t address);
// The same lookups for a caller that may have to walk away (Stop Poll, Abort Trace, closing the
// window): the resolver cannot be interrupted, so with a signal the lookup runs on a worker of its
// own and a fired signal ends the wait at once with `abandoned` set (no answer). The abandoned lookup runs on to its end and its answer is dropped. Without a
// signal these are the lookups above, on the calling thread.
struct NameLookupAnswer {
    std::optional<HostLookup> found;
    bool abandoned = false;
};
NameLookupAnswer lookupName(std::string_view name, AddressFamily family, const CancelSignal* cancel);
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

// The resolver as the engine uses it. Every call may come from any thread at once.
class NameService {
public:
    virtual ~NameService() = default;
    virtual NameLookupAnswer lookupName(std::string_view name, AddressFamily family, const CancelSignal* cancel) = 0;
    virtual AddressLookupAnswer lookupAddress(const IpAddress& address, const CancelSignal* cancel) = 0;
};

// The system's resolver (the functions above); it keeps no state of its own.
NameService& systemNameService();

}  // namespace tarvelin
