// The name service over the thread-safe resolver calls (getaddrinfo, getnameinfo, inet_aton,
// inet_ntop), and the per-thread last-error slot.
#include "probes/NameService.h"

#include "shared/StatusCodes.h"

#include "shared/AbandonableCall.h"

#include <arpa/inet.h>
#include <cctype>
#include <climits>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvelin {

namespace {

thread_local int t_lastError = 0;

constexpr int kDnsLookupFailed = kStatusDnsLookupFailed;

bool hasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

std::optional<uint32_t> parseDottedAddress(std::string_view text)
{
    // List cells carry a trailing blank; anything after the address other than white space
    // makes the text a name, not an address.
    size_t end = text.size();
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

std::optional<HostLookup> lookupName(std::string_view name)
{
    if (name.empty() || hasNul(name)) {
        setLastError(kDnsLookupFailed);
        return std::nullopt;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;  // one entry per address, not one per socket type
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    const std::string text(name);
    if (getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        setLastError(kDnsLookupFailed);
        return std::nullopt;
    }
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(found, &freeaddrinfo);

    HostLookup result;
    if (found->ai_canonname != nullptr)
        result.officialName = found->ai_canonname;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in))
            continue;
        const uint32_t address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
        bool seen = false;
        for (uint32_t a : result.addresses)
            seen = seen || a == address;
        if (!seen)
            result.addresses.push_back(address);
    }
    if (result.addresses.empty()) {
        setLastError(kDnsLookupFailed);
        return std::nullopt;
    }
    if (result.officialName.empty())
        result.officialName = text;
    return result;
}

std::optional<std::string> lookupAddress(uint32_t address)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = address;
    char name[NI_MAXHOST] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&in), sizeof in, name, sizeof name, nullptr, 0,
                    NI_NAMEREQD) != 0 ||
        name[0] == '\0')
        return std::nullopt;
    return std::string(name);
}

NameLookupAnswer lookupName(std::string_view name, const CancelSignal* cancel)
{
    // The worker's error slot is its own: the reason travels back with the answer.
    auto answer = runAbandonable(
        [text = std::string(name)] {
            auto found = lookupName(text);
            return std::pair(std::move(found), lastError());
        },
        cancel);
    if (!answer) {
        setLastError(kDnsLookupFailed);
        return {std::nullopt, true};
    }
    if (!answer->first)
        setLastError(answer->second);
    return {std::move(answer->first), false};
}

AddressLookupAnswer lookupAddress(uint32_t address, const CancelSignal* cancel)
{
    auto answer = runAbandonable([address] { return lookupAddress(address); }, cancel);
    if (!answer) {
        setLastError(kDnsLookupFailed);
        return {std::nullopt, true};
    }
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
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

int lastError() { return t_lastError; }
void setLastError(int code) { t_lastError = code; }

}  // namespace tarvelin
