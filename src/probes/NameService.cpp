// The name service over the thread-safe resolver calls (getaddrinfo, getnameinfo, inet_aton,
// inet_ntop).
#include "probes/NameService.h"

#include "shared/StatusCodes.h"

#include "shared/AbandonableCall.h"

#include <algorithm>
#include <array>
#include <arpa/inet.h>
#include <cstring>
#include <cctype>
#include <climits>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvelin {

namespace {

bool hasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

std::optional<uint32_t> parseDottedAddress(std::string_view text)
{
    // List cells carry a trailing blank; anything after the address other than white space
    // makes the text a name, not an address.
    size_t end = text.size();
    // The cast matters because isspace is undefined for negative char values. Text of nothing but
    // blanks shrinks to empty and is refused below; leading white space stays and is refused by
    // the loop after that.
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    const std::string address(text.substr(0, end));
    if (address.empty() || hasNul(address))
        return std::nullopt;
    // inet_aton itself stops at the first blank and would take "1.2.3.4 x" for an address.
    for (char c : address)
        if (std::isspace(static_cast<unsigned char>(c)))
            return std::nullopt;
    in_addr parsed{};
    if (inet_aton(address.c_str(), &parsed) == 0)
        return std::nullopt;
    return parsed.s_addr;
}

std::optional<IpAddress> parseAddress(std::string_view text)
{
    if (const auto dotted = parseDottedAddress(text))
        return IpAddress::fromV4(*dotted);
    size_t end = text.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    const auto parsed = IpAddress::parse(text.substr(0, end));
    // An IPv4 result is dropped here: parseDottedAddress has already turned this text down, and a
    // second parser must not let it in under other rules.
    if (!parsed || !parsed->isV6())
        return std::nullopt;
    return parsed;
}

std::optional<HostLookup> lookupName(std::string_view name, AddressFamily family)
{
    if (name.empty() || hasNul(name))
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = family == AddressFamily::V4Only   ? AF_INET
                      : family == AddressFamily::V6Only ? AF_INET6
                                                        : AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;  // one entry per address, not one per socket type
    // Only families this machine has an address of (besides loopback): an IPv6 address first
    // on a host without IPv6 would time out every echo. The order is the system's address
    // selection (RFC 6724, /etc/gai.conf).
    hints.ai_flags = AI_CANONNAME | AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const std::string text(name);
    // Every failure, from an unknown name to an unreachable server, ends as the same empty answer;
    // the caller cannot tell them apart.
    if (getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(found, &freeaddrinfo);

    HostLookup result;
    // getaddrinfo sets the canonical name on the first entry only. It lives in the list that guard
    // frees, so it is copied.
    if (found->ai_canonname != nullptr)
        result.officialName = found->ai_canonname;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        IpAddress address;
        // The length is checked before the cast so that the read stays inside the entry's address.
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            address = IpAddress::fromV4(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
        } else if (entry->ai_family == AF_INET6 && entry->ai_addrlen >= sizeof(sockaddr_in6)) {
            std::array<uint8_t, 16> bytes{};
            std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr, 16);
            address = IpAddress::fromV6(bytes);
        } else {
            continue;
        }
        // Repeats are dropped by a search rather than by sorting, because the order of the
        // addresses is the resolver's preference.
        if (std::find(result.addresses.begin(), result.addresses.end(), address) == result.addresses.end())
            result.addresses.push_back(address);
    }
    // A returned HostLookup thus holds at least one address.
    if (result.addresses.empty())
        return std::nullopt;
    if (result.officialName.empty())
        result.officialName = text;
    return result;
}

std::optional<std::string> lookupAddress(const IpAddress& address)
{
    // sockaddr_storage is large and aligned enough for either family; size tells getnameinfo which
    // part is in use.
    sockaddr_storage storage{};
    socklen_t size = 0;
    if (address.isV6()) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        std::memcpy(&in6->sin6_addr, address.bytes().data(), 16);
        size = sizeof(sockaddr_in6);
    } else if (address.isV4()) {
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        in->sin_family = AF_INET;
        in->sin_addr.s_addr = address.v4();
        size = sizeof(sockaddr_in);
    } else {
        return std::nullopt;
    }
    char name[NI_MAXHOST] = {};
    // NI_NAMEREQD makes a missing name a failure. Without it getnameinfo would hand back the
    // numeric address as if it were a name.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&storage), size, name, sizeof name, nullptr, 0,
                    NI_NAMEREQD) != 0 ||
        name[0] == '\0')
        return std::nullopt;
    return std::string(name);
}

std::optional<std::string> lookupAddress(uint32_t address)
{
    return lookupAddress(IpAddress::fromV4(address));
}

NameLookupAnswer lookupName(std::string_view name, AddressFamily family, const CancelSignal* cancel)
{
    // The lambda owns a copy of the name because an abandoned lookup can outlive the caller's
    // string. Its two-argument call picks the plain lookup, not this overload. The outer optional
    // is empty when the wait was abandoned, the inner one when the name did not resolve.
    auto answer = runAbandonable([text = std::string(name), family] { return lookupName(text, family); }, cancel);
    if (!answer)
        return {std::nullopt, true};
    return {std::move(*answer), false};
}

AddressLookupAnswer lookupAddress(uint32_t address, const CancelSignal* cancel)
{
    return lookupAddress(IpAddress::fromV4(address), cancel);
}

AddressLookupAnswer lookupAddress(const IpAddress& address, const CancelSignal* cancel)
{
    // The address is captured by value for the same reason: the worker may still run after the
    // caller has gone.
    auto answer = runAbandonable([address] { return lookupAddress(address); }, cancel);
    if (!answer)
        return {std::nullopt, true};
    return {std::move(*answer), false};
}

std::string dottedText(uint32_t address)
{
    in_addr in{};
    in.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &in, text, sizeof text) == nullptr)
        return "0.0.0.0";
    return text;
}

std::string localHostName()
{
    // The buffer is zeroed and gethostname is told of one byte less, so the last byte stays NUL
    // and the text is terminated whatever the call writes.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

namespace {

class SystemNameService final : public NameService {
public:
    NameLookupAnswer lookupName(std::string_view name, AddressFamily family, const CancelSignal* cancel) override
    {
        // The namespace must be spelled out: the bare name would find this member and recurse
        // without end.
        return tarvelin::lookupName(name, family, cancel);
    }
    AddressLookupAnswer lookupAddress(const IpAddress& address, const CancelSignal* cancel) override
    {
        return tarvelin::lookupAddress(address, cancel);
    }
};

}  // namespace

NameService& systemNameService()
{
    // A local static is built once, on first use, even when several threads arrive together.
    static SystemNameService service;
    return service;
}

}  // namespace tarvelin
