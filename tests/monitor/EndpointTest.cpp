// The metrics feed over HTTP on loopback: GET /metrics answers the figures (and promtool passes
// them), nothing else is served or changed, start-up errors say why in one line, records and
// scrapes from many threads at once add up, and the endpoint stops at once with a client still
// connected.
#include "monitor/MetricsEndpoint.h"

#include "Child.h"
#include "Http.h"

#include <civetweb.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::unique_ptr<MetricsEndpoint> startOn(const std::string& listen)
{
    std::string error;
    const auto address = parseListenAddress(listen, error);
    EXPECT_TRUE(address) << error;
    if (!address)
        return nullptr;
    auto endpoint = MetricsEndpoint::start(*address, error);
    EXPECT_TRUE(endpoint) << error;
    return endpoint;
}

ProbeRecord probeOf(uint16_t hop, std::optional<uint32_t> micros)
{
    ProbeRecord r;
    r.target = "game.example";
    r.hop = hop;
    r.address = IpAddress::fromV4(htonl(0xc0000200u + hop));  // 192.0.2.hop
    r.roundTripMicros = micros;
    return r;
}

TEST(MetricsEndpoint, ServesTheFiguresAtGetMetrics)
{
    const auto endpoint = startOn("127.0.0.1:0");
    ASSERT_TRUE(endpoint);
    ASSERT_NE(endpoint->port(), 0) << "port 0 is any free port, reported as bound";
    EXPECT_EQ(endpoint->address().text(), "127.0.0.1:" + std::to_string(endpoint->port()));
    endpoint->onProbe(probeOf(1, 2000));
    endpoint->onProbe(probeOf(1, std::nullopt));

    const test::HttpAnswer answer = test::httpGet(endpoint->port(), "/metrics");
    ASSERT_TRUE(answer.complete) << answer.head;
    EXPECT_EQ(answer.status, 200) << answer.head;
    EXPECT_NE(answer.head.find("Content-Type: text/plain"), std::string::npos) << answer.head;
    EXPECT_NE(answer.body.find("tarvelin_probes_lost_total{target=\"game.example\",probe=\"icmp\",hop=\"1\","
                               "address=\"192.0.2.1\"} 1\n"),
              std::string::npos)
        << answer.body;
    EXPECT_NE(answer.body.find("tarvelin_build_info{version=\"" + MetricsEndpoint::defaultVersion() + "\"} 1"),
              std::string::npos);
    // What the server library says of itself comes along.
    EXPECT_NE(answer.body.find("exposer_scrapes_total"), std::string::npos);
    // A query string changes nothing.
    EXPECT_EQ(test::httpGet(endpoint->port(), "/metrics?debug=1").status, 200);

    if (!std::filesystem::exists("/usr/bin/promtool"))
        GTEST_SKIP() << "promtool is not installed (Debian package prometheus)";
    const test::CommandResult check = test::runCommand({"/usr/bin/promtool", "check", "metrics"}, answer.body);
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output, "");
}

struct RequestCase {
    const char* name;
    const char* request;  // sent as it stands
    int status;
    const char* inAnswer;  // a text the whole answer holds
};

class ReadOnlyTable : public ::testing::TestWithParam<RequestCase> {};

TEST_P(ReadOnlyTable, AnswersOnlyGetMetrics)
{
    const RequestCase& c = GetParam();
    const auto endpoint = startOn("127.0.0.1:0");
    ASSERT_TRUE(endpoint);
    endpoint->onProbe(probeOf(1, 2000));
    const test::HttpAnswer answer = test::httpExchange("127.0.0.1", endpoint->port(), c.request);
    ASSERT_TRUE(answer.complete) << "no answer in time";
    EXPECT_EQ(answer.status, c.status) << answer.head;
    EXPECT_NE((answer.head + "\r\n\r\n" + answer.body).find(c.inAnswer), std::string::npos)
        << answer.head << "\n\n" << answer.body;
    if (c.status != 200) {
        EXPECT_EQ(answer.body.find("tarvelin_"), std::string::npos) << "no figures outside GET /metrics";
    }
    // And the figures are as they were.
    EXPECT_NE(test::httpGet(endpoint->port(), "/metrics").body.find("tarvelin_probes_sent_total{target=\"game.example\""
                                                                     ",probe=\"icmp\",hop=\"1\",address=\"192.0.2.1\"} 1"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ReadOnlyTable,
    ::testing::Values(
        RequestCase{"Get", "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n", 200, "tarvelin_probes_sent_total"},
        RequestCase{"HttpOneZero", "GET /metrics HTTP/1.0\r\n\r\n", 200, "tarvelin_probes_sent_total"},
        RequestCase{"IndexPageLinksTheMetrics", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", 200, "<a href=\"/metrics\">"},
        RequestCase{"Post", "POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", 405, "Allow: GET"},
        RequestCase{"Put", "PUT /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}", 405, "Allow: GET"},
        RequestCase{"Delete", "DELETE /metrics HTTP/1.1\r\nHost: x\r\n\r\n", 405, "Allow: GET"},
        RequestCase{"PostToIndex", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 405, "Allow: GET"},
        RequestCase{"HeadGetsNoBody", "HEAD /metrics HTTP/1.1\r\nHost: x\r\n\r\n", 405, "Allow: GET"},
        RequestCase{"Options", "OPTIONS /metrics HTTP/1.1\r\nHost: x\r\n\r\n", 405, "Allow: GET"},
        RequestCase{"OtherPath", "GET /config HTTP/1.1\r\nHost: x\r\n\r\n", 404, "the metrics are at /metrics"},
        RequestCase{"BelowMetrics", "GET /metrics/anything HTTP/1.1\r\nHost: x\r\n\r\n", 404, "Not Found"},
        RequestCase{"OutOfTheRoot", "GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404, "Not Found"},
        RequestCase{"EncodedPath", "GET /%6detrics/../etc HTTP/1.1\r\nHost: x\r\n\r\n", 404, "Not Found"},
        RequestCase{"NotHttp", "HELLO\r\n\r\n", 400, "Bad Request"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MetricsEndpoint, HeadAndErrorsAnswerWithoutABodyForHead)
{
    const auto endpoint = startOn("127.0.0.1:0");
    ASSERT_TRUE(endpoint);
    const test::HttpAnswer head = test::httpExchange("127.0.0.1", endpoint->port(), "HEAD / HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(head.status, 405);
    EXPECT_EQ(head.body, "");
}

// Start-up errors: one line saying where and why.
TEST(MetricsEndpoint, SaysWhyItCannotListen)
{
    const auto first = startOn("127.0.0.1:0");
    ASSERT_TRUE(first);
    std::string error;
    const ListenAddress taken{IpAddress::fromV4(htonl(INADDR_LOOPBACK)), first->port()};
    EXPECT_FALSE(MetricsEndpoint::start(taken, error));
    EXPECT_EQ(error, "--listen " + taken.text() + ": cannot listen there: address already in use");

    // An address of no interface here (the documentation range).
    const ListenAddress elsewhere{*IpAddress::parse("192.0.2.1"), 0};
    EXPECT_FALSE(MetricsEndpoint::start(elsewhere, error));
    EXPECT_EQ(error, "--listen 192.0.2.1:0: cannot listen there: cannot assign requested address");

    // Each free port asked for is another.
    const auto second = startOn("127.0.0.1:0");
    ASSERT_TRUE(second);
    EXPECT_NE(second->port(), first->port());
    // A port given is the one taken.
    const uint16_t chosen = test::freePort();
    const auto third = startOn("127.0.0.1:" + std::to_string(chosen));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->port(), chosen);
    EXPECT_EQ(test::httpGet(chosen, "/metrics").status, 200);
}

TEST(MetricsEndpoint, Ipv6ListensOrSaysTheLibraryCannot)
{
    std::string error;
    const auto endpoint = MetricsEndpoint::start({*IpAddress::parse("::1"), 0}, error);
    if (mg_check_feature(8) == 0) {
        EXPECT_FALSE(endpoint);
        EXPECT_EQ(error, "--listen [::1]:0: the HTTP server library here (civetweb) was built without IPv6: listen on "
                         "an IPv4 address such as 127.0.0.1:0");
        return;
    }
    ASSERT_TRUE(endpoint) << error;
    EXPECT_EQ(test::httpGet(endpoint->port(), "/metrics", 10s, "::1").status, 200);
}

// Records from several probing threads while several clients scrape: every probe counted once,
// every scrape answered (ThreadSanitizer watches the figures' lock).
TEST(MetricsEndpoint, RecordsAndScrapesAtOnceAddUp)
{
    const auto endpoint = startOn("127.0.0.1:0");
    ASSERT_TRUE(endpoint);
    constexpr int kProbers = 4;
    constexpr int kProbesEach = 2000;
    std::atomic<bool> probing{true};
    std::atomic<int> answered{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> scrapers;
    for (int i = 0; i < 4; ++i)
        scrapers.emplace_back([&] {
            while (probing.load()) {
                const test::HttpAnswer a = test::httpGet(endpoint->port(), "/metrics");
                (a.status == 200 && a.complete ? answered : failed)++;
            }
        });
    std::vector<std::thread> probers;
    for (int p = 0; p < kProbers; ++p)
        probers.emplace_back([&, p] {
            for (int i = 0; i < kProbesEach; ++i) {
                endpoint->onProbe(probeOf(uint16_t(1 + p), i % 4 == 0 ? std::nullopt : std::optional<uint32_t>(1000 + i)));
                if (i % 100 == 0)
                    std::this_thread::sleep_for(1ms);
            }
        });
    for (std::thread& t : probers)
        t.join();
    probing = false;
    for (std::thread& t : scrapers)
        t.join();
    EXPECT_GT(answered.load(), 0);
    EXPECT_EQ(failed.load(), 0);
    const std::string body = test::httpGet(endpoint->port(), "/metrics").body;
    for (int p = 0; p < kProbers; ++p) {
        const std::string labels = "{target=\"game.example\",probe=\"icmp\",hop=\"" + std::to_string(1 + p) +
                                   "\",address=\"192.0.2." + std::to_string(1 + p) + "\"}";
        EXPECT_NE(body.find("tarvelin_probes_sent_total" + labels + " " + std::to_string(kProbesEach) + "\n"),
                  std::string::npos)
            << p;
        EXPECT_NE(body.find("tarvelin_probes_lost_total" + labels + " " + std::to_string(kProbesEach / 4) + "\n"),
                  std::string::npos)
            << p;
    }
}

// A client that connected and said nothing does not hold the end up beyond its time-out.
TEST(MetricsEndpoint, StopsWithAClientConnected)
{
    auto endpoint = startOn("127.0.0.1:0");
    ASSERT_TRUE(endpoint);
    const int silent = test::connectTo("127.0.0.1", endpoint->port());
    ASSERT_GE(silent, 0);
    const int halfRequest = test::connectTo("127.0.0.1", endpoint->port());
    ASSERT_GE(halfRequest, 0);
    ASSERT_GT(send(halfRequest, "GET /metrics HTTP/1.1\r\n", 23, MSG_NOSIGNAL), 0);
    std::this_thread::sleep_for(100ms);
    const auto start = Clock::now();
    endpoint.reset();
    EXPECT_LT(Clock::now() - start, 3s);
    close(silent);
    close(halfRequest);
}

}  // namespace
}  // namespace tarvelin
