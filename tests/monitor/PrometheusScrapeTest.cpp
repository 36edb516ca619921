// A real Prometheus (Debian's /usr/bin/prometheus, started here with its own configuration and
// storage on a free port of the test network's loopback) scrapes the metrics feed of the built
// program's `--monitor --listen` every second while it polls a route whose second hop loses every
// fifth probe: its HTTP API then gives that hop's loss as 20 % within a few points, the other
// hops' as none, and the destination's median time from the histogram; promtool finds nothing
// wrong with the program's text.
#include "Child.h"
#include "Http.h"
#include "netlab/NetLab.h"
#include "netlab/NetLabTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kPrometheus = "/usr/bin/prometheus";
constexpr double kEmulatedLoss = 0.2;

// Prometheus running on its own port with a scrape job for the feed.
class Prometheus final {
public:
    Prometheus(uint16_t feedPort, const std::string& folder) : m_port(test::freePort())
    {
        const std::string config = folder + "/prometheus.yml";
        test::writeFile(config, "global:\n"
                                "  scrape_interval: 1s\n"
                                "  scrape_timeout: 1s\n"
                                "scrape_configs:\n"
                                "  - job_name: tarvelin\n"
                                "    static_configs:\n"
                                "      - targets: ['127.0.0.1:" +
                                    std::to_string(feedPort) + "']\n");
        m_log = folder + "/prometheus.log";
        m_process = std::make_unique<test::BackgroundProcess>(
            std::vector<std::string>{kPrometheus, "--config.file=" + config, "--storage.tsdb.path=" + folder + "/data",
                                     "--web.listen-address=127.0.0.1:" + std::to_string(m_port), "--log.level=warn"},
            m_log);
    }

    // Whether it answers /-/ready within limit.
    bool ready(std::chrono::seconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline && m_process->running()) {
            if (test::httpGet(m_port, "/-/ready", 1s).status == 200)
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // An instant query's single value; none when the result is empty or the query failed.
    std::optional<double> value(const std::string& query)
    {
        const test::HttpAnswer a =
            test::httpExchange("127.0.0.1", m_port,
                               "GET /api/v1/query?query=" + test::urlEncoded(query) + " HTTP/1.0\r\n\r\n", 5s);
        if (a.status != 200)
            return std::nullopt;
        const auto json = nlohmann::json::parse(a.body, nullptr, false);
        if (json.is_discarded() || json.value("status", "") != "success")
            return std::nullopt;
        const auto& result = json["data"]["result"];
        if (!result.is_array() || result.size() != 1)
            return std::nullopt;
        return std::stod(result[0]["value"][1].get<std::string>());
    }

    std::string log() const { return test::readFile(m_log); }

private:
    uint16_t m_port;
    std::string m_log;
    std::unique_ptr<test::BackgroundProcess> m_process;
};

TEST(PrometheusScrape, GivesTheLossOfTheLossyHop)
{
    NETLAB_REQUIRE();
    if (!std::filesystem::exists(kPrometheus))
        GTEST_SKIP() << "Prometheus is not installed (Debian package prometheus)";
    struct Hop {
        const char* address;
        const char* name;
    };
    const Hop hops[] = {{"192.0.2.61", "gw.netlab.test"}, {"198.51.100.62", "lossy.netlab.test"},
                        {"203.0.113.60", "game.netlab.test"}};
    netlab::Scenario s;
    s.routes.push_back({netlab::host(hops[2].address, hops[2].name, 20),
                        {netlab::router(hops[0].address, hops[0].name, 1),
                         netlab::router(hops[1].address, hops[1].name, 5, netlab::Loss::every(5))}});
    netlab::lab().setScenario(s);

    test::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string settings = folder.path() + "/TARVELIN.INI";
    test::writeFile(settings, "[Options]\nMaxTimeout=500\nPingRetries=1\n");
    // The recording goes to the test's folder, not the user's.
    ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    const std::string monitorLog = folder.path() + "/monitor.log";
    // Ten rounds a second: the monitor's hours in seconds.
    test::BackgroundProcess monitor({TARVELIN_PROGRAM, "--monitor", "game.netlab.test", "--listen", "127.0.0.1:0",
                                     "--interval", "0.1", "--no-notify", "--settings", settings},
                                    monitorLog);
    ASSERT_TRUE(monitor.started());
    // It tells where it listens, the port it was given.
    uint16_t feedPort = 0;
    for (const auto deadline = Clock::now() + 20s; feedPort == 0 && Clock::now() < deadline && monitor.running();) {
        const std::string log = test::readFile(monitorLog);
        const std::string told = "tarvelin: metrics at http://127.0.0.1:";
        if (const size_t at = log.find(told); at != std::string::npos && log.find("/metrics", at) != std::string::npos)
            feedPort = uint16_t(std::stoi(log.substr(at + told.size())));
        else
            std::this_thread::sleep_for(50ms);
    }
    ASSERT_NE(feedPort, 0) << test::readFile(monitorLog);
    Prometheus prometheus(feedPort, folder.path());
    ASSERT_TRUE(prometheus.ready(30s)) << prometheus.log();

    // Enough scrapes of a polled hop for a rate over them.
    const std::string lossy = "{job=\"tarvelin\",target=\"game.netlab.test\",hop=\"2\"}";
    const auto deadline = Clock::now() + 40s;
    while (Clock::now() < deadline &&
           prometheus.value("count_over_time(tarvelin_probes_sent_total" + lossy + "[1m])").value_or(0) < 8)
        std::this_thread::sleep_for(500ms);
    ASSERT_EQ(prometheus.value("up{job=\"tarvelin\"}"), 1.0) << prometheus.log();

    auto loss = [&](const std::string& labels) {
        return prometheus.value("increase(tarvelin_probes_lost_total" + labels + "[1m]) / increase(tarvelin_probes_sent_total" +
                                labels + "[1m])");
    };
    const std::optional<double> lossyLoss = loss(lossy);
    ASSERT_TRUE(lossyLoss) << prometheus.log();
    EXPECT_NEAR(*lossyLoss, kEmulatedLoss, 0.04);
    EXPECT_EQ(loss("{job=\"tarvelin\",hop=\"1\"}"), 0.0);
    EXPECT_EQ(loss("{job=\"tarvelin\",hop=\"3\"}"), 0.0);

    // The destination answers in 20 ms (and a little): its median lies in the bucket (20, 30] ms.
    const std::optional<double> median =
        prometheus.value("histogram_quantile(0.5, rate(tarvelin_round_trip_seconds_bucket{hop=\"3\"}[1m]))");
    ASSERT_TRUE(median);
    EXPECT_GT(*median, 0.02);
    EXPECT_LE(*median, 0.03);
    // The hop's name comes with the route.
    EXPECT_EQ(prometheus.value("tarvelin_route_hop_info{hop=\"2\",name=\"lossy.netlab.test\",destination=\"false\"}"),
              1.0);
    EXPECT_EQ(prometheus.value("tarvelin_route_hops{target=\"game.netlab.test\"}"), 3.0);


    // The program's own text passes Prometheus's checker.
    const test::HttpAnswer scrape = test::httpGet(feedPort, "/metrics", 5s);
    ASSERT_EQ(scrape.status, 200);
    const test::CommandResult check = test::runCommand({"/usr/bin/promtool", "check", "metrics"}, scrape.body);
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

}  // namespace
}  // namespace tarvelin
