// Hostile WHOIS servers on loopback inside the test network: a flood of megabytes (with and
// without line feeds), a byte-a-second trickle, NUL bytes and binary, a server that accepts and
// never answers. Each is met twice: by the query itself (ends within its limits, keeps what
// came, never more than the reply buffer holds) and by the Who is command, whose host
// information window must show the reply as plain text, cut at the first NUL.
#include "WhoisTestServer.h"
#include "support/CoreWindow.h"
#include "support/GuiTestEnvironment.h"

#include "shared/ui/HostInfoDialog.h"
#include "netlab/NetLabTest.h"
#include "probes/Whois.h"
#include "app/ui/Desktop.h"
#include "app/ui/WhoisCommand.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <chrono>
#include <string>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::WhoisConnection;
using test::WhoisTestServer;

constexpr size_t kFloodBytes = 8 * 1024 * 1024;
constexpr std::string_view kFloodLine = "% junk line from a flooding server\n";

// Sends total bytes made of the pattern, as fast as the client takes them; stops when it goes.
void flood(WhoisConnection& c, const std::string& pattern)
{
    std::string block;
    while (block.size() < 64 * 1024)
        block += pattern;
    for (size_t sent = 0; sent < kFloodBytes; sent += block.size())
        if (!c.send(block))
            return;
}

// Every byte value once (NUL last), lone carriage returns, text that is not UTF-8, markup; text
// after the NUL that must never be shown.
std::string binaryReply()
{
    std::string text = "Domain: <b>example.com</b> &amp; <img src=x>\n";
    text += "lone\rreturn\r\rand CR CR LF\r\r\n";
    text += "invalid UTF-8: \xff\xfe \xc3( \xe2\x82 end\n";
    for (int b = 1; b < 256; ++b)
        text.push_back(char(b));
    text.push_back('\0');
    text += "after the NUL\n";
    return text;
}
const std::string kBinary = binaryReply();

struct HostileCase {
    const char* name;
    WhoisTestServer::Script script;
    WhoisOptions options;
    // The query's outcome.
    bool ok;
    WhoisFailure failure;
    bool cut;
    bool stalled;
    // Checks of the bytes kept (empty: none beyond the buffer rules).
    std::function<void(const std::string& reply)> checkReply;
};

WhoisOptions limits(std::chrono::milliseconds replyWait, std::chrono::milliseconds idle,
                    std::chrono::milliseconds read)
{
    WhoisOptions o;
    o.connectLimit = 2s;
    o.replyWait = replyWait;
    o.idleLimit = idle;
    o.readLimit = read;
    return o;
}

std::vector<HostileCase> hostileCases()
{
    const WhoisOptions quick = limits(2s, 2s, 10s);
    return {
        {"flood_of_lines",
         [](WhoisConnection& c, const std::string&) { flood(c, std::string(kFloodLine)); },
         quick, true, WhoisFailure::None, true, false,
         [](const std::string& reply) {
             ASSERT_FALSE(reply.empty());
             EXPECT_EQ(reply.back(), '\n') << "cut after the last whole line";
             // As much as fits: one more line and its CR would not have.
             EXPECT_GT(convertedLength(reply) + 1 + kFloodLine.size() + 1, kWhoisReplySize);
             EXPECT_EQ(reply.size() % kFloodLine.size(), 0u) << "whole lines only";
         }},
        {"flood_without_line_feeds",
         [](WhoisConnection& c, const std::string&) { flood(c, "AAAAAAAAAAAAAAAA"); }, quick, true,
         WhoisFailure::None, true, false,
         [](const std::string& reply) {
             EXPECT_EQ(reply, std::string(kWhoisReplySize - 1, 'A')) << "cut where the room ends";
         }},
        {"flood_of_line_feeds_only",
         [](WhoisConnection& c, const std::string&) { flood(c, "\n"); }, quick, true,
         WhoisFailure::None, true, false,
         [](const std::string& reply) {
             EXPECT_EQ(reply, std::string((kWhoisReplySize - 1) / 2, '\n')) << "each LF gets its CR";
         }},
        {"trickle_of_a_byte_a_second",
         [](WhoisConnection& c, const std::string&) {
             for (char b = 'a'; b <= 'z' && c.send(std::string(1, b)) && c.pause(1s); ++b) {
             }
         },
         limits(2s, 2s, 2500ms), true, WhoisFailure::None, false, true,
         [](const std::string& reply) {
             // Bytes at 0, 1 and 2 s fit the 2.5 s read limit; no more than a fourth.
             EXPECT_GE(reply.size(), 2u);
             EXPECT_LE(reply.size(), 4u);
             EXPECT_EQ(std::string("abcd").compare(0, reply.size(), reply), 0);
         }},
        {"nul_bytes_and_binary", test::answer(kBinary), quick, true, WhoisFailure::None, false,
         false, [](const std::string& reply) { EXPECT_EQ(reply, kBinary) << "every byte kept"; }},
        {"nul_first",
         test::answer(std::string("\0hidden text\n", 13)), quick, true, WhoisFailure::None, false,
         false, [](const std::string& reply) { EXPECT_EQ(reply.size(), 13u); }},
        {"accepts_and_never_answers",
         [](WhoisConnection& c, const std::string&) { c.holdUntilClientCloses(); },
         limits(700ms, 2s, 10s), false, WhoisFailure::NoReply, false, false, {}},
    };
}

class HostileWhois : public netlab::LabTest, public testing::WithParamInterface<HostileCase> {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        if (IsSkipped())
            return;
        netlab::lab().setScenario({});
    }
};

// The limits that bound a query with these options, and a margin for a loaded machine.
Clock::duration bound(const WhoisOptions& o)
{
    return o.connectLimit + o.replyWait + o.readLimit + 5s;
}

TEST_P(HostileWhois, QueryEndsWithinItsLimitsAndKeepsNoMoreThanTheBufferHolds)
{
    const HostileCase& c = GetParam();
    WhoisTestServer server(kWhoisPort, c.script);
    std::string reply;
    const auto start = Clock::now();
    const WhoisOutcome outcome = queryWhois("127.0.0.1", "www.example.com", reply, c.options);
    EXPECT_LT(Clock::now() - start, bound(c.options));

    EXPECT_EQ(outcome.ok(), c.ok);
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(outcome.cut, c.cut);
    EXPECT_EQ(outcome.stalled, c.stalled);
    EXPECT_EQ(outcome.bytes, c.ok ? long(reply.size()) : -1);
    // The reply, a CR before each LF, and the terminator fit the buffer.
    EXPECT_LE(convertedLength(reply) + 1, kWhoisReplySize);
    EXPECT_EQ(convertLineEnds(reply).size(), convertedLength(reply));
    if (c.checkReply)
        c.checkReply(reply);
    if (!c.ok) {
        EXPECT_TRUE(reply.empty());
    }
}

TEST_P(HostileWhois, HostInformationWindowShowsPlainTextCutAtTheFirstNul)
{
    const HostileCase& c = GetParam();
    WhoisTestServer server(kWhoisPort, c.script);
    bool opened = false;
    QString shown;
    int blocks = 0;
    bool plainWidget = false;
    Desktop desktop;
    desktop.hostInfoShown = [&](HostInfoDialog& window) {
        opened = true;
        // A plain-text editor never reads markup; its document then holds one format only.
        plainWidget = qobject_cast<QPlainTextEdit*>(window.textArea()) != nullptr;
        shown = window.textArea()->toPlainText();
        blocks = window.textArea()->document()->blockCount();
    };
    test::CoreWindow mainWindow({}, nullptr, WhoisTarget{"127.0.0.1", c.options});
    QWidget asker;
    const auto start = Clock::now();
    ASSERT_TRUE(mainWindow.finish(whoIs(&asker, mainWindow.presenter, desktop, "www.example.com")));
    EXPECT_FALSE(mainWindow.presenter.busy());
    test::pumpEvents();  // the reply's window, posted as the query ended
    EXPECT_LT(Clock::now() - start, bound(c.options));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_EQ(mainWindow.statusHistory().size(), 2u);
    EXPECT_EQ(mainWindow.statusHistory()[1].rfind(c.ok ? "Query successful" : "Who is failed:", 0), 0u)
        << mainWindow.statusHistory()[1];
    EXPECT_EQ(opened, c.ok) << "every reply here has bytes";
    if (!opened)
        return;
    EXPECT_TRUE(plainWidget);
    EXPECT_FALSE(shown.contains(QChar(0))) << "nothing past the NUL";
    EXPECT_FALSE(shown.contains(QStringLiteral("after the NUL")));
    EXPECT_FALSE(shown.contains(QStringLiteral("hidden text")));
    EXPECT_GT(blocks, 0);

    const std::string name = c.name;
    if (name == "nul_bytes_and_binary") {
        // Markup stays characters; the invalid UTF-8 makes the whole reply Latin-1, so every
        // byte before the NUL is one character.
        EXPECT_TRUE(shown.startsWith(
            QStringLiteral("Domain: <b>example.com</b> &amp; <img src=x>\n")));
        EXPECT_TRUE(shown.contains(QStringLiteral("invalid UTF-8: \u00ff\u00fe \u00c3(")));
        EXPECT_TRUE(shown.contains(QChar(0xff)));
        EXPECT_TRUE(shown.endsWith(QChar(0xff))) << "byte 255 is the last before the NUL";
    } else if (name == "nul_first") {
        EXPECT_TRUE(shown.isEmpty());
    } else if (name.rfind("flood", 0) == 0) {
        EXPECT_GT(shown.size(), 16000);
        EXPECT_LT(shown.size(), qsizetype(kWhoisReplySize));
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, HostileWhois, testing::ValuesIn(hostileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvelin
