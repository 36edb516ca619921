// Polling through the real main window, offscreen: the toolbar's Poll command, the stop with its
// status text and button picture, a stop from another thread, Copy, and a close while polling.
#include "app/CommandIds.h"
#include "results/Columns.h"
#include "shared/Options.h"
#include "app/ui/MainWindow.h"
#include "shared/ui/UiThread.h"
#include "netlab/NetLab.h"
#include "netlab/NetLabTest.h"
#include "results/PollStatistics.h"
#include "support/ResultRows.h"
#include "support/GuiTestEnvironment.h"
#include "support/MainWindowFixture.h"
#include "support/ShownList.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;
using test::pumpUntil;

const char* const kHosts[] = {"203.0.113.21", "203.0.113.22", "203.0.113.23"};

class PollWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        NETLAB_REQUIRE();
        netlab::Scenario s;
        for (const char* h : kHosts)
            s.routes.push_back({netlab::host(h, "", 3), {netlab::router("192.0.2.1", "", 1)}});
        netlab::lab().setScenario(s);

        m_app.open(test::MainWindowUnderTest::Mode::Advanced);  // the list and the Poll button show
        m_window->options().set(OptionId::MaxTimeout, 1000);  // read by the Poll command
        for (const char* h : kHosts)
            test::addShownRow(*m_window, std::string("host \t") + h + " \t \t3ms", 0);
    }

    void TearDown() override { m_app.close(); }

    uint32_t sent(int row)
    {
        const auto r = m_window->results().row(size_t(row));
        return r ? r->counts.sent : 0;
    }

    void clickPoll()
    {
        QToolButton* poll = m_window->button(cmd::kPoll);
        ASSERT_NE(poll, nullptr);
        ASSERT_TRUE(poll->isVisible());
        poll->click();
        QCoreApplication::processEvents();
        m_window->refreshNow();
    }

    test::MainWindowUnderTest m_app;
    std::unique_ptr<MainWindow>& m_window = m_app.window;
};

TEST_F(PollWindow, ToolbarPollRunsAndStopsWithHaltedStatus)
{
    EXPECT_EQ(m_window->buttonImage(cmd::kPoll), image::kPoll);
    clickPoll();
    EXPECT_TRUE(m_window->engine().pollRunning());
    EXPECT_EQ(m_window->buttonImage(cmd::kPoll), image::kStopPoll);
    ASSERT_TRUE(pumpUntil([&] { return sent(2) >= 3; }));

    clickPoll();
    EXPECT_FALSE(m_window->engine().pollRunning());
    EXPECT_EQ(m_window->statusText(), "Continuous ping halted");
    EXPECT_EQ(m_window->buttonImage(cmd::kPoll), image::kPoll);

    // The list shows the figures the engine wrote, and nothing moves after the stop.
    m_window->refreshNow();
    ASSERT_GE(test::shownRowCount(m_window->resultList()), 1);
    const auto first = [&](int column) { return test::shownText(m_window->resultList(), 0, column); };
    const QString packets = first(column::kPackets);
    EXPECT_TRUE(packets.startsWith(QString::number(sent(0)) + " / ")) << packets.toStdString();
    EXPECT_EQ(first(column::kLoss), "0%");
    // Two replies or more: the list's ninth column shows their jitter.
    EXPECT_TRUE(first(column::kJitter).endsWith("ms")) << first(column::kJitter).toStdString();
    EXPECT_EQ(m_window->iconIndex(0), 0);
    EXPECT_FALSE(pumpUntil([&] { return first(column::kPackets) != packets; }, 1s))
        << "the figures moved after the stop: " << first(column::kPackets).toStdString();
    EXPECT_EQ(m_window->statusText(), "Continuous ping halted");
}

TEST_F(PollWindow, StopFromAnotherThreadWhileTheWindowServes)
{
    clickPoll();
    ASSERT_TRUE(pumpUntil([&] { return sent(0) >= 2; }));

    // The Link Test stops polling from its own thread; the UI thread keeps serving meanwhile.
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        m_window->engine().stopPolling();
        done = true;
    });
    const bool returned = pumpUntil([&] { return done.load(); });
    stopper.join();
    ASSERT_TRUE(returned);
    m_window->refreshNow();
    EXPECT_FALSE(m_window->engine().pollRunning());
    EXPECT_EQ(m_window->statusText(), "Continuous ping halted");
    EXPECT_EQ(m_window->buttonImage(cmd::kPoll), image::kPoll);
}

TEST_F(PollWindow, CopyPutsTheTableOnTheClipboard)
{
    clickPoll();
    ASSERT_TRUE(pumpUntil([&] { return sent(2) >= 1; }));
    clickPoll();

    m_window->runCommand(cmd::kCopy);
    const QString copied = QGuiApplication::clipboard()->text();
    m_window->refreshNow();
    const QStringList lines = copied.split("\r\n");
    ASSERT_EQ(lines.size(), 5) << copied.toStdString();  // header, three rows, nothing after the last line end
    EXPECT_EQ(lines[4], "");
    // Every cell of the list stands under its column's title.
    const char* const titles[] = {"Host Name", "IP Address", "Hop", "Ping Time", "Ping Avg", "% Loss", "Pkts r/s", "Ping best/worst"};
    for (int c = 0; c < 8; ++c) {
        const qsizetype at = lines[0].indexOf(titles[c]);
        ASSERT_GE(at, 0) << titles[c];
        for (int r = 0; r < 3; ++r) {
            const QString cell = test::shownText(m_window->resultList(), r, c).trimmed();
            EXPECT_EQ(lines[r + 1].mid(at).section(' ', 0, cell.count(' ')), cell)
                << "row " << r << ", " << titles[c] << ": " << lines[r + 1].toStdString();
        }
    }
    EXPECT_TRUE(lines[1].startsWith("host ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[3].mid(lines[0].indexOf("IP Address")).startsWith(kHosts[2])) << lines[3].toStdString();
}

TEST_F(PollWindow, ClosingWhilePollingStopsFirst)
{
    clickPoll();
    ASSERT_TRUE(pumpUntil([&] { return sent(0) >= 1; }));
    m_window->close();
    EXPECT_FALSE(m_window->engine().pollRunning());
    m_window.reset();  // ends the poll thread; must not hang
    // Nothing polls once the window is gone: no echo reaches the route any more.
    const uint32_t requests = netlab::lab().requestsAt(kHosts[0]);
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(netlab::lab().requestsAt(kHosts[0]), requests);
}

// Not run by CTest: writes docs/screenshots/polling.png, the Advanced window after some seconds of
// polling a route with slow and lossy hosts. Run as root, from the top folder:
//   TARVELIN_SCREENSHOT_DIR=docs/screenshots build/tests/poll/poll_window_test
//       --gtest_also_run_disabled_tests --gtest_filter='*Screenshot'
TEST_F(PollWindow, DISABLED_Screenshot)
{
    const char* folder = std::getenv("TARVELIN_SCREENSHOT_DIR");
    if (folder == nullptr)
        GTEST_SKIP() << "set TARVELIN_SCREENSHOT_DIR to write the screenshot";

    struct Node {
        const char* address;
        const char* name;
        double delayMs;
        netlab::Loss loss;
    };
    const Node nodes[] = {
        {"192.0.2.1", "gw.home.example", 2, netlab::Loss::none()},
        {"198.51.100.9", "edge1.isp.example", 14, netlab::Loss::none()},
        {"198.51.100.77", "core3.isp.example", 230, netlab::Loss::every(4)},
        {"203.0.113.14", "ix-west.example", 380, netlab::Loss::every(3)},
        {"203.0.113.80", "pacific.myrefall.example", 96, netlab::Loss::every(10)},
    };
    netlab::Scenario s;
    for (const Node& n : nodes) {
        netlab::Node host = netlab::host(n.address, n.name, n.delayMs);
        host.loss = n.loss;
        s.routes.push_back({host, {}});
    }
    netlab::lab().setScenario(s);

    m_window->results().clear();
    for (const Node& n : nodes)
        test::addShownRow(*m_window, std::string(n.name) + " \t" + n.address + " \t \t0ms", 7);
    // Wide enough to read every column, as a user would drag them.
    m_window->resize(860, 300);
    const int widths[] = {190, 110, 40, 75, 75, 60, 75, 120};
    for (int c = 0; c < 8; ++c)
        m_window->setColumnWidth(c, widths[c]);

    clickPoll();
    ASSERT_TRUE(pumpUntil([&] { return sent(4) >= 12; }, 60s));
    m_window->refreshNow();
    m_window->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath("polling.png"));
    clickPoll();
}

}  // namespace
}  // namespace tarvelin
