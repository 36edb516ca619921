// Where the metrics feed listens (--listen ADDR:PORT): the value as typed, checked and read into
// an address and a port, with the one-line error a user sees for anything else.
#pragma once

#include "shared/IpAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

struct ListenAddress {
    IpAddress address = IpAddress::fromV4(htonl(INADDR_LOOPBACK));  // 127.0.0.1 unless told otherwise
    uint16_t port = 0;                                               // 0: any free port, chosen at start

    // "127.0.0.1:9100", "[::1]:9100": as --listen takes it back.
    std::string text() const;

    friend bool operator==(const ListenAddress&, const ListenAddress&) = default;
};

// Reads --listen's value. Taken:
//   ADDRESS:PORT    an IPv4 literal ("127.0.0.1:9100", "0.0.0.0:9100" for every interface)
//   [ADDRESS]:PORT  an IPv6 literal in brackets ("[::1]:9100")
//   localhost:PORT  the same as 127.0.0.1:PORT
//   :PORT, PORT     the address left out: loopback, never every interface (listening on the
//                   network is asked for by naming 0.0.0.0 or [::])
// PORT is 0 to 65535 in decimal digits; 0 takes any free port. Anything else: none, and error
// says what is wrong in one line without "tarvelin: " in front ("--listen wants ...").
std::optional<ListenAddress> parseListenAddress(std::string_view text, std::string& error);

}  // namespace tarvelin
