// The mailto: URL: every part percent-encoded, so nothing in the recipient or the body can add a
// header or a recipient.
#include "diagnosis/MailTo.h"

#include <gtest/gtest.h>

namespace tarvelin {
namespace {

// The three inputs are raw text and url is the exact result, so a change of field order or of
// escape case fails too. The label becomes part of the test's name, so it holds letters and digits
// only and differs in each row.
struct MailCase {
    const char* label;
    std::string recipient;
    std::string subject;
    std::string body;
    std::string url;
};

class MailtoTest : public testing::TestWithParam<MailCase> {};

TEST_P(MailtoTest, Url)
{
    EXPECT_EQ(buildMailtoUrl(GetParam().recipient, GetParam().subject, GetParam().body), GetParam().url);
}

// A recipient with a line break or an eight-bit byte is left out whole, yet the URL keeps its
// subject and body. In the body a lone "\n" or "\r" becomes %0D%0A while "\r\n" stays one pair.
// The @ stays readable in a recipient but becomes %40 in a body.
INSTANTIATE_TEST_SUITE_P(
    Table, MailtoTest,
    testing::Values(
        MailCase{"Plain", "support@isp.example", "Tarvelin Link Diagnostics", "a\r\nb",
                 "mailto:support@isp.example?subject=Tarvelin%20Link%20Diagnostics&body=a%0D%0Ab"},
        MailCase{"EmptyRecipientLetsTheMailProgramAsk", "", "S", "B", "mailto:?subject=S&body=B"},
        MailCase{"RecipientCannotAddHeadersOrRecipients", "a?cc=b@x&bcc=c%d#e+f,g;h", "S", "",
                 "mailto:a%3Fcc%3Db@x%26bcc%3Dc%25d%23e%2Bf%2Cg%3Bh?subject=S&body="},
        MailCase{"LineBreakInRecipientDropsIt", "x@y\r\nBcc: z@w", "S", "", "mailto:?subject=S&body="},
        MailCase{"EightBitRecipientDropsIt", "x@caf\xC3\xA9.example", "S", "", "mailto:?subject=S&body="},
        MailCase{"BodyCannotEndItsField", "r@x", "S", "1 & bcc=evil@x ? # % + =",
                 "mailto:r@x?subject=S&body=1%20%26%20bcc%3Devil%40x%20%3F%20%23%20%25%20%2B%20%3D"},
        MailCase{"LoneLineFeedAndCarriageReturnBecomeCrLf", "", "S", "a\nb\rc\r\n\r\nd",
                 "mailto:?subject=S&body=a%0D%0Ab%0D%0Ac%0D%0A%0D%0Ad"},
        MailCase{"SubjectLineBreakCannotAddHeaders", "", "S\r\nBcc: x", "", "mailto:?subject=S%0D%0ABcc%3A%20x&body="},
        MailCase{"UnreservedStay", "", "-._~AZaz09", "", "mailto:?subject=-._~AZaz09&body="},
        MailCase{"EightBitBytes", "", "S", "caf\xC3\xA9\t|", "mailto:?subject=S&body=caf%C3%A9%09%7C"}),
    [](const testing::TestParamInfo<MailCase>& info) { return std::string(info.param.label); });

// Even when the keep list names %, it comes out as %25; otherwise "%b" could read as the start of
// an escape.
TEST(PercentEncode, KeepNeverKeepsThePercentSign) { EXPECT_EQ(percentEncode("a%b", "%"), "a%25b"); }

}  // namespace
}  // namespace tarvelin
