// Reading --listen's value: the forms a user types, and what is wrong with the others.
#include "monitor/ListenAddress.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace tarvelin {

namespace {

// Shared by the two messages for input that fits no form at all; the narrower errors below carry
// their own example.
constexpr std::string_view kForms = "ADDRESS:PORT, such as 127.0.0.1:9100 or [::1]:9100";

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// A port of decimal digits alone, 0 to 65535; none for anything else.
std::optional<uint16_t> portNumber(std::string_view text)
{
    // Five digits keep v at 99999 or less, so the sum cannot overflow before the range check.
    // Leading zeros count toward the length: "00080" reads as 80, "000080" is refused.
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    uint32_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    if (v > UINT16_MAX)
        return std::nullopt;
    return static_cast<uint16_t>(v);
}

// Tells a bare port from other text without a colon. It checks no range, so "70000" still counts
// as a port and gets portNumber's refusal instead of the general message.
bool allDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

}  // namespace

// The brackets keep an IPv6 address's own colons apart from the one before the port;
// parseListenAddress refuses such an address without them.
std::string ListenAddress::text() const
{
    const std::string host = address.isV6() ? "[" + address.text() + "]" : address.text();
    return host + ":" + std::to_string(port);
}

std::optional<ListenAddress> parseListenAddress(std::string_view text, std::string& error)
{
    const std::string given = quoted(text);
    ListenAddress listen;
    std::string_view host;
    std::string_view port;
    // Blanks, commas and the like belong to no address or port (and a comma would give civetweb a
    // second port to listen on).
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        // The cast matters because isalnum is undefined for negative char values. Letters, '-' and
        // '_' pass so that "my-host:9100" reaches the message about names further down.
        return std::isalnum(static_cast<unsigned char>(c)) || std::string_view(".:[]%-_").find(c) != std::string_view::npos;
    });
    if (text.empty() || !plain) {
        error = "--listen wants " + std::string(kForms) + ", not " + given;
        return std::nullopt;
    }
    if (text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) {
            error = "--listen: the IPv6 address in " + given + " has no closing ']'";
            return std::nullopt;
        }
        // For "[::1]:9100" close is 4: host becomes "::1", rest ":9100" and port "9100".
        host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (rest.empty() || rest.front() != ':') {
            error = "--listen wants a port after the address, as in [" + std::string(host) + "]:9100, not " + given;
            return std::nullopt;
        }
        port = rest.substr(1);
        const auto address = IpAddress::parse(host);
        if (!address || !address->isV6()) {
            error = "--listen wants an IPv6 address in the brackets, not " + quoted(host);
            return std::nullopt;
        }
        listen.address = *address;
    } else {
        // Splitting at the last colon leaves any earlier one in host, which marks an IPv6 address
        // without brackets: "::1:9100" gives host "::1" and is refused, since it could also be
        // read as an address alone.
        const size_t colon = text.rfind(':');
        if (colon == std::string_view::npos) {
            if (!allDigits(text)) {
                const bool address = text == "localhost" || IpAddress::parse(text).has_value();
                error = address ? "--listen wants a port after the address, as in " + std::string(text) + ":9100"
                                : "--listen wants " + std::string(kForms) + ", not " + given;
                return std::nullopt;
            }
            port = text;
        } else {
            host = text.substr(0, colon);
            port = text.substr(colon + 1);
            if (host.find(':') != std::string_view::npos) {
                error = "--listen: an IPv6 address goes in brackets, as in [::1]:9100, not " + given;
                return std::nullopt;
            }
        }
        if (host == "localhost" || host.empty()) {
            // The loopback default stands.
        } else if (const auto address = IpAddress::parse(host)) {
            listen.address = *address;
        } else {
            error = "--listen wants an IP address or localhost, not the name " + quoted(host);
            return std::nullopt;
        }
        if (colon != std::string_view::npos && port.empty()) {
            error = "--listen wants a port after the address, as in " + std::string(host) + ":9100, not " + given;
            return std::nullopt;
        }
    }
    // "[::1]:" also ends here, with an empty port, because the check for a missing one covers only
    // the form without brackets.
    const auto number = portNumber(port);
    if (!number) {
        error = "--listen wants a port from 0 to 65535, not " + quoted(port);
        return std::nullopt;
    }
    listen.port = *number;
    error.clear();
    return listen;
}

}  // namespace tarvelin
