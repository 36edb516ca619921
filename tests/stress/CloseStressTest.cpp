// Stress of the close: the real main window closed again and again while a trace runs, while
// polling runs and while a Link Test runs, each time at another moment, by the close box or by
// Exit. Every close must end, end the worker, and write a whole settings file that the next
// start reads back with every setting: typed hosts, probe options, column widths and mode.
#include "StressWindow.h"
#include "support/ResultRows.h"

#include "shared/HostList.h"
#include "shared/StringTable.h"
#include "linktest/UserProbeSettings.h"
#include "results/PollStatistics.h"
#include "settings/IniFile.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>

#include <array>
#include <optional>
#include <atomic>
#include <string>
#include <vector>

namespace tarvelin::test {
namespace {

using namespace std::chrono_literals;

// Closes per activity.
constexpr int kClosesPerActivity = 20;
// The moments of a close, taken in turn (in Advanced mode, then in simple mode, and so on):
// 0 at once after the start, 1 early, 2 later or with a worker's request left waiting for the
// window, 3 at the very end.
constexpr int kMoments = 4;

enum class Activity { Trace, Polling, LinkTest };
// How a cycle closes the window, taken in turn.
enum class CloseBy { CloseBox, Exit, ExitDuringACommand };
struct CloseCase {
    Activity activity;
    const char* name;
    const char* key;  // of its figures
    const char* moments[kMoments];
    // The command during which an Exit comes in: the close waits for the command's end. Only a
    // command that serves the window while it waits lets the Exit in; the others take the
    // plain Exit.
    int commandForExit;
};
const CloseCase kCloseCases[] = {
    {Activity::Trace, "trace", "trace",
     {"at once", "after 1 to 3 rows", "with a hop waiting for the window", "with the completion queued"}, 0},
    {Activity::Polling, "polling", "polling",
     {"at once", "after the first echo", "after some passes", "with a visit waiting for the window"}, cmd::kPoll},
    {Activity::LinkTest, "Link Test", "link_test",
     {"at once", "after its Ping", "during its polling", "with its verdict box open, or after its end"}, 0},
};

// What a close must leave in the settings file, as the next start reads it.
struct Settings {
    std::vector<std::string> typedHosts;  // most recent first
    ProbeSettings probe{};
    bool advanced = false;
    std::array<int, column::kCount> columns{};  // pixels
};

// The user's probe settings of a cycle: different every cycle, all usable for the activities.
ProbeSettings userSettings(int cycle)
{
    return {uint16_t(900 + cycle), uint16_t(60 + cycle % 4), uint16_t(cycle % 3 * 16), uint16_t(cycle % 3),
            uint16_t(1 + cycle % 3), uint16_t(20 + cycle % 5), uint16_t(1 + cycle % 2), cycle % 2 == 0,
            AddressFamily::Automatic, {}};
}

// The settings file's value of probe option i (in OptionId order) for these settings.
uint16_t optionValue(const ProbeSettings& s, int i)
{
    Options options;
    setProbeSettings(options, s);
    return options.get(static_cast<OptionId>(i));
}

std::vector<std::string> typedHosts(MainWindow& window)
{
    std::vector<std::string> hosts;
    for (const HostEntry& e : window.hostEntries())
        if (e.tag == 0 && hosts.size() < size_t(kMaxSavedHosts))
            hosts.push_back(e.text);
    return hosts;
}

class CloseStress : public StressWindowTest, public ::testing::WithParamInterface<CloseCase> {
protected:
    void SetUp() override
    {
        StressWindowTest::SetUp();
        if (IsSkipped())
            return;
        // The Link Test's verdict box (simple mode): answered at once, or held open until the
        // close, which shuts the UI down first, as a box the user leaves standing.
        hooks.messageBox = [this](const std::string&, const std::string&, LinkTestDialogs::Box) {
            if (!m_holdBox.load())
                return true;
            m_boxHeld = true;
            const auto end = std::chrono::steady_clock::now() + 60s;
            while (!ui::uiShuttingDown() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(1ms);
            return false;
        };
    }

    uint32_t sent(int row)
    {
        const auto r = window->results().row(size_t(row));
        return r ? r->counts.sent : 0;
    }

    // Puts the cycle's settings in place and starts the activity; then waits for the moment.
    void startAndReachMoment(Activity activity, int cycle, int moment, bool advanced)
    {
        rememberHost("typed-" + std::to_string(cycle) + ".netlab.test");
        setProbeSettings(options(), userSettings(cycle));
        for (int c = 0; c < column::kCount; ++c)
            window->setColumnWidth(c, 40 + 9 * c + 3 * (cycle % 7));

        switch (activity) {
        case Activity::Trace: {
            rememberHost(kShortRoute);
            command(cmd::kTraceroute);
            ASSERT_TRUE(traceRunning()) << window->statusText();
            const int rows = kShortRouteRows - (options().skipFirst() - 1);
            if (moment == 1)
                pumpUntil([&] { return window->rowCount() >= 1 + cycle % 3; });
            if (moment == 2) {
                pumpUntil([&] { return window->rowCount() >= rows - 3; });
                std::this_thread::sleep_for(15ms);
            }
            if (moment == 3) {
                pumpUntil([&] { return window->rowCount() >= rows; });
                std::this_thread::sleep_for(20ms);
            }
            break;
        }
        case Activity::Polling:
            for (const char* host : kPolledHosts)
                test::addShownRow(*window, std::string("host \t") + host + " \t \t3ms", 0);
            command(cmd::kPoll);
            ASSERT_TRUE(pollRunning());
            if (moment == 1)
                pumpUntil([&] { return sent(0) >= 1; });
            if (moment == 2)
                pumpUntil([&] { return sent(2) >= uint32_t(1 + cycle % 3); });
            if (moment == 3) {
                pumpUntil([&] { return sent(1) >= 1; });
                std::this_thread::sleep_for(10ms);
            }
            break;
        case Activity::LinkTest:
            rememberHost(kLinkTestHost);
            m_holdBox = moment == 3 && !advanced;
            m_boxHeld = false;
            command(cmd::kLinkTest);
            ASSERT_TRUE(linkTestRunning());
            if (moment == 1)
                pumpUntil([&] { return window->rowCount() >= 1; });
            if (moment == 2)
                pumpUntil([&] { return sent(0) >= uint32_t(5 + cycle % 10); });
            if (moment == 3)
                pumpUntil([&] { return advanced ? !linkTestRunning() : m_boxHeld.load(); });
            break;
        }
    }

    // What the next start must read back.
    Settings expectedSettings(int cycle)
    {
        Settings s;
        s.typedHosts = typedHosts(*window);
        s.probe = userSettings(cycle);
        s.advanced = options().advanced();
        for (int c = 0; c < column::kCount; ++c)
            s.columns[size_t(c)] = window->columnWidth(c);
        return s;
    }

    // The file a close wrote: every key there, the values the user had.
    void expectWholeFile(const Settings& s, const std::string& cycle)
    {
        IniFile ini;
        ASSERT_TRUE(ini.load(settingsPath())) << cycle;
        const std::string hosts(loadString(sid::kSectionHosts));
        const std::string opts(loadString(sid::kSectionOptions));
        const std::string cols(loadString(sid::kSectionColumns));
        for (size_t k = 0; k < s.typedHosts.size(); ++k)
            EXPECT_EQ(ini.value(hosts, std::to_string(k)), s.typedHosts[k]) << cycle << ", host " << k;
        EXPECT_EQ(ini.value(hosts, std::to_string(s.typedHosts.size())), "") << cycle;
        for (int i = 0; i < kOptionCount; ++i) {
            const auto id = static_cast<OptionId>(i);
            const std::string v = ini.value(opts, optionKey(id));
            EXPECT_NE(v, "") << cycle << ": " << optionKey(id) << " missing";
            if (i < kProbeOptionCount) {
                EXPECT_EQ(v, std::to_string(optionValue(s.probe, i))) << cycle << ": " << optionKey(id);
            }
        }
        EXPECT_EQ(ini.value(opts, optionKey(OptionId::Advanced)), s.advanced ? "1" : "0") << cycle;
        for (int c = 0; c < column::kCount; ++c)
            EXPECT_NE(ini.value(cols, "Col_" + std::to_string(c)), "") << cycle << ": column " << c;
        // Nothing but the file itself is left in its folder (no temporary file of the save).
        EXPECT_EQ(QDir(settingsFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1)
            << cycle << ": " << QDir(settingsFolder()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
    }

    // A new window has read the file of the last close.
    void expectReadBack(const Settings& s, const std::string& cycle)
    {
        EXPECT_EQ(typedHosts(*window), s.typedHosts) << cycle;
        EXPECT_EQ(options().probeSettings(), s.probe) << cycle;
        EXPECT_EQ(options().advanced(), s.advanced) << cycle;
        // Widths travel in dialog units and may lose up to one unit's worth of pixels.
        const DialogBase base = window->dialogBase();
        for (int c = 0; c < column::kCount; ++c)
            EXPECT_NEAR(window->columnWidth(c), s.columns[size_t(c)], base.width / 4 + 1) << cycle << ": column " << c;
    }

    std::atomic<bool> m_holdBox{false};
    std::atomic<bool> m_boxHeld{false};
};

TEST_P(CloseStress, ClosingEndsTheWorkerAndKeepsEverySetting)
{
    const CloseCase& c = GetParam();
    int closes = 0;
    int byExit = 0;
    int duringACommand = 0;
    int landed[kMoments] = {};
    std::optional<Settings> previous;
    for (int cycle = 0; cycle < kClosesPerActivity && !HasFailure(); ++cycle) {
        const int moment = cycle % kMoments;
        const bool advanced = (cycle / kMoments) % 2 == 0;  // the first close writes the Advanced size
        CloseBy by = static_cast<CloseBy>(cycle % 3);
        if (by == CloseBy::ExitDuringACommand && c.commandForExit == 0)
            by = CloseBy::Exit;
        const char* byName[] = {", close box)", ", Exit)", ", Exit during a command)"};
        const std::string name = std::string(c.name) + " cycle " + std::to_string(cycle) + " (" +
                                 (advanced ? "Advanced, " : "simple, ") + c.moments[moment] + byName[int(by)];

        {
            WatchedStep step(watchdog, "start of " + name);
            buildWindow();  // with the default options, then the file's
        }
        if (previous)
            expectReadBack(*previous, name);
        showInMode(advanced);
        ASSERT_EQ(options().advanced(), advanced);

        {
            WatchedStep step(watchdog, "activity of " + name);
            startAndReachMoment(c.activity, cycle, moment, advanced);
        }
        if (HasFailure())
            break;
        const Settings expected = expectedSettings(cycle);

        {
            WatchedStep step(watchdog, "close of " + name);
            switch (by) {
            case CloseBy::CloseBox:
                window->close();
                break;
            case CloseBy::Exit:
                command(cmd::kExit);  // queued, like the menu item
                ASSERT_TRUE(pumpUntil([&] { return !window->isVisible(); })) << name;
                break;
            case CloseBy::ExitDuringACommand:
                command(cmd::kExit);
                command(c.commandForExit);  // its wait may let the queued close in; it is put off
                EXPECT_TRUE(window->isVisible()) << name << ": closed inside a command";
                ASSERT_TRUE(pumpUntil([&] { return !window->isVisible(); })) << name;
                break;
            }
        }
        EXPECT_FALSE(window->isVisible()) << name;
        EXPECT_FALSE(linkTestRunning()) << name;
        EXPECT_FALSE(pollRunning()) << name;
        EXPECT_EQ(options().probeSettings(), userSettings(cycle)) << name << ": the user's settings changed";
        // The worker has ended with the close.
        EXPECT_TRUE(ownThreadsBackTo(baseThreads())) << name << ": " << ownThreads() << " threads of our own left";
        {
            WatchedStep step(watchdog, "end of the window of " + name);
            window.reset();
        }
        EXPECT_TRUE(ownThreadsBackTo(baseThreads())) << name << ": " << ownThreads() << " threads of our own left, "
                                                     << baseThreads() << " expected";
        expectWholeFile(expected, name);
        previous = expected;
        ++closes;
        byExit += by == CloseBy::Exit ? 1 : 0;
        duringACommand += by == CloseBy::ExitDuringACommand ? 1 : 0;
        ++landed[moment];
    }

    // The last close's file is read by one more start.
    if (previous && !HasFailure()) {
        buildWindow();
        expectReadBack(*previous, std::string(c.name) + " final start");
    }

    reportFigure(std::string("closes_during_") + c.key, closes);
    reportFigure(std::string("closes_during_") + c.key + "_by_exit", byExit);
    reportFigure(std::string("closes_during_") + c.key + "_by_exit_during_a_command", duringACommand);
    for (int m = 0; m < kMoments; ++m)
        reportFigure(std::string("closes_during_") + c.key + "_moment_" + std::to_string(m), landed[m]);
    EXPECT_EQ(closes, kClosesPerActivity);
}

INSTANTIATE_TEST_SUITE_P(Activities, CloseStress, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.key); });

}  // namespace
}  // namespace tarvelin::test
