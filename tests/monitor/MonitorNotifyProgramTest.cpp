// The headless monitor, the built program run on the emulated route, with a session bus of the
// test's own and a notification service on it: a loss burst at the host becomes a desktop
// notification and its end replaces it, beside the lines on standard error; the settings file's
// rules and switch apply, and the command line goes over them.
#include "netlab/NetLabTest.h"
#include "report/Program.h"
#include "report/ReportRoute.h"
#include "support/FakeNotifications.h"
#include "support/GuiTestEnvironment.h"
#include "support/SessionBus.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace tarvelin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using netlab::lab;

constexpr const char* kBursty = "203.0.113.40";

class MonitorNotify : public netlab::LabTest {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        if (IsSkipped())
            return;
        if (m_bus.address().empty())
            GTEST_SKIP() << "no session bus of the test's own: " << m_bus.error();
        m_dir = fs::temp_directory_path() / ("tarvelin-monitor-notify-" + std::to_string(::getpid()));
        m_settings = writeReportSettings(m_dir);
    }
    void TearDown() override
    {
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }

    // Runs the monitor on a host that loses four requests in a row (after the trace's), until
    // SIGTERM once it has been sent 52 (the burst cleared by then); lines go into the settings
    // file, host is what --monitor is given.
    ProgramRun monitor(const std::string& lines, std::vector<std::string> more = {},
                       const std::string& host = "bursty.netlab.test")
    {
        netlab::Scenario s = reportScenario();
        s.routes.push_back({netlab::host(kBursty, "bursty.netlab.test", 1, netlab::Loss::of({40, 41, 42, 43})),
                            {netlab::router(kGateway, "gw.netlab.test", 1)}});
        lab().setScenario(s);
        std::ofstream(m_settings, std::ios::app) << lines;
        ProgramOptions options;
        options.environment = {"DBUS_SESSION_BUS_ADDRESS=" + m_bus.address()};
        bool sent = false;
        options.whileRunning = [&](pid_t pid) {
            if (!sent && lab().requestsAt(kBursty) >= 52) {
                ::kill(pid, SIGTERM);
                sent = true;
            }
        };
        std::vector<std::string> args = {"--monitor", host, "--settings", m_settings.string(),
                                          "--interval", "0.05"};
        args.insert(args.end(), more.begin(), more.end());
        const ProgramRun run = runProgram(args, options);
        EXPECT_TRUE(sent) << run.err;
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run;
    }

    SessionBus m_bus;
    fs::path m_dir;
    fs::path m_settings;
};

TEST_F(MonitorNotify, TheBurstOnTheDesktopAndOnStandardError)
{
    NETLAB_REQUIRE();
    FakeNotifications service(m_bus.address());
    ASSERT_TRUE(service.serving());
    // A game server of the settings file, named as the user names it.
    const ProgramRun run = monitor("[GameServers]\n0=Bursty (bursty.netlab.test),1\n", {}, "bursty");
    EXPECT_NE(run.err.find("tarvelin: alert: 203.0.113.40: 3 bad probes in a row (3 lost)\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("tarvelin: cleared: 203.0.113.40 answered 5 probes in a row within 200 ms\n"),
              std::string::npos)
        << run.err;
    ASSERT_TRUE(service.waitForCalls(QStringLiteral("Notify"), 2, 5s));
    const std::vector<NotificationCall> notify = service.calls(QStringLiteral("Notify"));
    ASSERT_EQ(notify.size(), 2u);
    EXPECT_EQ(notify[0].args[0].toString(), "Tarvelin");
    EXPECT_EQ(notify[0].args[4].toString(), "Bursty (203.0.113.40) is losing probes: 3 in a row");
    EXPECT_EQ(notify[0].args[6].toMap().value("urgency").toInt(), 2);
    EXPECT_EQ(notify[1].args[1].toUInt(), notify[0].answer) << "the clearing replaces the alert";
    EXPECT_EQ(notify[1].args[4].toString(), "Bursty (203.0.113.40) answers again within 200 ms");
    EXPECT_TRUE(service.calls(QStringLiteral("CloseNotification")).empty()) << "nothing raised at the end";
}

TEST_F(MonitorNotify, TheSettingsFilesRulesAndSwitchAndTheCommandLineOverThem)
{
    NETLAB_REQUIRE();
    FakeNotifications service(m_bus.address());
    ASSERT_TRUE(service.serving());
    // The file's rules: four bad probes raise it, and it stays off the desktop.
    const ProgramRun quiet = monitor("AlertBadInARow=4\nAlertNotify=0\n");
    EXPECT_NE(quiet.err.find("tarvelin: alert: 203.0.113.40: 4 bad probes in a row (4 lost)\n"), std::string::npos)
        << quiet.err;
    EXPECT_TRUE(service.calls().empty());

    // The command line over them, for the run only: no limit on answers, and --no-notify where
    // the file would notify.
    writeReportSettings(m_dir);
    const ProgramRun flags = monitor("AlertMs=150\n", {"--alert-ms", "0", "--no-notify"});
    EXPECT_NE(flags.err.find("tarvelin: cleared: 203.0.113.40 answered 5 probes in a row\n"), std::string::npos)
        << flags.err;
    EXPECT_TRUE(service.calls().empty());
    std::ifstream file(m_settings);
    const std::string kept((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "[Options]\nMaxTimeout=200\nPingRetries=2\nMaxHops=8\nAlertMs=150\n") << "never written back";
}

}  // namespace
}  // namespace tarvelin::test
