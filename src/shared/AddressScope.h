// AddressScope: where an address belongs (the player's own network, the provider's shared NAT
// range, the public Internet, ...), for the network owner lookup's skip rule and for masking a
// route before it is shared.
#pragma once

#include "shared/IpAddress.h"

#include <cstdint>
#include <string_view>

namespace tarvelin {

enum class AddressScope : uint8_t {
    Public,       // routed on the Internet; the documentation ranges count as public
    Private,      // 10/8, 172.16/12, 192.168/16
    SharedCgnat,  // 100.64/10: the provider's carrier-grade NAT
    LinkLocal,    // 169.254/16, fe80::/10
    UniqueLocal,  // fc00::/7 (and the old site-local fec0::/10)
    Loopback,     // 127/8, ::1
    Unspecified,  // no address, 0.0.0.0, ::
    Multicast,    // 224/4, ff00::/8
    Reserved,     // 0/8, 240/4 with the broadcast address, IPv6 outside 2000::/3
};

// The scope of an address. An IPv4-mapped IPv6 address (::ffff:a.b.c.d) has its IPv4 address's.
AddressScope addressScope(const IpAddress& address);

// An IPv4-mapped IPv6 address as the IPv4 address it stands for; any other address as it is.
// Both spellings of one host then compare equal.
IpAddress unmappedAddress(const IpAddress& address);

// Whether a network owner (an AS) can be asked about the scope: only public addresses have one.
inline bool hasNetworkOwner(AddressScope scope) { return scope == AddressScope::Public; }

// A short English name of the scope ("private", "carrier-grade NAT", ...), for logs and tests.
std::string_view addressScopeName(AddressScope scope);

}  // namespace tarvelin
