// The WHOIS query against a real TCP server on port 43 inside the test network: the lines sent,
// the replies read, the time limits, the buffer limit and every failure with its error number.
#include "WhoisTestServer.h"

#include "netlab/NetLabTest.h"
#include "probes/NameService.h"
#include "probes/Whois.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;
using test::answer;
using test::WhoisConnection;
using test::WhoisTestServer;

// Loopback, where the tests' own servers listen; SetUp also gives this address a name, so a query
// can reach the same server either way.
constexpr char kServer[] = "127.0.0.1";

// Time limits short enough for tests; a failing limit would still end the test.
WhoisOptions quick()
{
    WhoisOptions options;
    options.connectLimit = 2s;
    options.replyWait = 2s;
    options.idleLimit = 2s;
    // The read limit bounds the whole reply and stays well above the idle limit, so a server that
    // falls silent is ended by the idle limit unless a test lowers this one.
    options.readLimit = 10s;
    return options;
}

// Shared base of the tests here: it sets up the names the lab resolves and keeps the last reply.
// The parameterized classes add only their case type.
class WhoisQuery : public netlab::LabTest {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the code
        // below would go on to use the lab in a skipped test.
        if (IsSkipped())
            return;
        netlab::Scenario scenario;
        scenario.hosts.push_back({"127.0.0.1", {"whois.netlab.test"}});
        scenario.hosts.push_back({"203.0.113.10", {"game.netlab.test", "alias.netlab.test"}});
        scenario.hosts.push_back({"2001:db8::10", {"edge.v6.example.net"}});
        netlab::lab().setScenario(scenario);
    }

    // Returns the outcome and leaves the reply text in m_reply, so a test that queries twice must
    // check the first reply before the second call.
    WhoisOutcome query(std::string_view host, const WhoisOptions& options = quick(),
                       std::string_view server = kServer)
    {
        return queryWhois(server, host, m_reply, options);
    }

    std::string m_reply;
};

// One host and the exact bytes the server must receive for it, CR LF included.
struct LineCase {
    const char* what;
    const char* host;
    const char* server;
    const char* line;
};

class WhoisQueryLine : public WhoisQuery, public testing::WithParamInterface<LineCase> {};

TEST_P(WhoisQueryLine, SendsTheLastTwoLabelsInOneLine)
{
    const LineCase& c = GetParam();
    WhoisTestServer server(kWhoisPort, answer("Domain Name: X\n"));
    const WhoisOutcome outcome = query(c.host, quick(), c.server);
    ASSERT_TRUE(outcome.ok()) << whoisFailureText(outcome, c.host, c.server);
    EXPECT_EQ(m_reply, "Domain Name: X\n");
    // 14 characters and the LF: the count is of bytes as received, before any CR is added.
    EXPECT_EQ(outcome.bytes, 15);
    // Comparing the whole list also proves that one query was sent and no more.
    EXPECT_EQ(server.queries(), std::vector<std::string>{c.line});
}

// An address is first turned into its name, then cut like any other host: 2001:db8::10 becomes
// edge.v6.example.net, which leaves example.net. The space after that address is deliberate input
// and must not keep it from being recognised.
INSTANTIATE_TEST_SUITE_P(
    Hosts, WhoisQueryLine,
    testing::Values(LineCase{"four_labels", "w.x.y.z", kServer, "WHOIS y.z\r\n"},
                    LineCase{"two_labels", "x.y", kServer, "WHOIS x.y\r\n"},
                    LineCase{"dotted_address_by_its_reverse_name", "203.0.113.10", kServer,
                             "WHOIS netlab.test\r\n"},
                    LineCase{"ipv6_address_by_its_reverse_name", "2001:db8::10 ", kServer,
                             "WHOIS example.net\r\n"},
                    LineCase{"server_by_name", "www.example.org", "whois.netlab.test",
                             "WHOIS example.org\r\n"}),
    [](const auto& info) { return std::string(info.param.what); });

// A host that must be turned down before any connection is made, and the failure that says why.
struct RefusedCase {
    const char* what;
    const char* host;
    WhoisFailure failure;
};

class WhoisNoConnection : public WhoisQuery, public testing::WithParamInterface<RefusedCase> {};

TEST_P(WhoisNoConnection, FailsBeforeConnecting)
{
    const RefusedCase& c = GetParam();
    WhoisTestServer server(kWhoisPort, answer("reply\n"));
    const WhoisOutcome outcome = query(c.host);
    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(outcome.bytes, -1);
    EXPECT_TRUE(m_reply.empty());

    // Connections are served in order: had the failed query connected, it would be the first.
    ASSERT_TRUE(query("after.example.com").ok());
    // One connection in total, the second query's, shows that the failed one never reached the
    // listening server.
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(server.queries(), std::vector<std::string>{"WHOIS example.com\r\n"});
}

// The last two labels of the line-break case are "evil\r\nQUIT" and "y"; sent as they stand, they
// would put a second line of the host's choosing into the request.
INSTANTIATE_TEST_SUITE_P(
    Hosts, WhoisNoConnection,
    testing::Values(RefusedCase{"no_dot", "localhost", WhoisFailure::NoDot},
                    RefusedCase{"dotted_address_without_name", "203.0.113.99",
                                WhoisFailure::NoReverseName},
                    RefusedCase{"ipv6_address_without_name", "2001:db8::99", WhoisFailure::NoReverseName},
                    RefusedCase{"line_break_in_the_name", "x.evil\r\nQUIT.y",
                                WhoisFailure::BadName}),
    [](const auto& info) { return std::string(info.param.what); });

// The missing dot is found in the name itself, with no system call behind it, so there is no error
// to report. No server is needed, as the query ends before connecting.
TEST_F(WhoisQuery, NameWithoutDotSetsNoErrorNumber)
{
    EXPECT_EQ(query("localhost").error, 0);
}

// A reply as sent and the same reply after convertLineEnds; the query itself must hand back the
// first form.
struct ReplyCase {
    const char* what;
    std::string reply;
    std::string converted;
};

class WhoisReply : public WhoisQuery, public testing::WithParamInterface<ReplyCase> {};

TEST_P(WhoisReply, IsReadWholeAndConvertedToCrBeforeLf)
{
    const ReplyCase& c = GetParam();
    WhoisTestServer server(kWhoisPort, answer(c.reply));
    const WhoisOutcome outcome = query("example.com");
    ASSERT_TRUE(outcome.ok());
    EXPECT_FALSE(outcome.cut);
    EXPECT_FALSE(outcome.stalled);
    EXPECT_EQ(m_reply, c.reply);
    EXPECT_EQ(convertLineEnds(m_reply), c.converted);
}

// Conversion puts a CR before each LF without looking at what precedes it, so CR LF becomes CR CR
// LF. A last line without LF stays without one.
INSTANTIATE_TEST_SUITE_P(
    Replies, WhoisReply,
    testing::Values(ReplyCase{"lf_lines", "Domain: example.com\nStatus: active\n",
                              "Domain: example.com\r\nStatus: active\r\n"},
                    ReplyCase{"crlf_lines", "Domain: example.com\r\nStatus: active\r\n",
                              "Domain: example.com\r\r\nStatus: active\r\r\n"},
                    ReplyCase{"no_final_line_end", "one\ntwo", "one\r\ntwo"}),
    [](const auto& info) { return std::string(info.param.what); });

// An orderly close before any byte is an empty answer: success with a count of 0, where a failure
// gives -1.
TEST_F(WhoisQuery, ServerClosingAtOnceIsASuccessWithNoBytes)
{
    WhoisTestServer server(kWhoisPort, [](WhoisConnection&, const std::string&) {});
    const WhoisOutcome outcome = query("example.com");
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.bytes, 0);
    EXPECT_TRUE(m_reply.empty());
}

TEST_F(WhoisQuery, SilentServerFailsAfterTheReplyWaitWithoutAnErrorNumber)
{
    WhoisTestServer server(kWhoisPort,
                           [](WhoisConnection& c, const std::string&) { c.holdUntilClientCloses(); });
    WhoisOptions options = quick();
    options.replyWait = 300ms;
    const auto start = std::chrono::steady_clock::now();
    const WhoisOutcome outcome = query("example.com", options);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "the reply wait was not kept";
    EXPECT_EQ(outcome.failure, WhoisFailure::NoReply);
    EXPECT_EQ(outcome.bytes, -1);
    EXPECT_TRUE(m_reply.empty());
    // The options are passed along because the text names the wait that ran out; the match stops
    // at "within" and leaves the wording of the time open.
    EXPECT_NE(whoisFailureText(outcome, "example.com", kServer, options)
                  .find("no reply from 127.0.0.1 within"),
              std::string::npos);
}

TEST_F(WhoisQuery, ServerThatStallsAfterSomeDataGivesThePartRead)
{
    WhoisTestServer server(kWhoisPort, [](WhoisConnection& c, const std::string&) {
        c.send("first line\n");
        // Shorter than the 500 ms idle limit set below, so the second line still arrives; the
        // silence after it is what counts as the stall.
        c.pause(100ms);
        c.send("second line\n");
        c.holdUntilClientCloses();
    });
    WhoisOptions options = quick();
    options.idleLimit = 500ms;
    const WhoisOutcome outcome = query("example.com", options);
    ASSERT_TRUE(outcome.ok());
    EXPECT_TRUE(outcome.stalled);
    EXPECT_EQ(m_reply, "first line\nsecond line\n");
}

TEST_F(WhoisQuery, ServerThatTricklesForEverIsEndedByTheReadLimit)
{
    WhoisTestServer server(kWhoisPort, [](WhoisConnection& c, const std::string&) {
        // Run to its end, this script takes about 20 s and sends 800 bytes. The 50 ms gaps never
        // reach the 1 s idle limit, so only the 600 ms read limit can stop the query, after
        // roughly a dozen lines.
        for (int i = 0; i < 400 && c.send("x\n") && c.pause(50ms); ++i) {
        }
    });
    WhoisOptions options = quick();
    options.idleLimit = 1s;
    options.readLimit = 600ms;
    const auto start = std::chrono::steady_clock::now();
    const WhoisOutcome outcome = query("example.com", options);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    ASSERT_TRUE(outcome.ok());
    EXPECT_TRUE(outcome.stalled);
    EXPECT_GT(outcome.bytes, 0);
    // Fewer than the full 800 bytes: the client left before the server was done.
    EXPECT_LT(outcome.bytes, 800);
}

TEST_F(WhoisQuery, ConnectionResetBeforeAnyDataFailsWithThatError)
{
    WhoisTestServer server(kWhoisPort, [](WhoisConnection& c, const std::string&) { c.reset(); });
    const WhoisOutcome outcome = query("example.com");
    EXPECT_EQ(outcome.failure, WhoisFailure::Receive);
    EXPECT_EQ(outcome.error, ECONNRESET);
    EXPECT_TRUE(m_reply.empty());
}

TEST_F(WhoisQuery, ConnectionResetAfterSomeDataKeepsWhatCame)
{
    WhoisTestServer server(kWhoisPort, [](WhoisConnection& c, const std::string&) {
        c.send("Domain: example.com\n");
        // Gives the client time to read the line first, since a reset can discard data still on
        // its way.
        c.pause(200ms);
        c.reset();
    });
    const WhoisOutcome outcome = query("example.com");
    // Once some data has come, a reset ends the reply instead of failing the query, unlike the
    // reset before any data.
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(m_reply, "Domain: example.com\n");
}

// A reply of numbered lines, each 50 bytes with its LF.
std::string numberedLines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        char line[64];
        // Pads or cuts the text to 49 characters, so every line has the same length and the buffer
        // sums below hold for any number.
        std::snprintf(line, sizeof line, "%-49.49s\n", ("line " + std::to_string(i)).c_str());
        text += line;
    }
    return text;
}

TEST_F(WhoisQuery, ReplyLargerThanTheBufferIsCutAtALineEnd)
{
    const std::string sent = numberedLines(1000);  // 50000 bytes, 51000 converted
    WhoisTestServer server(kWhoisPort, answer(sent));
    const WhoisOutcome outcome = query("example.com");
    ASSERT_TRUE(outcome.ok());
    EXPECT_TRUE(outcome.cut);
    ASSERT_FALSE(m_reply.empty());
    EXPECT_EQ(m_reply.back(), '\n');
    EXPECT_EQ(sent.compare(0, m_reply.size(), m_reply), 0) << "not a prefix of the reply";
    // Everything that fits is there: the reply, its CRs and the terminator fit 32767 bytes, and
    // the next line would not have.
    const size_t used = convertLineEnds(m_reply).size() + 1;
    EXPECT_LE(used, kWhoisReplySize);
    // A further line needs 51 bytes, its 50 and a CR. With a size of 32767, 642 lines use 32743
    // bytes and a 643rd would bring that to 32794.
    EXPECT_GT(used + 51, kWhoisReplySize);
}

// A buffer size, the reply sent, and the part of it that must be kept.
struct LimitCase {
    const char* what;
    size_t bufferSize;
    std::string sent;
    std::string kept;
};

class WhoisBuffer : public WhoisQuery, public testing::WithParamInterface<LimitCase> {};

TEST_P(WhoisBuffer, HoldsTheReplyItsCarriageReturnsAndTheTerminator)
{
    const LimitCase& c = GetParam();
    WhoisTestServer server(kWhoisPort, answer(c.sent));
    WhoisOptions options = quick();
    options.bufferSize = c.bufferSize;
    const WhoisOutcome outcome = query("example.com", options);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(m_reply, c.kept);
    EXPECT_LE(convertLineEnds(m_reply).size() + 1, c.bufferSize);
}

// "ab\ncd\n" needs 6 bytes, 2 added CRs and the terminator, 9 in all; with 8 the second line goes
// entirely. The CR LF reply needs 8 + 2 + 1 = 11, so 10 keeps one line. When not even one line
// fits, the cut falls inside it: 6 bytes hold 5 characters and the terminator.
INSTANTIATE_TEST_SUITE_P(
    Sizes, WhoisBuffer,
    testing::Values(LimitCase{"fits_exactly", 9, "ab\ncd\n", "ab\ncd\n"},
                    LimitCase{"one_byte_short_drops_the_last_line", 8, "ab\ncd\n", "ab\n"},
                    LimitCase{"carriage_returns_count", 10, "ab\r\ncd\r\n", "ab\r\n"},
                    LimitCase{"a_line_longer_than_the_buffer_is_cut_at_its_end", 6,
                              "abcdefghij\n", "abcde"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(WhoisQuery, RefusedConnectionKeepsItsErrorAcrossTheClose)
{
    // Nobody listens on port 43.
    const WhoisOutcome outcome = query("example.com");
    EXPECT_EQ(outcome.failure, WhoisFailure::Connect);
    // Closing the socket may change errno, so the connect error has to be saved before the close
    // to arrive here.
    EXPECT_EQ(outcome.error, ECONNREFUSED);
    EXPECT_EQ(whoisFailureText(outcome, "example.com", kServer),
              "Who is failed: the WHOIS server 127.0.0.1 refused the connection (port 43)");
}

TEST_F(WhoisQuery, UnansweredConnectionEndsAtTheConnectLimit)
{
    // The route emulator drops TCP, so the connection is never answered.
    WhoisOptions options = quick();
    options.connectLimit = 300ms;
    const auto start = std::chrono::steady_clock::now();
    const WhoisOutcome outcome = query("example.com", options, "192.0.2.77");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(outcome.failure, WhoisFailure::Connect);
    // The 300 ms limit expires long before the system would give up by itself, so the query has to
    // report the timeout on its own account.
    EXPECT_EQ(outcome.error, ETIMEDOUT);
}

TEST_F(WhoisQuery, UnknownServerNameFailsWithTheResolversError)
{
    const WhoisOutcome outcome = query("example.com", quick(), "nowhere.netlab.test");
    EXPECT_EQ(outcome.failure, WhoisFailure::ServerUnresolved);
    // Only checked to be set, because the number is the resolver's and not one this test can fix.
    EXPECT_NE(outcome.error, 0);
    EXPECT_EQ(whoisFailureText(outcome, "example.com", "nowhere.netlab.test"),
              "Who is failed: the WHOIS server nowhere.netlab.test could not be found");
}

}  // namespace
}  // namespace tarvelin
