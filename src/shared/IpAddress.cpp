// IpAddress: construction, parsing and text through inet_pton / inet_ntop.
#include "shared/IpAddress.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace tarvelin {

// Stores both families in one 16-byte array beside a family mark, with IPv4 in the first four
// bytes. The factories start from a zeroed object, parse tries IPv4 before IPv6 and hands the
// bytes to them, and the text is made from the stored bytes on request.
IpAddress IpAddress::fromV4(uint32_t networkOrder)
{
    IpAddress a;
    a.m_family = Family::V4;
    std::memcpy(a.m_bytes.data(), &networkOrder, sizeof networkOrder);
    return a;
}

IpAddress IpAddress::fromV6(const std::array<uint8_t, 16>& bytes)
{
    IpAddress a;
    a.m_family = Family::V6;
    a.m_bytes = bytes;
    return a;
}

std::optional<IpAddress> IpAddress::parse(std::string_view text)
{
    // inet_pton wants a terminated string; anything longer than the longest literal is no address.
    char buffer[INET6_ADDRSTRLEN] = {};
    // The strict limit leaves at least one zero byte of the buffer as the terminator.
    if (text.empty() || text.size() >= sizeof buffer)
        return std::nullopt;
    std::memcpy(buffer, text.data(), text.size());
    in_addr v4{};
    if (inet_pton(AF_INET, buffer, &v4) == 1)
        return fromV4(v4.s_addr);
    std::array<uint8_t, 16> v6{};
    if (inet_pton(AF_INET6, buffer, v6.data()) == 1)
        return fromV6(v6);
    return std::nullopt;
}

bool IpAddress::isUnspecified() const
{
    // Testing all 16 bytes suits IPv4 too, since fromV4 leaves the last twelve zero.
    return std::all_of(m_bytes.begin(), m_bytes.end(), [](uint8_t b) { return b == 0; });
}

uint32_t IpAddress::v4() const
{
    uint32_t value = 0;
    if (m_family == Family::V4)
        std::memcpy(&value, m_bytes.data(), sizeof value);
    return value;
}

std::string IpAddress::text() const
{
    char buffer[INET6_ADDRSTRLEN] = {};
    if (m_family == Family::V6) {
        inet_ntop(AF_INET6, m_bytes.data(), buffer, sizeof buffer);
    } else {
        in_addr v4{};
        v4.s_addr = this->v4();
        inet_ntop(AF_INET, &v4, buffer, sizeof buffer);
    }
    return buffer;
}

}  // namespace tarvelin
