// The timeline window over a recording of a day, offscreen: opened from the main window's File
// menu, a lane per (hop, address) in route order (the moved hop 6 as two lanes, each empty
// where the other was probed), the afternoon's lag spike and the evening's loss burst on the
// hops and at the times they happened, the ranges from an hour (raw probes) to a week (hour
// summaries), paging back, the second target, the CSV export, an unreadable file's error, and a
// recording that grows while it is shown. A disabled test takes the README's screenshot.
#include "app/CommandIds.h"
#include "app/ui/MainWindow.h"
#include "app/ui/TimelineChart.h"
#include "app/ui/TimelineWindow.h"
#include "app/ui/Translations.h"
#include "recording/RecordingTimelineSource.h"
#include "support/GuiTestEnvironment.h"
#include "support/MainWindowFixture.h"

#include "RecordingTestSupport.h"
#include "SyntheticDay.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>
#include <fstream>

namespace tarvelin::test {
namespace {

using namespace std::chrono_literals;

// A day at a probe every ten seconds a hop (the screenshot takes one a second).
class RecordingTimeline : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        s_path = s_dir->file("day.sqlite");
        const std::string error = day::write(s_path, 10'000);
        ASSERT_EQ(error, "");
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { ::setenv("TZ", "UTC0", 1); }
    void TearDown() override { m_app.close(); }

    // Opens the recording through File > Open Recording..., the file dialog answered with path.
    TimelineWindow* openThroughMenu(const std::string& path)
    {
        m_app.setup.desktop.chooseRecording = [path](QWidget*) { return QString::fromStdString(path); };
        m_app.open(MainWindowUnderTest::Mode::Advanced);
        QAction* item = m_app.window->menuAction(cmd::kOpenRecording);
        EXPECT_NE(item, nullptr);
        if (!item)
            return nullptr;
        item->trigger();
        TimelineWindow* shown = nullptr;
        pumpUntil([&] {
            for (TimelineWindow* w : m_app.window->findChildren<TimelineWindow*>())
                if (w->isVisible())
                    shown = w;
            return shown != nullptr;
        }, 10s);
        if (shown) {
            shown->resize(980, 520);
            pumpUntil([] { return false; }, 100ms);
            shown->refresh();
        }
        return shown;
    }

    static const TimelineLane* laneOf(const TimelineData& d, int hop, const std::string& address)
    {
        for (const TimelineLane& l : d.lanes)
            if (l.hop == hop && l.address == address)
                return &l;
        return nullptr;
    }

    MainWindowUnderTest m_app;
    static inline TempDir* s_dir = nullptr;
    static inline std::string s_path;
};

// Buckets of a lane within [from, to) of the day: their sent and lost, their slowest answer.
struct Stretch {
    uint32_t sent = 0;
    uint32_t lost = 0;
    uint32_t slowest = 0;
};

Stretch stretch(const TimelineData& d, const TimelineLane& lane, int64_t from, int64_t to)
{
    Stretch s;
    for (size_t i = 0; i < lane.buckets.size(); ++i) {
        const int64_t start = d.bucketStart(i);
        if (start < kDay0 + from || start + d.bucketMs > kDay0 + to)
            continue;
        s.sent += lane.buckets[i].sent;
        s.lost += lane.buckets[i].lost;
        if (lane.buckets[i].answered() > 0)
            s.slowest = std::max(s.slowest, lane.buckets[i].maxMs);
    }
    return s;
}

TEST_F(RecordingTimeline, ADayShowsTheSpikeAndTheBurstOnTheirHopsAndTheMovedHopAsTwoLanes)
{
    TimelineWindow* timeline = openThroughMenu(s_path);
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline->windowTitle(), "Timeline of day.sqlite");
    QComboBox* targets = nullptr;
    for (QComboBox* box : timeline->findChildren<QComboBox*>())
        if (box->accessibleName() == "Target")
            targets = box;
    ASSERT_NE(targets, nullptr);
    EXPECT_TRUE(targets->isVisible());
    ASSERT_EQ(targets->count(), 2);
    EXPECT_EQ(targets->itemText(0), "eu.game.example");
    // The first target by name is the one shown; game.example is picked.
    timeline->showTarget(QStringLiteral("game.example"));

    const TimelineData& d = timeline->data();
    EXPECT_EQ(d.toMs - d.fromMs, int64_t(d.lanes.front().buckets.size()) * d.bucketMs);
    EXPECT_GE(d.toMs - d.fromMs, kDay);
    EXPECT_GE(d.bucketMs, kMinute);  // minute summaries, not a day of raw probes
    ASSERT_EQ(d.lanes.size(), 9u);
    int previousHop = 0;
    for (const TimelineLane& l : d.lanes) {
        EXPECT_GE(l.hop, previousHop);
        previousHop = l.hop;
    }
    const TimelineLane* before = laneOf(d, 6, day::kRoute[5].address);
    const TimelineLane* after = laneOf(d, 6, day::kMovedHop6);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(stretch(d, *before, day::kMoveAt + 10 * kMinute, kDay).sent, 0u);
    EXPECT_EQ(stretch(d, *after, 0, day::kMoveAt - 10 * kMinute).sent, 0u);
    EXPECT_GT(stretch(d, *after, day::kMoveAt + 10 * kMinute, kDay).sent, 0u);
    EXPECT_EQ(laneOf(d, 6, day::kMovedHop6)->name, "transit2.example");

    for (int hop = 1; hop <= 8; ++hop) {
        SCOPED_TRACE(hop);
        const std::string address = hop == 6 ? day::kMovedHop6 : day::kRoute[hop - 1].address;
        const TimelineLane* lane = laneOf(d, hop, address);
        ASSERT_NE(lane, nullptr);
        const Stretch spike = stretch(d, *lane, day::kSpikeFrom, day::kSpikeTo);
        const Stretch calm = stretch(d, *lane, 10 * kHour, 12 * kHour);
        EXPECT_EQ(spike.slowest > 60, hop >= day::kSpikeHop);
        EXPECT_LT(calm.slowest, 60u);
        const Stretch burst = stretch(d, *lane, day::kBurstFrom, day::kBurstTo);
        EXPECT_GT(burst.sent, 0u);
        EXPECT_EQ(burst.lost > burst.sent / 10, hop >= day::kBurstHop) << burst.lost << " of " << burst.sent;
    }

    // One host alone: the destination.
    const TimelineLane* destination = laneOf(d, 8, day::kRoute[7].address);
    timeline->showRow(long(destination->row));
    ASSERT_EQ(timeline->data().lanes.size(), 1u);
    EXPECT_EQ(timeline->data().lanes.front().address, day::kRoute[7].address);
    EXPECT_NE(timeline->pngCaption().indexOf("on the route to game.example"), -1) << timeline->pngCaption().toStdString();
}

TEST_F(RecordingTimeline, RangesFromAnHourToAWeekAndPaging)
{
    TimelineWindow* timeline = openThroughMenu(s_path);
    ASSERT_NE(timeline, nullptr);
    timeline->showTarget(QStringLiteral("game.example"));
    // The last hour: raw probes, a ten-second probe in each of the buckets that hold one.
    timeline->setRange(TimelineWindow::Range::LastHour);
    const TimelineData& hour = timeline->data();
    EXPECT_LT(hour.bucketMs, kMinute);
    EXPECT_GT(hour.toMs, kDay0 + kDay - kMinute);
    EXPECT_LE(hour.fromMs, kDay0 + kDay - kHour + hour.bucketMs);
    uint32_t most = 0;
    for (const HistorySummary& b : hour.lanes.front().buckets)
        most = std::max(most, b.sent);
    EXPECT_EQ(most, 1u);

    // A week: hour summaries, every probe of the day counted.
    timeline->setRange(TimelineWindow::Range::LastWeek);
    uint64_t sent = 0;
    for (const TimelineLane& l : timeline->data().lanes)
        for (const HistorySummary& b : l.buckets)
            sent += b.sent;
    EXPECT_EQ(sent, uint64_t(8 * 8640));

    // Six hours, paged back to the first probe and forth again with the buttons.
    QPushButton* earlier = nullptr;
    QPushButton* later = nullptr;
    for (QPushButton* b : timeline->findChildren<QPushButton*>()) {
        if (b->text() == "&Earlier")
            earlier = b;
        if (b->text() == "&Later")
            later = b;
    }
    ASSERT_TRUE(earlier && later);
    timeline->setRange(TimelineWindow::Range::Last6Hours);
    const int64_t lastFrom = timeline->data().fromMs;
    EXPECT_TRUE(earlier->isEnabled());
    EXPECT_FALSE(later->isEnabled());
    earlier->click();
    EXPECT_EQ(timeline->data().fromMs, lastFrom - 6 * kHour);
    int pages = 1;
    for (; earlier->isEnabled() && pages < 10; ++pages)
        earlier->click();
    EXPECT_EQ(pages, 3);  // a day is four times six hours
    EXPECT_LE(timeline->data().fromMs, kDay0 + 1);
    EXPECT_TRUE(later->isEnabled());
    later->click();
    EXPECT_EQ(timeline->data().fromMs, lastFrom - 12 * kHour);
    // A day before the recording began: nothing to show, and the chart says so.
    timeline->setRange(TimelineWindow::Range::LastDay);
    timeline->page(true);
    timeline->page(true);
    EXPECT_TRUE(timeline->data().lanes.empty());

    // All: the day, from its first probe.
    timeline->setRange(TimelineWindow::Range::All);
    EXPECT_LE(timeline->data().fromMs, kDay0 + 3);
    EXPECT_GE(timeline->data().toMs, kDay0 + kDay - 10'000);
}

TEST_F(RecordingTimeline, TheSecondTargetAndTheCsvExport)
{
    TimelineWindow* timeline = openThroughMenu(s_path);
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline->source().target(), "eu.game.example");
    timeline->setRange(TimelineWindow::Range::All);
    ASSERT_EQ(timeline->data().lanes.size(), 3u);
    EXPECT_GE(timeline->data().fromMs, kDay0 + 12 * kHour - timeline->data().bucketMs);
    EXPECT_LE(timeline->data().toMs - timeline->data().fromMs, 7 * kHour);

    timeline->setRange(TimelineWindow::Range::LastHour);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("eu.csv"));
    ASSERT_TRUE(timeline->exportCsv(file));
    QFile csv(file);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    EXPECT_EQ(lines.front(), "time,target,hop,address,round_trip_ms,seconds,sent,lost,best_ms,average_ms,worst_ms\r");
    // An hour of raw probes of three hops, from the range's start (a bucket before 17:00); the last
    // line ends with its line end.
    EXPECT_GE(lines.size(), 1 + 3 * 360 + 1);
    EXPECT_LE(lines.size(), 1 + 3 * 362 + 1);
    EXPECT_GE(lines[1].toStdString(), isoTimeUtc(timeline->data().fromMs));
    EXPECT_TRUE(lines[1].startsWith("2027-01-04T16:59:")) << lines[1].toStdString();
    EXPECT_EQ(lines[1].mid(24, 29).toStdString(), ",eu.game.example,1,192.0.2.1,");
}

// A file that is no recording is an error box that names it; the name is anyone's and shows as
// plain text.
TEST_F(RecordingTimeline, AFileThatIsNoRecordingIsAnErrorBox)
{
    const std::string path = s_dir->file("<b>notes &amp;.txt");
    { std::ofstream(path) << "just words\n"; }
    m_app.setup.desktop.chooseRecording = [path](QWidget*) { return QString::fromStdString(path); };
    m_app.open(MainWindowUnderTest::Mode::Advanced);
    m_app.window->runCommand(cmd::kOpenRecording);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (box = m_app.window->findChild<QMessageBox*>()) != nullptr && box->isVisible(); }, 10s));
    EXPECT_EQ(box->text().toStdString(), "The recording could not be opened.\n\n'" + path +
                                             "' is not a Tarvelin recording (not an SQLite database)");
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_TRUE(box->informativeText().isEmpty());
    box->close();
    EXPECT_TRUE(m_app.window->findChildren<TimelineWindow*>().isEmpty());
}

// A recording that a monitor goes on writing: the window follows it.
TEST_F(RecordingTimeline, AGrowingRecordingIsFollowed)
{
    const std::string path = s_dir->file("growing.sqlite");
    TestClock clock;
    RecorderSettings settings;
    settings.path = path;
    RecorderSeams seams;
    seams.clockMs = clock.seam();
    std::string error;
    auto recorder = Recorder::open(settings, error, seams);
    ASSERT_TRUE(recorder) << error;
    for (int64_t t = kDay0; t < kDay0 + 30 * kMinute; t += 1000)
        recorder->onProbe(probeOf("game.example", 1, 1, t, 5000));
    ASSERT_TRUE(recorder->flush());
    TimelineWindow* timeline = openThroughMenu(path);
    ASSERT_NE(timeline, nullptr);
    timeline->setRange(TimelineWindow::Range::LastHour);
    const int64_t to = timeline->data().toMs;
    EXPECT_LT(to, kDay0 + 31 * kMinute);
    for (int64_t t = kDay0 + 30 * kMinute; t < kDay0 + 50 * kMinute; t += 1000)
        recorder->onProbe(probeOf("game.example", 1, 1, t, 5000));
    ASSERT_TRUE(recorder->flush());
    // The timer's look a second later sees the file changed.
    ASSERT_TRUE(pumpUntil([&] { return timeline->data().toMs > kDay0 + 49 * kMinute; }, 10s));
}

// The README's picture: a day of a route at a probe a second, the whole route.
TEST_F(RecordingTimeline, DISABLED_Screenshot)
{
    const char* folder = std::getenv("TARVELIN_SCREENSHOT_DIR");
    if (folder == nullptr)
        GTEST_SKIP() << "set TARVELIN_SCREENSHOT_DIR to write the screenshot";
    const Translations translations;  // the desktop's language, as the program speaks it
    const std::string path = s_dir->file("monitor.sqlite");
    ASSERT_EQ(day::write(path, 1000), "");
    TimelineWindow* timeline = openThroughMenu(path);
    ASSERT_NE(timeline, nullptr);
    timeline->showTarget(QStringLiteral("game.example"));
    timeline->resize(1000, 560);
    pumpUntil([] { return false; }, 300ms);
    timeline->refresh();
    timeline->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("timeline-recording.png")));
}

}  // namespace
}  // namespace tarvelin::test
