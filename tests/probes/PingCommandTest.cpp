// The Ping command (the presenter's ping()) over the window without widgets, against the test
// network, with both echo backends: its row, its status texts, its attempts.
#include "EchoBackendTest.h"
#include "LabScenario.h"
#include "app/CommandIds.h"
#include "results/Columns.h"
#include "shared/Options.h"
#include "shared/RatingScale.h"
#include "support/CoreWindow.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace tarvelin::test {
namespace {

using netlab::lab;

// Each test gets its own window, and the backend under test reaches the command through seams().
// Tests drive it with ping() and then compare rows, status texts and the lab's request counters.
class PingCommandTest : public EchoBackendTest {
protected:
    void SetUp() override
    {
        EchoBackendTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so this one has to stop
        // as well before it touches the lab.
        if (IsSkipped())
            return;
        lab().setScenario(probeScenario());
        // With the three attempts the silent host gets, a full timeout run costs about 3 x 200 =
        // 600 ms.
        window.options.set(OptionId::MaxTimeout, 200);  // keeps the silent cases short
    }

    // Runs the command and waits until it has ended.
    void ping(const std::string& hostBoxText)
    {
        window.setHostBoxText(hostBoxText);
        EXPECT_TRUE(window.finish(window.presenter.ping())) << hostBoxText;
    }
    // The status texts the command set, in order.
    std::vector<std::string> statuses() { return window.statusHistory(); }

    CoreWindow window{seams()};
    // Bound to the window's own options, so it has to stay declared after window.
    Options& options = window.options;
};
TARVELIN_INSTANTIATE_FOR_BOTH_BACKENDS(PingCommandTest);

// stoi stops at the first character that is no digit, so "5ms" gives 5; a cell without a leading
// number throws.
int timeOf(const std::string& cell) { return std::stoi(cell); }

// A dual-stack lab: a name pings its IPv6 address unless the setting says IPv4; an IPv6 literal,
// a silent IPv6 host, an IPv6 router's answer at a small hop limit and an unreachable one each
// end as their IPv4 twins do.
TEST_P(PingCommandTest, DualStackAndIpv6Hosts)
{
    if (!netlab::ipv6Available())
        GTEST_SKIP() << "the test network has no IPv6: " << netlab::ipv6UnavailableReason();
    using netlab::sixOf;
    // Replaces the IPv4 scenario that SetUp loaded; the names stay the same but gain IPv6
    // addresses.
    lab().setScenario(netlab::dualStack(probeScenario()));
    // Family 0 is automatic, 4 and 6 force one. The "literal" case sets 4 and still expects the
    // IPv6 address, so the setting steers names only. Its host text also carries a trailing blank,
    // as an address cell does.
    struct Case {
        const char* what;
        uint16_t family;
        std::string host;
        uint16_t ttl;
        std::string address;  // the row's address cell; empty: no row
        const char* status;
    } cases[] = {
        {"automatic", 0, "game.netlab.test", 64, sixOf(kGame) + " ", "Ping Success"},
        {"IPv4 only", 4, "game.netlab.test", 64, std::string(kGame) + " ", "Ping Success"},
        {"IPv6 only", 6, "game.netlab.test", 64, sixOf(kGame) + " ", "Ping Success"},
        {"literal", 4, sixOf(kGame) + " ", 64, sixOf(kGame) + " ", "Ping Success"},
        {"silent", 0, "silent.netlab.test", 64, "", "Request timed out"},
        {"hop limit", 0, "game.netlab.test", 1, "", "TTL Expired in transit"},
        {"unreachable", 0, "behind.netlab.test", 64, "", "Destination host unreachable"},
    };
    for (const Case& c : cases) {
        options.setAddressFamily(c.family);
        options.set(OptionId::TTL, c.ttl);
        ping(c.host);
        EXPECT_EQ(window.statusText(), c.status) << c.what;
        if (c.address.empty()) {
            // The window is shared by all cases, so after "literal" has left a row, "silent"
            // passes only if the command empties the list even when it fails.
            EXPECT_TRUE(window.rows().empty()) << c.what;
            continue;
        }
        // ASSERT rather than EXPECT, because the lines below index row 0.
        ASSERT_EQ(window.rows().size(), 1u) << c.what;
        EXPECT_EQ(window.rows()[0].cells[0], "game.netlab.test ") << c.what;
        EXPECT_EQ(window.rows()[0].cells[1], c.address) << c.what;
    }
    options.setAddressFamily(0);
}

TEST_P(PingCommandTest, SuccessAddsOneRow)
{
    // Three old rows and one expected afterwards: the command replaces the list and does not
    // append to it.
    window.setRows({{}, {}, {}});  // an earlier command's rows
    ping("game.netlab.test");
    ASSERT_EQ(window.rows().size(), 1u);
    const FakeRow row = window.rows()[0];
    EXPECT_EQ(row.cells[0], "game.netlab.test ");
    EXPECT_EQ(row.cells[1], "203.0.113.10 ");
    EXPECT_EQ(row.cells[2], " ") << "the Hop cell stays blank";
    // At least one digit and "ms". The check also protects the next line, where size() - 2 would
    // wrap around for a shorter cell.
    ASSERT_GE(row.cells[3].size(), 3u);
    EXPECT_EQ(row.cells[3].substr(row.cells[3].size() - 2), "ms");
    const int t = timeOf(row.cells[3]);
    // The scenario delays this host by 5 ms, which gives a firm lower bound; there is no upper one
    // because scheduling may add to it.
    EXPECT_GE(t, 5);
    EXPECT_EQ(row.icon, ratingIcon(uint32_t(t)));
    for (size_t c = 4; c < 8; ++c)
        EXPECT_EQ(row.cells[c], "");
    EXPECT_EQ(statuses(), (std::vector<std::string>{"Pinging ...", "Ping Success"}));
    EXPECT_EQ(window.remembered(), (std::vector<std::string>{"game.netlab.test"}));
    EXPECT_EQ(lab().requestsAt(kGame), 1u);
}

TEST_P(PingCommandTest, GameServerEntryPingsTheHostInParentheses)
{
    ping("Atlantic (game.netlab.test)");
    ASSERT_EQ(window.rows().size(), 1u);
    EXPECT_EQ(window.rows()[0].cells[1], "203.0.113.10 ");
    EXPECT_EQ(window.remembered(), (std::vector<std::string>{"Atlantic (game.netlab.test)"}))
        << "the raw text is remembered";
}

TEST_P(PingCommandTest, FailuresShowTheLastStatusAndAddNoRow)
{
    // Only a timeout is tried again: the silent host sees three requests, while an ICMP error ends
    // the command after one. TTL 256 is 0x100, whose low byte is 0, and is refused before anything
    // is sent.
    struct Case {
        const char* name;
        const char* host;
        uint16_t ttl;
        const char* status;
        const char* counted;  // address whose request count is checked
        uint32_t requests;
    } cases[] = {
        {"SilentHostTriedPingRetriesTimes", "silent.netlab.test", 64, "Request timed out", kSilent, 3},
        {"RouterAnswersTtlOneOnce", "game.netlab.test", 1, "TTL Expired in transit", kGame, 1},
        {"UnreachableOnce", "behind.netlab.test", 64, "Destination host unreachable", kUnreachable, 1},
        {"TtlLowByteZeroRefused", "game.netlab.test", 256, "Bad request", kGame, 0},
    };
    for (const Case& c : cases) {
        // Counters and history carry over from case to case unless they are cleared here.
        lab().resetCounters();
        window.clearStatusHistory();
        options.set(OptionId::TTL, c.ttl);
        ping(c.host);
        EXPECT_TRUE(window.rows().empty()) << c.name;
        EXPECT_EQ(statuses(), (std::vector<std::string>{"Pinging ...", c.status})) << c.name;
        // Counted by the address a request was meant for: with TTL 1 the router answers, yet the
        // request still counts for kGame.
        EXPECT_EQ(lab().requestsTo(c.counted), c.requests) << c.name;
    }
}

TEST_P(PingCommandTest, NameThatDoesNotResolveIsTriedOnce)
{
    ping("nowhere.netlab.test");
    EXPECT_TRUE(window.rows().empty());
    EXPECT_EQ(window.statusText(), "DNS lookup failed");
    EXPECT_EQ(lab().totalRequests(), 0u);
}

TEST_P(PingCommandTest, NoRetriesIsAPingError)
{
    // The option is the total number of attempts, not the extra ones: 3 sends three echoes to a
    // silent host, 0 sends none.
    options.set(OptionId::PingRetries, 0);
    ping("game.netlab.test");
    EXPECT_TRUE(window.rows().empty());
    EXPECT_EQ(statuses(), (std::vector<std::string>{"Pinging ...", "Ping error"}));
    EXPECT_EQ(lab().totalRequests(), 0u);
}

TEST_P(PingCommandTest, AnswerOnTheSecondAttempt)
{
    netlab::Scenario s = probeScenario();
    // Route 0 is the game server's, the first one probeScenario() adds. Its first request is lost,
    // and the count of 2 below includes that one.
    s.routes[0].destination.loss = netlab::Loss::of({1});
    lab().setScenario(s);
    ping("game.netlab.test");
    ASSERT_EQ(window.rows().size(), 1u);
    EXPECT_EQ(lab().requestsAt(kGame), 2u);
    EXPECT_EQ(window.statusText(), "Ping Success");
}

TEST_P(PingCommandTest, NoReverseLookupShowsTheUnknownHostMarker)
{
    // This address does have a name in the scenario, so the marker can only come from the flag.
    options.set(OptionId::MiscFlags, 1);
    ping("203.0.113.10");
    ASSERT_EQ(window.rows().size(), 1u);
    EXPECT_EQ(window.rows()[0].cells[0], "* Unknown Host * ");
    EXPECT_EQ(window.rows()[0].cells[1], "203.0.113.10 ");
}

TEST_P(PingCommandTest, AddressWithoutNameShowsTheUnknownHostMarker)
{
    // Here the reverse lookup is left on and finds no name, with the same marker as result.
    ping(kNameless);
    ASSERT_EQ(window.rows().size(), 1u);
    EXPECT_EQ(window.rows()[0].cells[0], "* Unknown Host * ");
}

TEST_P(PingCommandTest, ReplyWithinTheFirstMillisecondIsRatedAsAReply)
{
    ping("127.0.0.1");
    ASSERT_EQ(window.rows().size(), 1u);
    const int t = timeOf(window.rows()[0].cells[3]);
    // Loopback may show 0ms, which is rated as 1 ms; from 1 up the time is rated as shown.
    EXPECT_EQ(window.rows()[0].icon, ratingIcon(uint32_t(std::max(t, 1))));
    EXPECT_NE(window.rows()[0].icon, kNoReplyIcon) << "a 0 ms reply is a reply";
}

TEST_P(PingCommandTest, LongReverseNameIsCutSoTheRowFits)
{
    ping(kLongNamed);
    ASSERT_EQ(window.rows().size(), 1u);
    const auto cells = window.rows()[0].cells;
    // The cells joined by three separators. Uncut, this would be at least 254 + 1 + 10 + 1 + 1 + 1
    // + 3 = 271 characters with a one-digit time, so 12 or more must go.
    const size_t rowLength = cells[0].size() + 1 + cells[1].size() + 1 + cells[2].size() + 1 + cells[3].size();
    EXPECT_LE(rowLength, 259u);
    EXPECT_GT(cells[0].size(), 200u) << "only what does not fit is cut";
    // The first label survives whole, so the cut is not taken from the front.
    EXPECT_EQ(cells[0].substr(0, 63), std::string(63, 'a'));
    EXPECT_EQ(cells[1], "127.0.0.2 ");
    EXPECT_EQ(cells[3].substr(cells[3].size() - 2), "ms");
}

TEST_P(PingCommandTest, EmptyHostBoxOnlyEmptiesTheList)
{
    window.setRows({{}, {}});
    window.state.setStatusText("before");
    // Cleared after the text is set; otherwise "before" would itself be in the history that must
    // stay empty.
    window.clearStatusHistory();
    ping("");
    EXPECT_TRUE(window.rows().empty());
    EXPECT_TRUE(window.statusHistory().empty());
    EXPECT_TRUE(window.remembered().empty());
    EXPECT_EQ(lab().totalRequests(), 0u);
}

TEST_P(PingCommandTest, RunningPollIsStoppedFirst)
{
    // A poll of a silent row, caught in its echo's wait.
    window.addResultRow(std::string("silent \t") + kSilent + " \t \t1ms", 0);
    PollRequest poll;
    poll.settings = options.probeSettings();
    // Far longer than the 10 s limit below, so the poll cannot time out on its own before the ping
    // begins.
    poll.settings.timeoutMs = 30000;
    poll.firstRow = 0;
    poll.lastRow = 0;
    ASSERT_NE(window.engine.poll(poll), 0u);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (lab().requestsAt(kSilent) == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The one request shows the poll is inside its echo's wait, the state in which the command has
    // to stop it.
    ASSERT_EQ(lab().requestsAt(kSilent), 1u) << "the poll never sent its echo";
    window.clearStatusHistory();

    ping("game.netlab.test");
    EXPECT_FALSE(window.engine.pollRunning());
    // The halt is reported before "Pinging ...", so the poll is stopped before the new command
    // starts its own work.
    EXPECT_EQ(statuses(), (std::vector<std::string>{"Continuous ping halted", "Pinging ...", "Ping Success"}));
    ASSERT_EQ(window.rows().size(), 1u);
    EXPECT_EQ(window.rows()[0].cells[1], "203.0.113.10 ");
}

TEST_P(PingCommandTest, NoEchoFacilityIsAGeneralFailureAfterOneAttempt)
{
    // A range whose low end is above its high end admits no group, which shuts the ICMP datagram
    // socket. Running the ping without the raw capability shuts the other way, so neither backend
    // can open a socket.
    PingGroupRange closed("1 0");
    withoutRawCapability([this] { ping("game.netlab.test"); });
    EXPECT_TRUE(window.rows().empty());
    EXPECT_EQ(statuses(), (std::vector<std::string>{"Pinging ...", "ICMP general failure"}));
    EXPECT_EQ(lab().totalRequests(), 0u);
}

}  // namespace
}  // namespace tarvelin::test
