// IpAddress: an address of either family as the results and the probes keep it, with its text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

class IpAddress final {
public:
    enum class Family : uint8_t { None, V4, V6 };

    IpAddress() = default;
    // An IPv4 address in network byte order; 0 is the unspecified address 0.0.0.0.
    static IpAddress fromV4(uint32_t networkOrder);
    static IpAddress fromV6(const std::array<uint8_t, 16>& bytes);
    // A literal of either family ("192.0.2.1", "2001:db8::1"); none for anything else.
    static std::optional<IpAddress> parse(std::string_view text);

    Family family() const { return m_family; }
    bool isV4() const { return m_family == Family::V4; }
    bool isV6() const { return m_family == Family::V6; }
    // No address at all, or the unspecified one of its family (0.0.0.0, ::).
    bool isUnspecified() const;
    // The IPv4 address in network byte order (0 for any other family).
    uint32_t v4() const;
    const std::array<uint8_t, 16>& bytes() const { return m_bytes; }

    // Dotted decimal for IPv4, RFC 5952 text for IPv6, "0.0.0.0" when there is no address.
    std::string text() const;

    friend bool operator==(const IpAddress&, const IpAddress&) = default;

private:
    Family m_family = Family::None;
    std::array<uint8_t, 16> m_bytes{};  // IPv4 in the first four, network byte order
};

}  // namespace tarvelin
