// The report against its peer: Debian's mtr in report mode and Tarvelin's report, both in JSON,
// on the same emulated route. The same hop numbers and addresses, the same silent hop, the loss
// within one packet and the averages within 1 ms per hop.
#include "netlab/NetLabTest.h"
#include "report/Program.h"
#include "report/ReportRoute.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace tarvelin::test {
namespace {

namespace fs = std::filesystem;
using netlab::lab;

constexpr int kCount = 10;

// The emulator answers from a thread of the test process: on a busy machine it wakes late now
// and then, and the tool that happens to be running sees a late answer. The averages are
// compared within 1 ms, widened by three standard errors of mtr's mean (its standard deviation
// tells how noisy its run was), and the pair of runs is made again, up to three times in all,
// while only the averages disagree. Hops, addresses, silent hops and loss must agree every time.
constexpr int kAttempts = 3;

struct Runs {
    nlohmann::json ours;
    nlohmann::json theirs;
};

// One run of each, the lab's counters zeroed before each so that both meet the same losses.
// -n: addresses only; -G 1: mtr waits one second for late answers after its last round.
Runs runBoth(const std::string& mtr, const fs::path& settings)
{
    lab().setScenario(reportScenario());
    const ProgramRun ours = runProgram({"--report", kGameAddress, "--format", "json", "--count",
                                        std::to_string(kCount), "--interval", "0.1", "--settings", settings.string()});
    EXPECT_EQ(ours.exitCode, 0) << ours.err;
    lab().setScenario(reportScenario());
    const ProgramRun theirs = runCommand(mtr, {"--report", "--json", "-n", "-c", std::to_string(kCount), "-i", "0.1",
                                               "-G", "1", "-m", "8", kGameAddress});
    EXPECT_EQ(theirs.exitCode, 0) << theirs.err;
    return {nlohmann::json::parse(ours.out, nullptr, false), nlohmann::json::parse(theirs.out, nullptr, false)};
}

TEST(MtrPeer, SameRouteLossAndAveragesAsMtr)
{
    NETLAB_REQUIRE();
    const std::string mtr = findCommand("mtr");
    if (mtr.empty())
        GTEST_SKIP() << "mtr is missing (Debian package mtr-tiny)";
    const fs::path dir = fs::temp_directory_path() / ("tarvelin-peer-" + std::to_string(::getpid()));
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removeDir(&dir, [](const fs::path* p) {
        fs::remove_all(*p);
    });
    const fs::path settings = writeReportSettings(dir);

    std::vector<std::string> averagesApart;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        averagesApart.clear();
        const Runs runs = runBoth(mtr, settings);
        ASSERT_FALSE(runs.ours.is_discarded());
        ASSERT_FALSE(runs.theirs.is_discarded());
        const nlohmann::json& ourHops = runs.ours["hops"];
        const nlohmann::json& theirHubs = runs.theirs["report"]["hubs"];
        ASSERT_EQ(ourHops.size(), theirHubs.size()) << runs.ours.dump() << runs.theirs.dump();
        ASSERT_EQ(ourHops.size(), 4u);
        for (size_t i = 0; i < ourHops.size(); ++i) {
            const nlohmann::json& our = ourHops[i];
            const nlohmann::json& their = theirHubs[i];
            const std::string both = "hop " + std::to_string(i + 1) + ": " + our.dump() + " / " + their.dump();
            SCOPED_TRACE(both);
            EXPECT_EQ(our["hop"], their["count"].get<int>());
            const bool theirSilent = their["host"] == "???";
            EXPECT_EQ(our["silent"].get<bool>(), theirSilent);
            if (theirSilent)
                continue;
            EXPECT_EQ(our["address"], their["host"]);
            const int sent = their["Snt"].get<int>();
            EXPECT_EQ(our["sent"].get<int>(), sent);
            const double theirLost = their["Loss%"].get<double>() * sent / 100.0;
            const int ourLost = our["sent"].get<int>() - our["received"].get<int>();
            EXPECT_LE(std::abs(ourLost - theirLost), 1.0);
            const double noise = 3.0 * their["StDev"].get<double>() / std::sqrt(static_cast<double>(sent));
            if (std::abs(our["averageMs"].get<double>() - their["Avg"].get<double>()) > 1.0 + noise)
                averagesApart.push_back(both);
        }
        if (averagesApart.empty() || HasFatalFailure())
            break;
    }
    EXPECT_TRUE(averagesApart.empty()) << "averages more than 1 ms apart in all " << kAttempts << " attempts; last:\n"
                                       << ::testing::PrintToString(averagesApart);
}

}  // namespace
}  // namespace tarvelin::test
