// The timeline window over a polled route of the test network, offscreen: a loss burst that
// starts mid-route and a spike that starts at hop 2 show in the chart's data at the times they
// happened and on the hops they happened on; the row menu and the menu bar open it; the CSV
// export reads back; the PNG is an image of the chart.
#include "app/CommandIds.h"
#include "results/Columns.h"
#include "shared/Options.h"
#include "app/ui/MainWindow.h"
#include "app/ui/TimelineChart.h"
#include "app/ui/TimelineWindow.h"
#include "app/ui/RowMenu.h"
#include "netlab/NetLab.h"
#include "netlab/NetLabTest.h"
#include "results/History.h"
#include "results/PollStatistics.h"
#include "support/GuiTestEnvironment.h"
#include "support/MainWindowFixture.h"
#include "support/ResultRows.h"
#include "support/ShownList.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QPushButton>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;
using test::pumpUntil;

// The route: three routers and the game server. Requests 6 to 8 of hop 3 and of the server are
// lost (a burst that starts mid-route); request 12 of hop 2 and of every node after it takes
// 60 ms instead of a few (a spike that carries on to the server).
const char* const kNodes[] = {"192.0.2.41", "192.0.2.42", "198.51.100.43", "203.0.113.44"};
constexpr uint32_t kBurst[] = {6, 7, 8};
constexpr uint32_t kSpikeRequest = 12;
constexpr double kSpikeMs = 60;
constexpr uint32_t kSpikeSeenAbove = 45;  // no ordinary answer here comes near it
constexpr uint32_t kLastRequest = 14;

netlab::Node node(int hop)
{
    netlab::Node n = hop == 4 ? netlab::host(kNodes[3], "game.netlab.test", 4)
                              : netlab::router(kNodes[hop - 1], "", hop);
    if (hop >= 3)
        n.loss = netlab::Loss::of({std::begin(kBurst), std::end(kBurst)});
    if (hop >= 2) {
        n.slow = netlab::Loss::of({kSpikeRequest});
        n.slowDelayMs = kSpikeMs;
    }
    return n;
}

int hopOf(const std::string& address)
{
    for (int hop = 1; hop <= 4; ++hop)
        if (address == kNodes[hop - 1])
            return hop;
    return 0;
}

class TimelineWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NETLAB_REQUIRE();
        netlab::Scenario s;
        s.routes.push_back({node(4), {node(1), node(2), node(3)}});
        netlab::lab().setScenario(s);

        // The row menu, when it is opened, picks the timeline.
        m_app.setup.desktop.rowMenu = [](QMenu& menu) -> QAction* {
            for (QAction* action : menu.actions())
                if (action->data().toInt() == cmd::kRowTimeline)
                    return action;
            return nullptr;
        };
        m_app.open(test::MainWindowUnderTest::Mode::Advanced);
        options().set(OptionId::MaxTimeout, 100);  // a lost echo costs little time
        options().set(OptionId::PingPause, 10);
        for (int hop = 1; hop <= 4; ++hop)
            test::addShownRow(*m_window, std::string("hop \t") + kNodes[hop - 1] + " \t" + std::to_string(hop) + "\t1ms", 0);
    }

    void TearDown() override { m_app.close(); }

    // The user's settings, which the Poll command reads when it starts.
    Options& options() { return m_window->options(); }

    uint32_t sent(int row)
    {
        const auto r = m_window->results().row(size_t(row));
        return r ? r->counts.sent : 0;
    }

    // Polls the route to its last request, noting the wall clock when the server's row had sent
    // each count (the emulator numbers requests per node: request n is the row's n-th echo).
    void pollTheRoute()
    {
        m_window->runCommand(cmd::kPoll);
        for (uint32_t n = 1; n <= kLastRequest; ++n) {
            ASSERT_TRUE(pumpUntil([&] { return sent(3) >= n; }, 20s, test::Pump::OnePass)) << n;
            m_sentAt[n] = wallClockMs();
        }
        m_window->runCommand(cmd::kPoll);
        ASSERT_FALSE(m_window->engine().pollRunning());
    }

    // Opens the timeline through the row menu of the given row.
    TimelineWindow* openFromRowMenu(int row)
    {
        test::selectRow(m_window->resultList(), row);
        emit m_window->resultList()->customContextMenuRequested(QPoint(4, 4));
        pumpUntil([&] { return m_window->timelineWindow() && m_window->timelineWindow()->isVisible(); }, 10s);
        return m_window->timelineWindow();
    }

    test::MainWindowUnderTest m_app;
    std::unique_ptr<MainWindow>& m_window = m_app.window;
    std::map<uint32_t, int64_t> m_sentAt;  // the server row's sent count -> wall clock
};

// Buckets of a lane that hold a lost echo or the spike.
struct Marks {
    std::vector<const HistorySummary*> losses;
    std::vector<const HistorySummary*> spikes;
    uint32_t lost = 0;
    uint32_t sent = 0;
};

Marks marksOf(const TimelineLane& lane)
{
    Marks m;
    for (const HistorySummary& b : lane.buckets) {
        m.sent += b.sent;
        m.lost += b.lost;
        if (b.lost > 0)
            m.losses.push_back(&b);
        if (b.answered() > 0 && b.maxMs >= kSpikeSeenAbove)
            m.spikes.push_back(&b);
    }
    return m;
}

TEST_F(TimelineWindowTest, LossBurstAndSpikeShowWhereAndWhenTheyHappened)
{
    pollTheRoute();

    // The server's row alone, from its row menu.
    TimelineWindow* timeline = openFromRowMenu(3);
    ASSERT_NE(timeline, nullptr);
    timeline->setRange(TimelineWindow::Range::LastMinute);
    ASSERT_EQ(timeline->data().lanes.size(), 1u);
    EXPECT_EQ(timeline->data().lanes[0].address, kNodes[3]);

    // The whole route, one lane a hop in route order.
    timeline->showRow(-1);
    const TimelineData& data = timeline->data();
    ASSERT_EQ(data.lanes.size(), 4u);
    const int64_t bucket = data.bucketMs;
    EXPECT_LE(bucket, 250) << "a minute over the chart's width";

    // Every echo of the run is in the last minute's buckets, the burst's losses in the bucket(s)
    // between the server's fifth and eighth echo, the spike between its eleventh and twelfth.
    // Hop 3 is polled just before the server, one pause and one echo earlier. The test sees a
    // count some time after the engine wrote it (more so under a sanitizer): the slack.
    const int64_t slack = bucket + 500;
    for (int hop = 1; hop <= 4; ++hop) {
        SCOPED_TRACE("hop " + std::to_string(hop));
        const TimelineLane& lane = data.lanes[size_t(hop - 1)];
        EXPECT_EQ(lane.hop, hop);
        EXPECT_EQ(lane.address, kNodes[hop - 1]);
        const Marks m = marksOf(lane);
        EXPECT_EQ(m.sent, sent(hop - 1));

        EXPECT_EQ(m.lost, hop >= 3 ? std::size(kBurst) : 0u);
        for (const HistorySummary* b : m.losses) {
            EXPECT_GE(b->startMs + b->widthMs, m_sentAt[5] - slack);
            EXPECT_LE(b->startMs, m_sentAt[8]);
        }
        EXPECT_EQ(m.spikes.empty(), hop < 2) << "the spike starts at hop 2";
        for (const HistorySummary* b : m.spikes) {
            EXPECT_GE(b->startMs + b->widthMs, m_sentAt[11] - slack);
            EXPECT_LE(b->startMs, m_sentAt[12]);
        }
    }
    // Hovering the server's spike tells its time and value.
    const Marks server = marksOf(data.lanes[3]);
    ASSERT_FALSE(server.spikes.empty());
    const QRect area = timeline->chart()->rect();
    bool told = false;
    const QRegularExpression value(QStringLiteral("(\\d+) ms"));
    for (int x = area.left(); x < area.right() && !told; ++x) {
        const QString text = timeline->chart()->hoverText(QPoint(x, area.bottom() - 40));
        if (!text.contains(QStringLiteral("203.0.113.44")))
            continue;
        for (const QRegularExpressionMatch& match : value.globalMatch(text))
            told = told || match.captured(1).toUInt() >= kSpikeSeenAbove;
    }
    EXPECT_TRUE(told) << "no hover text with the spike's slowest answer";

    // The CSV reads back: one line an echo, the burst's losses with an empty round trip.
    QTemporaryDir dir;
    const QString csvPath = dir.filePath(QStringLiteral("timeline.csv"));
    ASSERT_TRUE(timeline->exportCsv(csvPath));
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.front(), "time,hop,address,round_trip_ms");
    std::map<std::string, int> echoes, lost, spikes;
    QString previous;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(',');
        ASSERT_EQ(f.size(), 4) << lines[i].toStdString();
        EXPECT_GE(f[0], previous) << "oldest first";
        previous = f[0];
        EXPECT_TRUE(f[0].endsWith('Z'));
        const std::string address = f[2].toStdString();
        EXPECT_EQ(f[1], QString::number(hopOf(address)));
        ++echoes[address];
        if (f[3].isEmpty())
            ++lost[address];
        else if (f[3].toInt() >= int(kSpikeSeenAbove))
            ++spikes[address];
    }
    for (int hop = 1; hop <= 4; ++hop) {
        const std::string a = kNodes[hop - 1];
        EXPECT_EQ(echoes[a], int(sent(hop - 1))) << a;
        EXPECT_EQ(lost[a], hop >= 3 ? int(std::size(kBurst)) : 0) << a;
        EXPECT_EQ(spikes[a], hop >= 2 ? 1 : 0) << a;
    }

    // The PNG is the chart as shown, with its caption above and its legend below.
    const QString pngPath = dir.filePath(QStringLiteral("timeline.png"));
    ASSERT_TRUE(timeline->savePng(pngPath));
    const QImage png(pngPath);
    EXPECT_EQ(png.width(), timeline->chart()->width());
    EXPECT_GT(png.height(), timeline->chart()->height());
}

TEST_F(TimelineWindowTest, MenuBarOpensItOnTheSelectedRowAndEmptyingTheListEmptiesIt)
{
    pollTheRoute();
    test::selectRow(m_window->resultList(), 1);
    QAction* item = m_window->menuAction(cmd::kTimeline);
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_TRUE(pumpUntil([&] { return m_window->timelineWindow() && m_window->timelineWindow()->isVisible(); }, 10s));
    TimelineWindow* timeline = m_window->timelineWindow();
    ASSERT_EQ(timeline->data().lanes.size(), 1u);
    EXPECT_EQ(timeline->data().lanes[0].address, kNodes[1]);

    // The history goes with the list.
    m_window->results().clear();
    timeline->refresh();
    EXPECT_TRUE(timeline->data().lanes.empty());
}

// Without the test network: a row polled for a minute two hours ago, kept in its history.
class TimelineOfKeptEchoes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResultRow row = test::rowFromCells({"game.example ", "203.0.113.9 ", "", "30ms"}, 0, 0);
        row.history = std::make_shared<History>();
        for (int64_t s = 0; s < 60; ++s)
            row.history->record({m_start + s * 1000, uint32_t(30 + s % 5), s % 10 != 7});
        m_table.assign({row});
        m_owner.show();
        m_timeline = new TimelineWindow(m_table, &m_owner);
        m_timeline->resize(820, 460);
        m_timeline->showRow(0);
        m_timeline->show();
        test::pumpEvents();
    }

    const int64_t m_start = (wallClockMs() - 2 * 3600 * 1000) / 1000 * 1000;
    ResultsTable m_table;
    QWidget m_owner;
    TimelineWindow* m_timeline = nullptr;  // the owner's child
};

TEST_F(TimelineOfKeptEchoes, AWindowForAssistiveToolsThatEscapeCtrlWAndCloseEnd)
{
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(m_timeline);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->role(), QAccessible::Window) << "a window, not a filler";
    EXPECT_EQ(a11y->text(QAccessible::Name), "Timeline");
    EXPECT_TRUE(m_timeline->isWindow());

    struct Close {
        const char* what;
        std::function<void()> act;
    };
    const Close ways[] = {
        {"Escape", [&] { QTest::keyClick(m_timeline->chart(), Qt::Key_Escape); }},
        {"Ctrl+W", [&] { QTest::keyClick(m_timeline->chart(), Qt::Key_W, Qt::ControlModifier); }},
        {"Close button", [&] {
             for (QPushButton* b : m_timeline->findChildren<QPushButton*>())
                 if (b->text() == "Close")
                     b->click();
         }},
    };
    for (const Close& way : ways) {
        SCOPED_TRACE(way.what);
        m_timeline->show();
        m_timeline->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_timeline));
        ASSERT_TRUE(m_timeline->isVisible());
        way.act();
        test::pumpEvents();
        EXPECT_FALSE(m_timeline->isVisible());
    }
}

TEST_F(TimelineOfKeptEchoes, AllSpansTheEchoesKeptAndThePngTellsWhatItShows)
{
    m_timeline->setRange(TimelineWindow::Range::All);
    const TimelineData& d = m_timeline->data();
    ASSERT_EQ(d.lanes.size(), 1u);
    EXPECT_LE(d.fromMs, m_start);
    EXPECT_GT(d.toMs, m_start + 59'000);
    // The minute fills the chart instead of a sliver at its left two hours from now.
    EXPECT_LT(d.toMs - d.fromMs, 2 * 60'000) << "not stretched to now";

    const QString caption = m_timeline->pngCaption();
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(d.fromMs);
    EXPECT_TRUE(caption.startsWith("Round-trip times of 203.0.113.9  game.example, " +
                                   from.toString("yyyy-MM-dd HH:mm:ss") + " to "))
        << caption.toStdString();
    EXPECT_TRUE(caption.contains(QRegularExpression(R"(\(UTC[+-]\d\d:\d\d\)$)"))) << caption.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("timeline.png");
    ASSERT_TRUE(m_timeline->savePng(path));
    const QImage png(path);
    EXPECT_EQ(png.width(), m_timeline->chart()->width());
    EXPECT_GT(png.height(), m_timeline->chart()->height() + 2 * m_timeline->fontMetrics().height())
        << "a caption above the chart and a legend below it";
}

// Not a test: the README's screenshots of the timeline, for the game server alone and for the
// whole route, with a loss burst that starts mid-route and a spike that starts at hop 3.
//   TARVELIN_SCREENSHOT_DIR=docs/screenshots poll_timeline_test --gtest_also_run_disabled_tests
//       --gtest_filter='*Screenshots'
TEST_F(TimelineWindowTest, DISABLED_Screenshots)
{
    const char* folder = std::getenv("TARVELIN_SCREENSHOT_DIR");
    if (folder == nullptr)
        GTEST_SKIP() << "set TARVELIN_SCREENSHOT_DIR to write the screenshots";
    const QDir dir(QString::fromLocal8Bit(folder));

    struct Hop {
        const char* address;
        const char* name;
        double delayMs;
    };
    const Hop hops[] = {{"192.0.2.1", "gw.home.netlab.test", 1},        {"192.0.2.9", "", 9},
                        {"198.51.100.20", "edge1.isp.netlab.test", 12}, {"198.51.100.33", "core2.isp.netlab.test", 15},
                        {"198.51.100.70", "peer.transit.netlab.test", 23}, {"203.0.113.5", "", 26},
                        {"203.0.113.60", "dc-gw.netlab.test", 29},      {"203.0.113.44", "game.netlab.test", 31}};
    std::vector<uint32_t> burst;
    for (uint32_t n = 40; n <= 50; ++n)
        burst.push_back(n);
    netlab::Route route;
    for (size_t h = 0; h < std::size(hops); ++h) {
        netlab::Node n = h + 1 == std::size(hops) ? netlab::host(hops[h].address, hops[h].name, hops[h].delayMs)
                                                   : netlab::router(hops[h].address, hops[h].name, hops[h].delayMs);
        if (h >= 4)
            n.loss = netlab::Loss::of(burst);  // from hop 5 on
        if (h >= 2) {
            n.slow = netlab::Loss::of({75, 76});  // from hop 3 on
            n.slowDelayMs = 140;
        }
        (h + 1 == std::size(hops) ? route.destination : route.hops.emplace_back()) = n;
    }
    netlab::Scenario s;
    s.routes.push_back(route);
    netlab::lab().setScenario(s);

    m_window->results().clear();
    for (size_t h = 0; h < std::size(hops); ++h)
        test::addShownRow(*m_window, std::string(*hops[h].name ? hops[h].name : "* Unknown Host *") + " \t" +
                                         hops[h].address + " \t" + std::to_string(h + 1) + "\t" +
                                         std::to_string(int(hops[h].delayMs)) + "ms", 0);
    options().set(OptionId::MaxTimeout, 200);
    options().set(OptionId::PingPause, 40);
    m_window->runCommand(cmd::kPoll);
    ASSERT_TRUE(pumpUntil([&] { return sent(int(std::size(hops)) - 1) >= 95; }, 180s));
    m_window->runCommand(cmd::kPoll);

    TimelineWindow* timeline = openFromRowMenu(int(std::size(hops)) - 1);
    ASSERT_NE(timeline, nullptr);
    timeline->resize(860, 420);
    timeline->setRange(TimelineWindow::Range::LastMinute);
    pumpUntil([] { return false; }, 300ms);
    timeline->refresh();
    timeline->grab().save(dir.filePath(QStringLiteral("timeline-host.png")));
    timeline->showRow(-1);
    timeline->resize(860, 520);
    pumpUntil([] { return false; }, 300ms);
    timeline->refresh();
    timeline->grab().save(dir.filePath(QStringLiteral("timeline-route.png")));
    // What Save PNG writes: the chart with the host, the time range and a legend.
    timeline->savePng(dir.filePath(QStringLiteral("timeline-saved.png")));
}

}  // namespace
}  // namespace tarvelin
