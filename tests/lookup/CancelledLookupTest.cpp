// Waits on the name service and on WHOIS servers that the caller walks away from: a call left to
// run on after its caller gave up (its late answer dropped safely), name lookups against a DNS
// server that never answers, WHOIS queries to a server that never completes the connection or
// never answers, and a WHOIS flood that is cut off once the reply buffer is full.
#include "WhoisTestServer.h"

#include "netlab/NetLabTest.h"
#include "probes/NameService.h"
#include "probes/Whois.h"
#include "shared/AbandonableCall.h"
#include "shared/CancelSignal.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::WhoisConnection;
using test::WhoisTestServer;

// Polls condition every few milliseconds until it holds or the limit passes.
bool eventually(const std::function<bool()>& condition, Clock::duration limit = 10s)
{
    const auto end = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Runs fn on a thread of its own; the test fires the signal meanwhile and then asks how long
// the call went on after that.
template <class Result>
class Caller final {
public:
    explicit Caller(std::function<Result()> fn)
        : m_thread([this, fn = std::move(fn)] {
              m_result = fn();
              m_ended = Clock::now();
          })
    {
    }
    ~Caller()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // Joins; the time from `from` to the call's end.
    Clock::duration finishedAfter(Clock::time_point from)
    {
        m_thread.join();
        return m_ended - from;
    }
    Result& result() { return m_result; }

private:
    Result m_result{};
    Clock::time_point m_ended;
    std::thread m_thread;
};

// ---- the abandonable call itself, with a call of the test's own that blocks until released

TEST(AbandonableCall, AnswerOrExceptionOfACallThatIsNotCancelled)
{
    CancelSignal cancel;
    EXPECT_EQ(runAbandonable([] { return 7; }, &cancel), 7);
    EXPECT_THROW(runAbandonable([]() -> int { throw std::runtime_error("resolver"); }, &cancel),
                 std::runtime_error);
    // Without a signal the call runs on the calling thread.
    const auto here = std::this_thread::get_id();
    EXPECT_EQ(runAbandonable([] { return std::this_thread::get_id(); }, nullptr), here);
}

TEST(AbandonableCall, FiredSignalEndsTheWaitAndTheLateAnswerIsDropped)
{
    // The call blocks until the test lets it go, well after its caller has walked away; its
    // answer holds the only other reference to a token, so the token's end shows that the
    // answer was dropped with the state once the call was done.
    auto token = std::make_shared<int>(1);
    std::weak_ptr<int> watch = token;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> started{false};

    CancelSignal cancel;
    Caller<std::optional<std::shared_ptr<int>>> caller([&, token = std::move(token)]() mutable {
        return runAbandonable(
            [released, &started, token = std::move(token)] {
                started = true;
                released.wait();
                return token;
            },
            &cancel);
    });
    ASSERT_TRUE(eventually([&] { return started.load(); }));
    const auto fired = Clock::now();
    cancel.fire();
    EXPECT_LT(caller.finishedAfter(fired), 2s);
    EXPECT_FALSE(caller.result().has_value()) << "abandoned, not answered";
    EXPECT_FALSE(watch.expired()) << "the call still runs and holds its answer";

    release.set_value();
    EXPECT_TRUE(eventually([&] { return watch.expired(); })) << "late answer never dropped";

    // Fired before the call: nothing waits.
    EXPECT_FALSE(runAbandonable([] { return 1; }, &cancel).has_value());
}

// ---- name lookups against a DNS server that takes every query and never answers

// Rewrites one of the lab's own files (the unlinked files it lays over /etc inside its private
// mount namespace, so the machine's are never touched) for the fixture's time; glibc sees the
// change and reads it afresh.
class RewrittenFile final {
public:
    RewrittenFile(const char* target, const std::string& content) : m_target(target)
    {
        struct stat st{};
        if (stat(target, &st) != 0 || st.st_nlink != 0) {
            m_why = std::string(target) + " is not the lab's own file";
            return;
        }
        std::ifstream in(target);
        std::stringstream old;
        old << in.rdbuf();
        m_saved = old.str();
        m_rewritten = write(content);
        if (!m_rewritten)
            m_why = std::string(target) + ": " + std::strerror(errno);
    }
    ~RewrittenFile()
    {
        if (m_rewritten)
            write(m_saved);
    }
    bool rewritten() const { return m_rewritten; }
    const std::string& why() const { return m_why; }

private:
    bool write(const std::string& content)
    {
        const int fd = ::open(m_target, O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool whole = ::write(fd, content.data(), content.size()) == ssize_t(content.size());
        ::close(fd);
        return whole;
    }

    const char* m_target;
    std::string m_saved;
    std::string m_why;
    bool m_rewritten = false;
};

std::string nsswitchAskingDns()
{
    std::ifstream in("/etc/nsswitch.conf");
    std::string out, line;
    while (std::getline(in, line))
        if (line.rfind("hosts:", 0) != 0)
            out += line + "\n";
    return out + "hosts: dns\n";
}

class SilentDnsServer : public netlab::LabTest {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        if (IsSkipped())
            return;
        // A socket on the DNS port that queries reach and nothing ever reads or answers; the
        // resolver's own time-out is longer than any test.
        m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
            << std::strerror(errno);
        m_resolv = std::make_unique<RewrittenFile>(
            "/etc/resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n");
        if (!m_resolv->rewritten())
            GTEST_SKIP() << m_resolv->why();
        m_nsswitch = std::make_unique<RewrittenFile>("/etc/nsswitch.conf", nsswitchAskingDns());
        if (!m_nsswitch->rewritten())
            GTEST_SKIP() << m_nsswitch->why();
    }
    void TearDown() override
    {
        m_nsswitch.reset();
        m_resolv.reset();
        if (m_socket >= 0)
            ::close(m_socket);
    }
    // True once a query has reached the server.
    bool queried() const
    {
        pollfd entry{m_socket, POLLIN, 0};
        return ::poll(&entry, 1, 0) > 0;
    }

    int m_socket = -1;
    std::unique_ptr<RewrittenFile> m_resolv, m_nsswitch;
};

TEST_F(SilentDnsServer, LookupIsAbandonedAtOnceWhenTheSignalFires)
{
    struct Case {
        const char* what;
        std::function<bool(const CancelSignal*)> lookup;  // true when abandoned
    };
    const Case cases[] = {
        {"forward", [](const CancelSignal* c) {
             const auto answer = lookupName("nowhere.netlab.test", AddressFamily::Automatic, c);
             EXPECT_FALSE(answer.found.has_value());
             return answer.abandoned;
         }},
        {"reverse", [](const CancelSignal* c) {
             const auto answer = lookupAddress(inet_addr("203.0.113.99"), c);
             EXPECT_FALSE(answer.name.has_value());
             return answer.abandoned;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drain what an earlier case's query left, so the next one shows.
        char drop[512];
        while (::recv(m_socket, drop, sizeof drop, MSG_DONTWAIT) >= 0) {
        }
        CancelSignal cancel;
        Caller<bool> caller([&] { return c.lookup(&cancel); });
        ASSERT_TRUE(eventually([&] { return queried(); })) << "the resolver never asked";
        const auto fired = Clock::now();
        cancel.fire();
        EXPECT_LT(caller.finishedAfter(fired), 2s);
        EXPECT_TRUE(caller.result());
    }
}

// ---- WHOIS

constexpr char kSilentTcpHost[] = "203.0.113.66";  // inside the lab; TCP to it goes unanswered

WhoisOptions longLimits()
{
    WhoisOptions o;
    o.connectLimit = 60s;
    o.replyWait = 60s;
    o.idleLimit = 60s;
    o.readLimit = 60s;
    return o;
}

// True while a connection of this process to address:port waits for the peer's SYN-ACK.
bool synSentTo(const char* address, uint16_t port)
{
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "%08X:%04X 02", unsigned(inet_addr(address)), port);
    std::ifstream in("/proc/net/tcp");
    std::string line;
    while (std::getline(in, line)) {
        // "sl local_address rem_address st ...": the remote address and the state.
        std::istringstream fields(line);
        std::string sl, local, remote, state;
        fields >> sl >> local >> remote >> state;
        if (remote + " " + state == wanted)
            return true;
    }
    return false;
}

class CancelledWhois : public netlab::LabTest {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        if (IsSkipped())
            return;
        netlab::lab().setScenario({});
    }
};

TEST_F(CancelledWhois, FiredSignalEndsTheConnectAndTheReplyWaitAtOnce)
{
    WhoisTestServer silent(kWhoisPort, [](WhoisConnection& c, const std::string&) {
        c.holdUntilClientCloses();
    });
    struct Case {
        const char* what;
        const char* server;
        std::function<bool()> waiting;  // true once the query is in the wait to be cut short
    };
    const Case cases[] = {
        {"connect", kSilentTcpHost, [] { return synSentTo(kSilentTcpHost, kWhoisPort); }},
        {"reply", "127.0.0.1", [&silent] { return silent.queries().size() == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CancelSignal cancel;
        std::string reply = "left over";
        Caller<WhoisOutcome> caller(
            [&] { return queryWhois(c.server, "www.example.com", reply, longLimits(), &cancel); });
        ASSERT_TRUE(eventually(c.waiting)) << "the query never got to its wait";
        const auto fired = Clock::now();
        cancel.fire();
        EXPECT_LT(caller.finishedAfter(fired), 2s);
        const WhoisOutcome& outcome = caller.result();
        EXPECT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.failure, WhoisFailure::Cancelled);
        EXPECT_EQ(outcome.error, ECANCELED);
        EXPECT_TRUE(reply.empty());
    }
}

TEST_F(CancelledWhois, FloodIsCutOffOnceTheBufferIsFull)
{
    // 20 MB as fast as the client takes them: the query keeps what fits and closes, so the
    // server gets rid of no more than the socket buffers hold beyond that.
    constexpr size_t kFlood = 20 * 1024 * 1024;
    std::atomic<size_t> sent{0};
    std::atomic<bool> gone{false};
    {
        WhoisTestServer flood(kWhoisPort, [&](WhoisConnection& c, const std::string&) {
            const std::string block(64 * 1024, 'x');
            while (sent < kFlood && c.send(block))
                sent += block.size();
            gone = sent < kFlood;
        });
        std::string reply;
        const auto start = Clock::now();
        const WhoisOutcome outcome = queryWhois("127.0.0.1", "www.example.com", reply, longLimits());
        EXPECT_LT(Clock::now() - start, 5s);
        EXPECT_TRUE(outcome.ok());
        EXPECT_TRUE(outcome.cut);
        EXPECT_EQ(reply.size(), kWhoisReplySize - 1);
        EXPECT_EQ(outcome.bytes, long(reply.size()));
        ASSERT_TRUE(eventually([&] { return gone.load(); }))
            << "the server could send all " << kFlood << " bytes";
    }
    EXPECT_LT(sent.load(), kFlood / 2);
}

}  // namespace
}  // namespace tarvelin
