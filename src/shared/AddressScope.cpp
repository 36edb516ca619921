// AddressScope: the address ranges of RFC 1918, 6598, 3927, 4193, 4291 and 5735 by prefix.
#include "shared/AddressScope.h"

#include <array>

namespace tarvelin {

namespace {

// Tests for ten zero bytes followed by two of 0xff; the last four bytes then hold the IPv4
// address.
bool isV4Mapped(const std::array<uint8_t, 16>& b)
{
    for (size_t i = 0; i < 10; ++i)
        if (b[i] != 0)
            return false;
    return b[10] == 0xff && b[11] == 0xff;
}

// Takes four bytes in network order, from a plain IPv4 address or from the tail of a mapped one.
AddressScope v4Scope(const uint8_t* b)
{
    const uint32_t a = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    auto in = [a](uint32_t prefix, int length) {
        const uint32_t mask = length == 0 ? 0 : ~uint32_t(0) << (32 - length);
        return (a & mask) == prefix;
    };
    // Must precede the 0/8 test, which would also take 0.0.0.0.
    if (a == 0)
        return AddressScope::Unspecified;
    if (in(0x00000000, 8) || in(0xf0000000, 4))  // "this network", the old class E, broadcast
        return AddressScope::Reserved;
    if (in(0x0a000000, 8) || in(0xac100000, 12) || in(0xc0a80000, 16))
        return AddressScope::Private;
    if (in(0x64400000, 10))
        return AddressScope::SharedCgnat;
    if (in(0x7f000000, 8))
        return AddressScope::Loopback;
    if (in(0xa9fe0000, 16))
        return AddressScope::LinkLocal;
    if (in(0xe0000000, 4))
        return AddressScope::Multicast;
    return AddressScope::Public;
}

}  // namespace

AddressScope addressScope(const IpAddress& address)
{
    const auto& b = address.bytes();
    if (address.isV4())
        return v4Scope(b.data());
    if (!address.isV6() || address.isUnspecified())
        return AddressScope::Unspecified;
    // Has to come before the 2000::/3 test, which would call every mapped address reserved.
    if (isV4Mapped(b))
        return v4Scope(b.data() + 12);
    bool loopback = b[15] == 1;
    for (size_t i = 0; i < 15 && loopback; ++i)
        loopback = b[i] == 0;
    if (loopback)
        return AddressScope::Loopback;
    if (b[0] == 0xff)
        return AddressScope::Multicast;
    // The mask keeps the top two bits of the second byte, so fe80 to febf match.
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80)
        return AddressScope::LinkLocal;
    if ((b[0] & 0xfe) == 0xfc || (b[0] == 0xfe && (b[1] & 0xc0) == 0xc0))
        return AddressScope::UniqueLocal;
    // The top three bits must be 001, a first byte of 0x20 to 0x3f. The special ranges above lie
    // outside that and so must be tested first.
    if ((b[0] & 0xe0) != 0x20)  // only 2000::/3 is handed out as global unicast
        return AddressScope::Reserved;
    return AddressScope::Public;
}

IpAddress unmappedAddress(const IpAddress& address)
{
    const auto& b = address.bytes();
    if (!address.isV6() || !isV4Mapped(b))
        return address;
    uint32_t networkOrder = 0;
    // Copying byte by byte keeps network order whatever the host's own byte order is.
    auto* out = reinterpret_cast<uint8_t*>(&networkOrder);
    for (size_t i = 0; i < 4; ++i)
        out[i] = b[12 + i];
    return IpAddress::fromV4(networkOrder);
}

std::string_view addressScopeName(AddressScope scope)
{
    switch (scope) {
    case AddressScope::Public: return "public";
    case AddressScope::Private: return "private";
    case AddressScope::SharedCgnat: return "carrier-grade NAT";
    case AddressScope::LinkLocal: return "link-local";
    case AddressScope::UniqueLocal: return "unique-local";
    case AddressScope::Loopback: return "loopback";
    case AddressScope::Unspecified: return "unspecified";
    case AddressScope::Multicast: return "multicast";
    case AddressScope::Reserved: return "reserved";
    }
    // Reached only by a value that is none of the enumerators.
    return "unknown";
}

}  // namespace tarvelin
