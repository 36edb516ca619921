// Hostile clients of the metrics feed while the engine polls a route of the test network: slow
// (headers trickled), garbage bytes, endless headers, hundreds of silent connections and clients
// that never read their answer. Meanwhile the probes' records keep coming at their pace, the
// sink never holds a probe up, and a normal client still gets its answer within the bound the
// endpoint's limits give. Every attack is bounded in connections and time and ends by itself.
#include "monitor/MetricsEndpoint.h"

#include "Http.h"
#include "ProbeFeed.h"
#include "engine/Engine.h"
#include "netlab/NetLab.h"
#include "netlab/NetLabTest.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kRound = 100ms;  // the poll's round interval
// Bounds loose enough for the sanitizer builds on a shared machine; the timing itself is
// bench/metrics' business.
constexpr auto kLongestProbeGap = 700ms;
constexpr auto kLongestInSink = 50ms;
constexpr auto kSlack = 2s;
constexpr milliseconds kTimeout{MetricsEndpoint::kRequestTimeoutMs};
constexpr auto kAttack = 2s;  // how long the attacks that come in waves go on

// How long a normal client may wait with n hostile connections ahead of it: each holds a worker
// for at most the request time-out, kWorkers at a time.
milliseconds answerBound(int n) { return (n / MetricsEndpoint::kWorkers + 1) * kTimeout + kSlack; }

// This process's resident memory, KiB.
long residentKib()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    return 0;
}

// n connections to the feed, closed when the object goes.
class Connections final {
public:
    Connections(uint16_t port, int n, int receiveBuffer = 0)
    {
        for (int i = 0; i < n; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                break;
            if (receiveBuffer > 0)
                setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
                close(fd);
                break;
            }
            m_fds.push_back(fd);
        }
    }
    ~Connections()
    {
        for (const int fd : m_fds)
            close(fd);
    }
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;

    const std::vector<int>& fds() const { return m_fds; }
    size_t size() const { return m_fds.size(); }

    // Sends text on connection i; false once the server has closed it.
    bool send(size_t i, std::string_view text) const
    {
        return ::send(m_fds[i], text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT) >= 0 || errno == EAGAIN;
    }
    // Whether the server has ended connection i (an answer read and dropped, then the end).
    bool ended(size_t i) const
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = recv(m_fds[i], buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0)
                continue;
            return n == 0 || (errno != EAGAIN && errno != EINTR);
        }
    }

private:
    std::vector<int> m_fds;
};

class HostileClients : public netlab::LabTest {
protected:
    void SetUp() override
    {
        LabTest::SetUp();
        if (IsSkipped())
            return;
        const std::vector<test::LabHop> hops = {{1, "192.0.2.71", "gw.netlab.test"},
                                                {2, "198.51.100.72", ""},
                                                {3, "203.0.113.70", "game.netlab.test"}};
        netlab::Scenario s;
        s.routes.push_back({netlab::host(hops[2].address, hops[2].name, 2),
                            {netlab::router(hops[0].address, hops[0].name, 1), netlab::router(hops[1].address, "", 1)}});
        netlab::lab().setScenario(s);
        std::string error;
        m_endpoint = MetricsEndpoint::start({IpAddress::fromV4(htonl(INADDR_LOOPBACK)), 0}, error);
        ASSERT_TRUE(m_endpoint) << error;
        m_feed = std::make_unique<test::ProbeFeed>(*m_endpoint, "game.netlab.test");
        m_engine.addListener(*m_feed);
        m_feed->setRoute(m_engine, hops);
        PollRequest request;
        request.settings.timeoutMs = 500;
        request.settings.attempts = 1;
        request.roundInterval = kRound;
        ASSERT_NE(m_engine.poll(request), 0u);
        // Polling is under way before the clients come.
        const auto start = Clock::now();
        while (m_feed->arrivals().size() < 9 && Clock::now() - start < 10s)
            std::this_thread::sleep_for(10ms);
        ASSERT_GE(m_feed->arrivals().size(), 9u);
    }

    void TearDown() override
    {
        m_engine.shutdown();
        if (m_feed)
            m_engine.removeListener(*m_feed);
    }

    uint16_t port() const { return m_endpoint->port(); }

    // While attack runs (it returns when its clients are done), a normal client's scrape is
    // answered within bound; and over the attack every hop's records kept coming about every
    // round, none of them held up in the sink.
    void expectProbingAndAnswersGoOn(const std::function<void(std::atomic<bool>& inPlace)>& attack, milliseconds bound)
    {
        std::atomic<bool> inPlace{false};
        const auto start = Clock::now();
        std::thread attacker([&] {
            attack(inPlace);
            inPlace = true;
        });
        while (!inPlace.load())
            std::this_thread::sleep_for(5ms);
        const test::HttpAnswer answer = test::httpGet(port(), "/metrics", bound + 10s);
        attacker.join();
        const auto end = Clock::now();

        EXPECT_TRUE(answer.complete);
        EXPECT_EQ(answer.status, 200);
        EXPECT_NE(answer.body.find("tarvelin_probes_sent_total{target=\"game.netlab.test\""), std::string::npos);
        EXPECT_LE(answer.ms, double(bound.count())) << "the normal client's wait, ms";

        const auto seconds = std::chrono::duration<double>(end - start).count();
        for (uint16_t hop = 1; hop <= 3; ++hop) {
            const auto times = m_feed->arrivalsOf(hop, start, end);
            EXPECT_GE(double(times.size()), 0.5 * seconds / std::chrono::duration<double>(kRound).count())
                << "hop " << hop << ": records over " << seconds << " s";
            EXPECT_LE(test::longestGap(times, start, end), kLongestProbeGap) << "hop " << hop;
        }
        Clock::duration longestInSink{0};
        for (const auto& a : m_feed->arrivals())
            longestInSink = std::max(longestInSink, a.inSink);
        EXPECT_LE(longestInSink, kLongestInSink);
    }

    Engine m_engine;
    std::unique_ptr<MetricsEndpoint> m_endpoint;
    std::unique_ptr<test::ProbeFeed> m_feed;
};

// Headers trickled a line at a time, more connections than workers: each is cut off once its
// request time-out has passed, however it keeps sending.
TEST_F(HostileClients, SlowHeadersAreCutOffAtTheRequestTimeout)
{
    constexpr int kSlow = MetricsEndpoint::kWorkers + 16;
    std::vector<Clock::duration> lasted;
    expectProbingAndAnswersGoOn(
        [&](std::atomic<bool>& inPlace) {
            const Connections c(port(), kSlow);
            const auto start = Clock::now();
            std::vector<Clock::time_point> endedAt(c.size());
            for (size_t i = 0; i < c.size(); ++i)
                c.send(i, "GET /metrics HTTP/1.1\r\n");
            inPlace = true;
            size_t open = c.size();
            while (open > 0 && Clock::now() - start < 4 * kTimeout + kSlack) {
                for (size_t i = 0; i < c.size(); ++i) {
                    if (endedAt[i] != Clock::time_point{})
                        continue;
                    if (!c.send(i, "X-Slow: yes\r\n") || c.ended(i)) {
                        endedAt[i] = Clock::now();
                        --open;
                    }
                }
                std::this_thread::sleep_for(100ms);
            }
            for (const auto t : endedAt)
                lasted.push_back(t == Clock::time_point{} ? Clock::now() - start : t - start);
        },
        answerBound(kSlow));
    ASSERT_EQ(lasted.size(), size_t(kSlow));
    // The first kWorkers are cut after one time-out, the rest after the next.
    std::sort(lasted.begin(), lasted.end());
    EXPECT_LE(lasted.back(), 2 * kTimeout + kSlack) << "the slowest connection was held that long";
}

// Waves of clients sending random bytes, for kAttack: each answered 400 or closed at once.
TEST_F(HostileClients, GarbageIsAnsweredAtOnce)
{
    constexpr int kClients = 50;
    int clients = 0;
    int refused = 0;
    expectProbingAndAnswersGoOn(
        [&](std::atomic<bool>& inPlace) {
            std::mt19937 random(26);
            std::string garbage(16384, '\0');
            const auto start = Clock::now();
            while (Clock::now() - start < kAttack) {
                const Connections c(port(), kClients);
                for (size_t i = 0; i < c.size(); ++i) {
                    for (char& b : garbage)
                        b = char(random());
                    c.send(i, garbage);
                }
                inPlace = true;
                for (size_t i = 0; i < c.size(); ++i) {
                    ++clients;
                    pollfd p{c.fds()[i], POLLIN, 0};
                    char head[16] = {};
                    if (poll(&p, 1, int((kTimeout + kSlack).count())) != 1)
                        continue;
                    const ssize_t n = recv(c.fds()[i], head, sizeof head - 1, 0);
                    refused += n <= 0 || std::string_view(head).starts_with("HTTP/1.0 400") ||
                               std::string_view(head).starts_with("HTTP/1.1 400");
                }
            }
        },
        answerBound(0));
    EXPECT_GE(clients, kClients);
    EXPECT_EQ(refused, clients) << "each garbage client is answered 400 or closed";
}

// Waves of clients sending headers without end, for kAttack: the server stops each at its
// request size and ends the connection; its memory does not follow the streams.
TEST_F(HostileClients, EndlessHeadersStopAtTheRequestSize)
{
    constexpr int kClients = 20;
    constexpr size_t kMostEach = size_t(16) << 20;  // the stream each client would send
    const long before = residentKib();
    size_t clients = 0;
    size_t cut = 0;
    expectProbingAndAnswersGoOn(
        [&](std::atomic<bool>& inPlace) {
            const std::string line = "X-Long: " + std::string(1000, 'a') + "\r\n";
            const auto start = Clock::now();
            while (Clock::now() - start < kAttack) {
                const Connections c(port(), kClients);
                std::vector<size_t> sent(c.size(), 0);
                std::vector<bool> done(c.size(), false);
                for (size_t i = 0; i < c.size(); ++i)
                    c.send(i, "GET /metrics HTTP/1.1\r\n");
                inPlace = true;
                const auto wave = Clock::now();
                size_t open = c.size();
                while (open > 0 && Clock::now() - wave < kTimeout + kSlack) {
                    for (size_t i = 0; i < c.size(); ++i) {
                        if (done[i])
                            continue;
                        const ssize_t n = ::send(c.fds()[i], line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                        if (n > 0)
                            sent[i] += size_t(n);
                        if ((n < 0 && errno != EAGAIN) || sent[i] >= kMostEach || (n < 0 && c.ended(i))) {
                            done[i] = true;
                            cut += sent[i] < kMostEach;
                            --open;
                        }
                    }
                    std::this_thread::sleep_for(1ms);
                }
                clients += c.size();
            }
        },
        answerBound(0));
    EXPECT_GE(clients, size_t(kClients));
    EXPECT_EQ(cut, clients) << "each endless stream ended by the server";
    EXPECT_LT(residentKib() - before, 64 * 1024) << "KiB more resident memory";
}

// Hundreds of connections that never say a word.
TEST_F(HostileClients, HundredsOfSilentConnections)
{
    constexpr int kSilent = 300;
    size_t opened = 0;
    expectProbingAndAnswersGoOn(
        [&](std::atomic<bool>& inPlace) {
            const Connections c(port(), kSilent);
            opened = c.size();
            inPlace = true;
            std::this_thread::sleep_for(3 * kTimeout);
        },
        // They wait in the kernel until they say something: nobody is ahead of the normal client.
        m_endpoint->defersAccept() ? answerBound(0) : answerBound(kSilent));
    EXPECT_EQ(opened, size_t(kSilent)) << "every connection was taken (the kernel's listen queue)";
    EXPECT_TRUE(m_endpoint->defersAccept());
}

// Clients that ask and never read the answer, with the least receive buffer the kernel gives.
TEST_F(HostileClients, ClientsThatNeverRead)
{
    constexpr int kClients = 100;
    expectProbingAndAnswersGoOn(
        [&](std::atomic<bool>& inPlace) {
            const Connections c(port(), kClients, 1);
            for (size_t i = 0; i < c.size(); ++i)
                c.send(i, "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
            inPlace = true;
            std::this_thread::sleep_for(2 * kTimeout);
        },
        answerBound(kClients));
}

}  // namespace
}  // namespace tarvelin
