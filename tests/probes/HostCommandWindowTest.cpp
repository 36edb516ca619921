// Ping and Traceroute through the real main window, offscreen, over the test network: the rows
// and states a user sees, an abort from the toolbar, and closing the window during a trace.
// With TARVELIN_SCREENSHOTS set to a directory, the finished Ping and trace are saved there as
// ping.png and trace.png.
#include "LabScenario.h"
#include "app/CommandIds.h"
#include "results/Columns.h"
#include "shared/Options.h"
#include "app/ui/MainWindow.h"
#include "shared/ui/UiThread.h"
#include "netlab/NetLabTest.h"
#include "support/GuiTestEnvironment.h"
#include "support/MainWindowFixture.h"
#include "support/ResultRows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace tarvelin::test {
namespace {

using namespace std::chrono_literals;
using netlab::lab;

constexpr int kTraceButtons[] = {cmd::kPing, cmd::kWhois, cmd::kPoll, cmd::kDnsLookup, cmd::kLinkTest};
constexpr const char* kLong = "203.0.113.50";  // a slow first router, then silent ones

class HostCommandWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        NETLAB_REQUIRE();
        netlab::Scenario s = probeScenario();
        std::vector<netlab::Node> hops = {netlab::router("192.0.2.60", "slowgw.netlab.test", 40)};
        for (int i = 61; i < 66; ++i)
            hops.push_back(netlab::silentRouter("192.0.2." + std::to_string(i)));
        s.routes.push_back({netlab::host(kLong, "long.netlab.test"), hops});
        lab().setScenario(s);

        m_app.open(MainWindowUnderTest::Mode::Advanced);  // the list shows
        m_window->options().set(OptionId::MaxTimeout, 300);
        m_window->resize(760, 300);
    }

    void TearDown() override { m_app.close(); }

    void type(const char* host) { m_window->hostBox()->setEditText(QString::fromUtf8(host)); }
    // Serves the UI thread until the trace has ended and the window has taken in its end (its
    // status comes a moment before it).
    bool waitForTraceEnd()
    {
        const bool ended = pumpUntil([&] {
            return !m_window->engine().traceRunning() &&
                   m_window->state().buttonImage(cmd::kTraceroute) != image::kAbortTrace;
        });
        m_window->refreshNow();
        return ended;
    }
    void screenshot(const char* file)
    {
        const char* dir = std::getenv("TARVELIN_SCREENSHOTS");
        QApplication::processEvents();
        m_window->refreshNow();
        const QPixmap shot = m_window->grab();
        EXPECT_FALSE(shot.isNull());
        if (dir != nullptr && *dir != '\0') {
            EXPECT_TRUE(shot.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromUtf8(file))));
        }
    }

    MainWindowUnderTest m_app;
    std::unique_ptr<MainWindow>& m_window = m_app.window;
};

TEST_F(HostCommandWindow, PingShowsItsRow)
{
    type("game.netlab.test");
    EXPECT_TRUE(test::runAndWait(*m_window, cmd::kPing));
    EXPECT_EQ(m_window->statusText(), "Ping Success");
    ASSERT_EQ(m_window->rowCount(), 1);
    EXPECT_EQ(m_window->cell(0, column::kHostName), "game.netlab.test ");
    EXPECT_EQ(m_window->cell(0, column::kAddress), "203.0.113.10 ");
    EXPECT_NE(m_window->iconIndex(0), 7);
    EXPECT_EQ(m_window->hostBox()->itemText(0), "game.netlab.test") << "the host moved to the top";
    screenshot("ping.png");
}

TEST_F(HostCommandWindow, TraceFillsTheListAndGivesTheButtonsBack)
{
    type("game.netlab.test");
    EXPECT_TRUE(test::runAndWait(*m_window, cmd::kTraceroute));
    ASSERT_TRUE(waitForTraceEnd());
    EXPECT_EQ(m_window->statusText(), "Traceroute successful");
    ASSERT_EQ(m_window->rowCount(), 3);
    const char* names[] = {"gw.netlab.test ", "core.netlab.test ", "game.netlab.test "};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_window->cell(i, column::kHostName), names[i]);
        EXPECT_EQ(m_window->cell(i, column::kHop), std::to_string(i + 1));
    }
    EXPECT_EQ(m_window->buttonImage(cmd::kTraceroute), image::kTraceRoute);
    for (int b : kTraceButtons)
        EXPECT_TRUE(m_window->state().isButtonEnabled(b)) << b;
    EXPECT_FALSE(m_window->engine().traceRunning());
    screenshot("trace.png");
}

// The Options dialog's TCP probe: the same route, the destination answering on its port (a
// reset), every router by its time exceeded; no raw socket is needed.
TEST_F(HostCommandWindow, TcpTraceFillsTheSameRoute)
{
    m_window->options().setProbeKind({ProbeProtocol::Tcp, 443});
    type("game.netlab.test");
    EXPECT_TRUE(test::runAndWait(*m_window, cmd::kTraceroute));
    ASSERT_TRUE(waitForTraceEnd());
    EXPECT_EQ(m_window->statusText(), "Traceroute successful");
    ASSERT_EQ(m_window->rowCount(), 3);
    const std::string addresses[] = {std::string(kGateway) + " ", std::string(kCore) + " ", std::string(kGame) + " "};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_window->cell(i, column::kAddress), addresses[i]) << i;
    screenshot("trace-tcp.png");
}

TEST_F(HostCommandWindow, TracerouteButtonAbortsARunningTrace)
{
    type("long.netlab.test");
    EXPECT_TRUE(test::runAndWait(*m_window, cmd::kTraceroute));
    ASSERT_TRUE(pumpUntil([&] { return m_window->rowCount() >= 1; }));
    for (int b : kTraceButtons)
        EXPECT_FALSE(m_window->state().isButtonEnabled(b)) << b;
    m_window->refreshNow();
    EXPECT_EQ(m_window->buttonImage(cmd::kTraceroute), image::kAbortTrace);
    const int rowsAtAbort = m_window->rowCount();
    EXPECT_TRUE(test::runAndWait(*m_window, cmd::kTraceroute));
    ASSERT_TRUE(waitForTraceEnd());
    EXPECT_EQ(m_window->statusText(), "Traceroute aborted");
    EXPECT_EQ(m_window->buttonImage(cmd::kTraceroute), image::kTraceRoute);
    for (int b : kTraceButtons)
        EXPECT_TRUE(m_window->state().isButtonEnabled(b)) << b;
    // A hop that arrives while the window aborts is given up: the list stays as it was.
    ASSERT_EQ(m_window->rowCount(), rowsAtAbort);
    for (int i = 0; i < rowsAtAbort; ++i)
        EXPECT_EQ(m_window->cell(i, column::kHop), std::to_string(i + 1));
}

TEST_F(HostCommandWindow, ClosingDuringATraceEndsTheWorker)
{
    type("long.netlab.test");
    EXPECT_TRUE(test::runAndWait(*m_window, cmd::kTraceroute));
    ASSERT_TRUE(pumpUntil([&] { return m_window->rowCount() >= 1; }));
    ASSERT_TRUE(m_window->engine().traceRunning());
    const auto before = std::chrono::steady_clock::now();
    m_window->close();
    m_window.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    // The worker is gone: nothing more is sent on the route.
    const uint32_t sent = lab().requestsTo(kLong);
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(lab().requestsTo(kLong), sent);
}

// A command that waits on the network leaves the window serving: a timer of the UI thread fires
// while a Ping waits on a silent host with the longest time-out, no second command is taken
// meanwhile, and closing the window ends the wait at once instead of sitting out 65 s.
TEST_F(HostCommandWindow, WindowServesWhileAPingWaitsAndClosingEndsTheWait)
{
    m_window->options().set(OptionId::MaxTimeout, 65535);
    type(kSilent);
    m_window->runCommand(cmd::kPing);
    ASSERT_TRUE(m_window->commandRunning());
    ASSERT_TRUE(pumpUntil([&] { return lab().requestsTo(kSilent) >= 1; }));

    int beats = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++beats; });
    heartbeat.start(10);
    EXPECT_TRUE(pumpUntil([&] { return beats >= 5; }, 10s)) << "the UI thread stopped serving";
    EXPECT_TRUE(m_window->commandRunning());

    m_window->runCommand(cmd::kDnsLookup);  // refused while the Ping waits
    EXPECT_EQ(m_window->statusText(), "Pinging ...");

    const auto before = std::chrono::steady_clock::now();
    m_window->close();
    ASSERT_TRUE(pumpUntil([&] { return !m_window->isVisible(); }, 20s));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s) << "the close sat out the echo's time-out";
    EXPECT_FALSE(m_window->commandRunning());
}

// Stop Poll and Abort Trace with the longest time-out take effect at once, whatever the wait.
TEST_F(HostCommandWindow, StopPollAndAbortTraceDoNotSitOutTheTimeOut)
{
    m_window->options().set(OptionId::MaxTimeout, 65535);
    test::addShownRow(*m_window, std::string("silent \t") + kSilent + " \t \t1ms", 0);
    m_window->runCommand(cmd::kPoll);
    ASSERT_TRUE(pumpUntil([&] { return lab().requestsTo(kSilent) >= 1; }));
    auto before = std::chrono::steady_clock::now();
    m_window->runCommand(cmd::kPoll);
    EXPECT_FALSE(m_window->engine().pollRunning());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);

    type("long.netlab.test");
    EXPECT_TRUE(test::runAndWait(*m_window, cmd::kTraceroute));
    ASSERT_TRUE(pumpUntil([&] { return lab().requestsAt("192.0.2.61") >= 1; }));  // in a silent hop's wait
    before = std::chrono::steady_clock::now();
    EXPECT_TRUE(test::runAndWait(*m_window, cmd::kTraceroute, 20s));  // the abort
    // The abort returns at once; the trace ends within its current wait.
    EXPECT_TRUE(waitForTraceEnd());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
    EXPECT_FALSE(m_window->engine().traceRunning());
    EXPECT_EQ(m_window->statusText(), "Traceroute aborted");
}

}  // namespace
}  // namespace tarvelin::test
