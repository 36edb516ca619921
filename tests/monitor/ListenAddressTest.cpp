// --listen's values: the forms taken, with the address and port they give, and the one-line error
// for each kind of bad value.
#include "monitor/ListenAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvelin {
namespace {

// Feeds one row at a time to parseListenAddress() and checks either the address and port it gives
// or the exact error it writes. A row's address field decides which: text there means the value
// must be accepted, nullptr that it must be refused. Accepted values are also written out with
// text() and parsed once more. The rows share no state, so a new form or error needs only a new
// row.
struct ListenCase {
    const char* name;
    const char* text;
    const char* address;  // as IpAddress::text() writes it; nullptr: refused
    // Compared for accepted rows only. The 0 in refused rows is a filler, unlike the 0 in
    // PortZeroIsAnyFreePort, which is the port expected.
    int port;             // or the start of the error when refused
    // Left out in accepted rows, where the test wants an empty error whatever stands here.
    const char* error = "";
};

class ListenTable : public ::testing::TestWithParam<ListenCase> {};

// Runs once per row. The ASSERT checks guard the lines after them: they leave the test at once, so
// an empty result is never dereferenced.
TEST_P(ListenTable, ReadsTheValueOrSaysWhatIsWrong)
{
    const ListenCase& c = GetParam();
    // Starts non-empty so that the check for "" further down proves a successful parse clears the
    // string, and does not merely leave it alone.
    std::string error = "left over";
    const auto listen = parseListenAddress(c.text, error);
    if (c.address == nullptr) {
        // The streamed text() is evaluated only when the assertion fails, which is just when
        // listen holds a value.
        ASSERT_FALSE(listen) << listen->text();
        EXPECT_EQ(error, c.error);
        // Holds the expected texts to one line as well: a row whose error had a line break would
        // fail here even if the parser matched it.
        EXPECT_EQ(error.find('\n'), std::string::npos);
        return;
    }
    ASSERT_TRUE(listen) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(listen->address.text(), c.address);
    EXPECT_EQ(listen->port, c.port);
    // What text() writes is read back the same.
    std::string again;
    EXPECT_EQ(parseListenAddress(listen->text(), again), listen) << listen->text();
}

// The lambda at the end makes each row's name part of the test's name, so names must be unique and
// hold only letters and digits. Neighbouring rows pin down limits: port 65535 is taken and 65536
// refused, while 99999999999 does not even fit 32 bits. They also fix which error wins: 80a and
// 9100s start with a digit and get the port range message, but +80, a leading blank or a second
// address after a comma get the general ADDRESS:PORT one. Changing a message in the parser means
// changing its rows here, as the texts are compared in full.
INSTANTIATE_TEST_SUITE_P(
    Values, ListenTable,
    ::testing::Values(
        ListenCase{"Ipv4AndPort", "127.0.0.1:9100", "127.0.0.1", 9100},
        ListenCase{"EveryIpv4Interface", "0.0.0.0:9100", "0.0.0.0", 9100},
        ListenCase{"OtherLoopback", "127.0.0.2:1", "127.0.0.2", 1},
        ListenCase{"Ipv6InBrackets", "[::1]:9100", "::1", 9100},
        ListenCase{"EveryIpv6Interface", "[::]:65535", "::", 65535},
        ListenCase{"Localhost", "localhost:9100", "127.0.0.1", 9100},
        // The address left out is loopback, not every interface.
        ListenCase{"PortAloneIsLoopback", "9100", "127.0.0.1", 9100},
        ListenCase{"ColonPortIsLoopback", ":9100", "127.0.0.1", 9100},
        ListenCase{"PortZeroIsAnyFreePort", "127.0.0.1:0", "127.0.0.1", 0},
        ListenCase{"LeadingZerosInThePort", "127.0.0.1:09100", "127.0.0.1", 9100},

        ListenCase{"Empty", "", nullptr, 0, "--listen wants ADDRESS:PORT, such as 127.0.0.1:9100 or [::1]:9100, not ''"},
        ListenCase{"Word", "metrics", nullptr, 0,
                   "--listen wants ADDRESS:PORT, such as 127.0.0.1:9100 or [::1]:9100, not 'metrics'"},
        ListenCase{"AddressWithoutPort", "127.0.0.1", nullptr, 0,
                   "--listen wants a port after the address, as in 127.0.0.1:9100"},
        ListenCase{"LocalhostWithoutPort", "localhost", nullptr, 0,
                   "--listen wants a port after the address, as in localhost:9100"},
        ListenCase{"EmptyPort", "127.0.0.1:", nullptr, 0,
                   "--listen wants a port after the address, as in 127.0.0.1:9100, not '127.0.0.1:'"},
        ListenCase{"Ipv6WithoutPort", "[::1]", nullptr, 0,
                   "--listen wants a port after the address, as in [::1]:9100, not '[::1]'"},
        ListenCase{"PortTooLarge", "127.0.0.1:65536", nullptr, 0, "--listen wants a port from 0 to 65535, not '65536'"},
        ListenCase{"PortFarTooLong", "127.0.0.1:99999999999", nullptr, 0,
                   "--listen wants a port from 0 to 65535, not '99999999999'"},
        ListenCase{"SignedPort", "127.0.0.1:+80", nullptr, 0,
                   "--listen wants ADDRESS:PORT, such as 127.0.0.1:9100 or [::1]:9100, not '127.0.0.1:+80'"},
        ListenCase{"LetterInPort", "127.0.0.1:80a", nullptr, 0, "--listen wants a port from 0 to 65535, not '80a'"},
        ListenCase{"BlankInPort", "127.0.0.1: 80", nullptr, 0,
                   "--listen wants ADDRESS:PORT, such as 127.0.0.1:9100 or [::1]:9100, not '127.0.0.1: 80'"},
        ListenCase{"HostName", "metrics.example:9100", nullptr, 0,
                   "--listen wants an IP address or localhost, not the name 'metrics.example'"},
        ListenCase{"BadIpv4", "127.0.0.256:9100", nullptr, 0,
                   "--listen wants an IP address or localhost, not the name '127.0.0.256'"},
        ListenCase{"Ipv6WithoutBrackets", "::1:9100", nullptr, 0,
                   "--listen: an IPv6 address goes in brackets, as in [::1]:9100, not '::1:9100'"},
        ListenCase{"UnclosedBracket", "[::1:9100", nullptr, 0,
                   "--listen: the IPv6 address in '[::1:9100' has no closing ']'"},
        ListenCase{"Ipv4InBrackets", "[127.0.0.1]:9100", nullptr, 0,
                   "--listen wants an IPv6 address in the brackets, not '127.0.0.1'"},
        ListenCase{"ZoneInBrackets", "[fe80::1%eth0]:9100", nullptr, 0,
                   "--listen wants an IPv6 address in the brackets, not 'fe80::1%eth0'"},
        // A second listening port or one of civetweb's suffixes never reaches the server.
        ListenCase{"TwoPorts", "127.0.0.1:9100,0.0.0.0:80", nullptr, 0,
                   "--listen wants ADDRESS:PORT, such as 127.0.0.1:9100 or [::1]:9100, not '127.0.0.1:9100,0.0.0.0:80'"},
        ListenCase{"SslSuffix", "127.0.0.1:9100s", nullptr, 0, "--listen wants a port from 0 to 65535, not '9100s'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvelin
