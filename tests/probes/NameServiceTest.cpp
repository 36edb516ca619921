// The parts of the name service that need no resolver: dotted addresses and dotted text.
// (Lookups run against the test network's hosts file in the echo tests.)
#include "probes/NameService.h"

#include <gtest/gtest.h>

#include <cctype>

#include <arpa/inet.h>

namespace tarvelin {
namespace {

struct DottedCase {
    const char* text;
    const char* address;  // nullptr: not a dotted address
};

class DottedAddress : public ::testing::TestWithParam<DottedCase> {};

TEST_P(DottedAddress, Parses)
{
    const DottedCase& c = GetParam();
    const auto parsed = parseDottedAddress(c.text);
    if (c.address == nullptr) {
        EXPECT_FALSE(parsed.has_value()) << '"' << c.text << '"';
        return;
    }
    ASSERT_TRUE(parsed.has_value()) << '"' << c.text << '"';
    EXPECT_EQ(*parsed, inet_addr(c.address)) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DottedAddress,
    ::testing::Values(DottedCase{"203.0.113.10", "203.0.113.10"},
                      DottedCase{"203.0.113.10 ", "203.0.113.10"},      // a list cell
                      DottedCase{"203.0.113.10 \t\n", "203.0.113.10"},
                      DottedCase{"0.0.0.0", "0.0.0.0"},
                      DottedCase{"255.255.255.255", "255.255.255.255"},  // an address, not "none"
                      DottedCase{"10.1", "10.0.0.1"},                    // the classic short forms
                      DottedCase{"0x7f.1", "127.0.0.1"},
                      DottedCase{" 203.0.113.10", nullptr},
                      DottedCase{"203.0.113.10 x", nullptr},
                      DottedCase{"203.0.113.256", nullptr},
                      DottedCase{"game.netlab.test", nullptr},
                      DottedCase{"", nullptr},
                      DottedCase{"   ", nullptr}),
    // The case's number and its text, blanks and dots as underscores: "6_0x7f_1", "11_".
    [](const ::testing::TestParamInfo<DottedCase>& info) {
        std::string name = std::to_string(info.index) + "_";
        for (const char* c = info.param.text; *c != '\0'; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(NameService, EmbeddedNulIsNeitherAddressNorName)
{
    using namespace std::string_view_literals;
    EXPECT_FALSE(parseDottedAddress("127.0.0.1\0junk"sv));
    EXPECT_FALSE(lookupName("localhost\0junk"sv, AddressFamily::Automatic));
}

TEST(NameService, DottedText)
{
    EXPECT_EQ(dottedText(0), "0.0.0.0");
    EXPECT_EQ(dottedText(inet_addr("198.51.100.7")), "198.51.100.7");
    EXPECT_EQ(dottedText(0xffffffffu), "255.255.255.255");
}

TEST(NameService, LocalHostNameIsNotEmpty)
{
    EXPECT_FALSE(localHostName().empty());
}

}  // namespace
}  // namespace tarvelin
