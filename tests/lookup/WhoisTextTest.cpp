// The WHOIS client's pure parts: query term, query line, line-end conversion, the text a widget
// shows, and the failure texts.
#include "probes/Whois.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>

namespace tarvelin {
namespace {

// Test names from the cases' descriptions.
const auto caseName = [](const auto& info) {
    // A googletest parameter name may hold only letters, digits and underscores, so "four labels"
    // becomes four_labels. Descriptions within one suite must still differ after this, because
    // duplicate test names are rejected.
    std::string name = info.param.what;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
};

struct TermCase {
    const char* what;
    const char* name;
    const char* term;  // nullptr: no term
};

class QueryTerm : public testing::TestWithParam<TermCase> {};

// The nullptr case is split off because a std::string cannot be compared with a null C string.
// *term is streamed only when the expectation fails, which is exactly when there is a value to
// read.
TEST_P(QueryTerm, IsTheLastTwoLabels)
{
    const TermCase& c = GetParam();
    const auto term = whoisQueryTerm(c.name);
    if (c.term == nullptr)
        EXPECT_FALSE(term.has_value()) << *term;
    else
        EXPECT_EQ(term.value_or("<none>"), c.term);
}

INSTANTIATE_TEST_SUITE_P(
    Names, QueryTerm,
    testing::Values(TermCase{"four labels", "w.x.y.z", "y.z"},
                    TermCase{"two labels", "x.y", "x.y"},
                    TermCase{"three labels", "www.example.com", "example.com"},
                    TermCase{"long name", "a.b.c.d.e.f.example.org", "example.org"},
                    TermCase{"no dot", "localhost", nullptr},
                    TermCase{"empty", "", nullptr},
                    TermCase{"fully qualified", "www.example.com.", "example.com"},
                    TermCase{"just a dot", ".", nullptr},
                    TermCase{"leading dot", ".com", ".com"}),
    caseName);

TEST(QueryLine, IsTheWordWhoisTheTermAndCrLf)
{
    EXPECT_EQ(whoisQueryLine("example.com"), "WHOIS example.com\r\n");
    // A term is never read as a format directive.
    EXPECT_EQ(whoisQueryLine("%s%d.x"), "WHOIS %s%d.x\r\n");
}

// The texts are std::string because the NUL case has a zero byte inside and must pass its length:
// 6 bytes before conversion, 7 after it.
struct ConversionCase {
    const char* what;
    std::string reply;
    std::string converted;
    std::string shown;  // what the text widget gets
};

class LineEnds : public testing::TestWithParam<ConversionCase> {};

// displayLineEnds gets the expected conversion, not the computed one, so a mistake in
// convertLineEnds cannot cancel out one in displayLineEnds.
TEST_P(LineEnds, GetACarriageReturnBeforeEveryLineFeed)
{
    const ConversionCase& c = GetParam();
    EXPECT_EQ(convertLineEnds(c.reply), c.converted);
    EXPECT_EQ(convertedLength(c.reply), c.converted.size());
    EXPECT_EQ(displayLineEnds(c.converted), c.shown);
}

// Conversion adds one CR per LF even where a CR is already there, so CR LF becomes CR CR LF.
// Display drops the whole run of CRs before an LF and keeps CRs that no LF follows. A NUL ends
// only the displayed text; conversion carries on past it.
INSTANTIATE_TEST_SUITE_P(
    Replies, LineEnds,
    testing::Values(
        ConversionCase{"empty", "", "", ""},
        ConversionCase{"no line end", "abc", "abc", "abc"},
        ConversionCase{"lf lines", "a\nb\nc\n", "a\r\nb\r\nc\r\n", "a\nb\nc\n"},
        ConversionCase{"crlf lines", "a\r\nb\r\n", "a\r\r\nb\r\r\n", "a\nb\n"},
        ConversionCase{"blank lines", "\n\n", "\r\n\r\n", "\n\n"},
        ConversionCase{"mixed", "a\r\nb\nc", "a\r\r\nb\r\nc", "a\nb\nc"},
        ConversionCase{"lone cr kept", "a\rb\n", "a\rb\r\n", "a\rb\n"},
        ConversionCase{"cr runs", "\r\ra\r\r\r\nb\r\r", "\r\ra\r\r\r\r\nb\r\r", "\r\ra\nb\r\r"},
        ConversionCase{"nul ends the text", std::string("ab\0cd\n", 6),
                       std::string("ab\0cd\r\n", 7), "ab"}),
    caseName);

// A plain TEST can reuse the name LineEnds, as the parameterised suite is registered as
// Replies/LineEnds.
TEST(LineEnds, ReplyOfNLinesGrowsByN)
{
    std::string reply;
    for (int i = 0; i < 100; ++i)
        reply += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(convertLineEnds(reply).size(), reply.size() + 100);
}

struct FailureCase {
    const char* what;
    WhoisFailure failure;
    int error;
    const char* mustSay;
};

class FailureText : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureText, SaysWhatWentWrong)
{
    const FailureCase& c = GetParam();
    WhoisOutcome outcome;
    outcome.failure = c.failure;
    outcome.error = c.error;
    outcome.name = "localhost";
    WhoisOptions options;
    // The two limits differ so that a text quoting the wrong one fails: 30000 ms must read as 30
    // seconds, 20000 ms as 20 seconds.
    options.replyWait = std::chrono::milliseconds(30000);
    options.connectLimit = std::chrono::milliseconds(20000);
    const std::string text = whoisFailureText(outcome, "192.0.2.7", "whois.example.net", options);
    EXPECT_NE(text.find(c.mustSay), std::string::npos) << text;
    // rfind with position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(text.rfind("Who is failed: ", 0), 0u) << text;
}

// Connect appears three times because its text depends on the error: refusal and time-out have
// wording of their own, while an unreachable network shows the system's text.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureText,
    testing::Values(
        FailureCase{"no reverse name", WhoisFailure::NoReverseName, 11004, "192.0.2.7 has no host name"},
        FailureCase{"no dot", WhoisFailure::NoDot, 0, "\"localhost\" has no dot"},
        FailureCase{"bad name", WhoisFailure::BadName, 0, "cannot be sent"},
        FailureCase{"server unknown", WhoisFailure::ServerUnresolved, 11001,
                    "server whois.example.net could not be found"},
        FailureCase{"socket", WhoisFailure::Socket, EMFILE, "Too many open files"},
        FailureCase{"refused", WhoisFailure::Connect, ECONNREFUSED, "refused the connection (port 43)"},
        FailureCase{"connect time-out", WhoisFailure::Connect, ETIMEDOUT,
                    "did not answer the connection within 20 seconds"},
        FailureCase{"unreachable", WhoisFailure::Connect, ENETUNREACH, "Network is unreachable"},
        FailureCase{"send", WhoisFailure::Send, EPIPE, "could not be sent to whois.example.net"},
        FailureCase{"no reply", WhoisFailure::NoReply, 0, "no reply from whois.example.net within 30 seconds"},
        FailureCase{"broken", WhoisFailure::Receive, ECONNRESET, "broke off"}),
    caseName);

}  // namespace
}  // namespace tarvelin
