// A second Link Test command while one runs, in the real main window: at once (a double click),
// during the first test's polling and while its verdict box waits. The button reads Stop Test
// then: the command stops the running test, gives everything back and never starts another.
#include "StressWindow.h"

#include "linktest/UserProbeSettings.h"
#include "results/PollStatistics.h"
#include "shared/ui/UiThread.h"
#include "support/ResultRows.h"

#include <QComboBox>
#include <QTreeView>

#include <atomic>
#include <future>
#include <memory>
#include <string>

namespace tarvelin::test {
namespace {

using namespace std::chrono_literals;

// Link Tests per moment of the second command.
constexpr int kRepeats = 2;
// Echoes of a Link Test's basic test: its Ping and the 30 echoes polled on its row.
constexpr uint32_t kBasicEchoes = 30;

enum class When { AtOnce, DuringThePolling, WhileTheBoxWaits };
struct SecondCommand {
    When when;
    const char* name;
};
constexpr SecondCommand kSecondCommands[] = {
    {When::AtOnce, "at once, as a double click"},
    {When::DuringThePolling, "during the polling"},
    {When::WhileTheBoxWaits, "while the verdict box waits"},
};

class LinkTestStress : public StressWindowTest {
protected:
    uint32_t sent(int row)
    {
        const auto r = window->results().row(size_t(row));
        return r ? r->counts.sent : 0;
    }

    // Gives the Link Test command again while the first test runs; what the window showed then.
    void secondCommand()
    {
        m_buttonEnabledAtSecond = window->state().isButtonEnabled(cmd::kLinkTest);
        command(cmd::kLinkTest);
        m_secondGiven = true;
    }

    std::atomic<When> m_when{When::AtOnce};
    std::atomic<int> m_boxes{0};
    std::atomic<bool> m_secondGiven{false};
    std::atomic<bool> m_buttonEnabledAtSecond{false};
};

TEST_F(LinkTestStress, ASecondCommandWhileOneRunsStopsItAndStartsNothing)
{
    // The box is answered on the Link Test thread; the second command is given on the UI thread
    // while the test waits for the answer.
    hooks.messageBox = [this](const std::string&, const std::string&, LinkTestDialogs::Box) {
        ++m_boxes;
        if (m_when.load() == When::WhileTheBoxWaits) {
            // On the UI thread, through its own queue (a hand-over the thread checker can
            // follow); the box waits for it as a user's second click would come first.
            auto given = std::make_shared<std::promise<void>>();
            std::future<void> done = given->get_future();
            ui::postToUi([this, given] {
                secondCommand();
                given->set_value();
            });
            done.wait_for(std::chrono::seconds(30));
        }
        return true;
    };
    openWindow(false);  // simple mode: the verdict comes in a box
    const int threadsWithWindow = ownThreads();

    int runs = 0;
    for (const SecondCommand& second : kSecondCommands) {
        for (int repeat = 0; repeat < kRepeats; ++repeat) {
            const std::string name = std::string(second.name) + ", run " + std::to_string(repeat);
            WatchedStep step(watchdog, std::string("Link Test with a second command ") + name);
            setProbeSettings(options(), kUserSettings);
            rememberHost(kLinkTestHost);
            netlab::lab().resetCounters();
            m_when = second.when;
            m_boxes = 0;
            m_secondGiven = false;
            window->results().clear();  // the polling waited for is the new test's

            command(cmd::kLinkTest);
            ASSERT_TRUE(linkTestRunning()) << name;
            if (second.when == When::AtOnce)
                secondCommand();
            if (second.when == When::DuringThePolling) {
                ASSERT_TRUE(pumpUntil([&] { return sent(0) >= kBasicEchoes / 3; })) << name;
                secondCommand();
            }
            ASSERT_TRUE(pumpUntil([&] { return !linkTestRunning(); }, 60s)) << name;
            // Nothing was left to start later either.
            pumpUntil([] { return false; }, 300ms);
            EXPECT_FALSE(linkTestRunning()) << name;

            EXPECT_TRUE(m_secondGiven.load()) << name;
            // The button stays on as Stop Test, and the command stopped the test.
            EXPECT_TRUE(m_buttonEnabledAtSecond.load()) << name << ": the Stop Test button was off";
            EXPECT_EQ(window->statusText(), "Link Test stopped") << name;
            EXPECT_EQ(m_boxes.load(), second.when == When::WhileTheBoxWaits ? 1 : 0) << name;
            if (second.when == When::WhileTheBoxWaits) {
                EXPECT_GE(sent(0), kBasicEchoes) << name;  // the basic test had ended
            }
            const uint32_t echoes = netlab::lab().requestsTo(kLinkTestAddress);
            EXPECT_LT(echoes, 2 * (1 + kBasicEchoes)) << name << ": a second test's echoes";
            EXPECT_EQ(window->buttonImage(cmd::kLinkTest), image::kLinkTest) << name;

            // The user's settings are as they were, the controls are back.
            EXPECT_EQ(options().probeSettings(), kUserSettings) << name;
            EXPECT_TRUE(window->state().isButtonEnabled(cmd::kLinkTest)) << name;
            EXPECT_TRUE(window->resultList()->isEnabled()) << name;
            EXPECT_TRUE(window->hostBox()->isEnabled()) << name;
            EXPECT_FALSE(pollRunning()) << name;
            EXPECT_TRUE(ownThreadsBackTo(threadsWithWindow)) << name;
            ++runs;
        }
    }
    reportFigure("link_tests_with_a_second_command", runs);
}

}  // namespace
}  // namespace tarvelin::test
