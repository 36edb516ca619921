// The window's alerts while the user polls: the presenter watches the host itself (the Ping row,
// or the hop where the trace found the host), never a router, names it as the host box did, and
// follows the Options' switch; stopping the poll withdraws what is raised. The main window hands
// the presenter its Desktop seam's notifier. Real echoes on the emulated route.
#include "app/WindowPresenter.h"

#include "app/CommandIds.h"
#include "netlab/NetLab.h"
#include "netlab/NetLabTest.h"
#include "support/CoreWindow.h"
#include "support/GuiTestEnvironment.h"
#include "support/MainWindowFixture.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;

constexpr const char* kGateway = "192.0.2.1";
constexpr const char* kBursty = "203.0.113.40";

// The notices the window's alerts raise, as the desktop would get them.
class Told final : public AlertNotifier {
public:
    void notify(const AlertNotice& notice) override
    {
        const std::lock_guard lock(m_mutex);
        m_notices.push_back(notice);
    }
    std::vector<AlertNotice> notices()
    {
        const std::lock_guard lock(m_mutex);
        return m_notices;
    }

private:
    std::mutex m_mutex;
    std::vector<AlertNotice> m_notices;
};

bool waitFor(const std::function<bool()>& condition, std::chrono::seconds bound = 30s)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class WindowAlerts : public ::testing::Test {
protected:
    // The host loses the requests lost (numbered from the first that reaches it); the gateway
    // loses every other echo to itself while it forwards every one.
    void setUp(std::vector<uint32_t> lost)
    {
        netlab::Scenario s;
        netlab::Node gateway = netlab::router(kGateway, "gw.netlab.test", 1);
        gateway.ownEchoes.loss = netlab::Loss::every(2);
        s.routes.push_back({netlab::host(kBursty, "bursty.netlab.test", 1, netlab::Loss::of(std::move(lost))), {gateway}});
        netlab::lab().setScenario(s);
        m_window.options.set(OptionId::MaxTimeout, 300);
    }
    // Polls until done holds (or the bound passes), then stops polling.
    void pollUntil(const std::function<bool()>& done)
    {
        const OperationId poll = m_window.presenter.togglePolling();
        ASSERT_NE(poll, 0u);
        EXPECT_TRUE(waitFor(done)) << "requests to the host: " << netlab::lab().requestsAt(kBursty);
        m_window.presenter.togglePolling();
        ASSERT_TRUE(m_window.finish(poll));
    }
    std::vector<AlertChange> changes()
    {
        std::vector<AlertChange> out;
        for (const AlertNotice& n : m_told.notices())
            out.push_back(n.change);
        return out;
    }

    Told m_told;
    test::CoreWindow m_window{{}, nullptr, {}, &m_told};
};

TEST_F(WindowAlerts, ThePingedHostRaisesAndClears)
{
    NETLAB_REQUIRE();
    setUp({5, 6, 7, 8});
    m_window.setHostBoxText("bursty.netlab.test");
    ASSERT_TRUE(m_window.finish(m_window.presenter.ping()));
    pollUntil([&] { return m_told.notices().size() >= 2; });
    const std::vector<AlertNotice> told = m_told.notices();
    ASSERT_EQ(changes(), (std::vector<AlertChange>{AlertChange::Raised, AlertChange::Cleared}));
    EXPECT_EQ(told[0].target, "bursty.netlab.test");
    EXPECT_EQ(told[0].address, *IpAddress::parse(kBursty));
    EXPECT_EQ(told[0].text(), "alert: 203.0.113.40: 3 bad probes in a row (3 lost)");
    EXPECT_EQ(told[1].text(), "cleared: 203.0.113.40 answered 5 probes in a row within 200 ms");
}

TEST_F(WindowAlerts, OfARouteOnlyTheHostItselfNamedAsTheHostBoxNamesIt)
{
    NETLAB_REQUIRE();
    setUp({});
    m_window.setHostBoxText("Bursty (bursty.netlab.test)");
    ASSERT_TRUE(m_window.finish(m_window.presenter.traceroute()));
    ASSERT_EQ(m_window.rowCount(), 2);
    // The losses counted from the poll's first request on (the counters start again).
    setUp({3, 4, 5, 6});
    pollUntil([&] { return m_told.notices().size() >= 2; });
    const std::vector<AlertNotice> told = m_told.notices();
    ASSERT_EQ(changes(), (std::vector<AlertChange>{AlertChange::Raised, AlertChange::Cleared})) << "no gateway alert";
    EXPECT_EQ(told[0].target, "Bursty");
    EXPECT_EQ(told[0].address, *IpAddress::parse(kBursty));
    EXPECT_EQ(told[0].rules, AlertRules{});
}

TEST_F(WindowAlerts, StoppedWhileRaisedIsWithdrawnAndTheOptionsRuleIt)
{
    NETLAB_REQUIRE();
    std::vector<uint32_t> lost;
    for (uint32_t n = 5; n < 1000; ++n)
        lost.push_back(n);
    setUp(lost);
    m_window.setHostBoxText(kBursty);
    ASSERT_TRUE(m_window.finish(m_window.presenter.ping()));
    // The Options' rules: raised after 2 bad probes.
    AlertRules rules;
    rules.badInARow = 2;
    m_window.options.setAlertRules(rules);
    pollUntil([&] { return !m_told.notices().empty(); });
    ASSERT_EQ(changes(), (std::vector<AlertChange>{AlertChange::Raised, AlertChange::Withdrawn}));
    EXPECT_EQ(m_told.notices()[0].count, 2);
    EXPECT_EQ(m_told.notices()[0].target, "203.0.113.40");

    // Desktop notifications off: no alerts at all.
    m_window.options.setAlertNotify(false);
    const uint32_t before = netlab::lab().requestsAt(kBursty);
    pollUntil([&] { return netlab::lab().requestsAt(kBursty) >= before + 6; });
    EXPECT_EQ(m_told.notices().size(), 2u);
}

// The real window: its Desktop seam's notifier hears the alerts of the user's poll.
TEST_F(WindowAlerts, TheMainWindowTellsItsDesktop)
{
    NETLAB_REQUIRE();
    setUp({5, 6, 7, 8});
    auto told = std::make_shared<Told>();
    test::MainWindowUnderTest app;
    app.setup.desktop.alerts = told;
    app.setup.options.set(OptionId::MaxTimeout, 300);
    MainWindow& window = app.open(test::MainWindowUnderTest::Mode::Advanced);
    window.hostBox()->setEditText(QStringLiteral("bursty.netlab.test"));
    ASSERT_TRUE(test::runAndWait(window, cmd::kPing));
    window.runCommand(cmd::kPoll);
    EXPECT_TRUE(test::pumpUntil([&] { return told->notices().size() >= 2; }));
    window.runCommand(cmd::kPoll);
    ASSERT_GE(told->notices().size(), 2u);
    EXPECT_EQ(told->notices()[0].text(), "alert: 203.0.113.40: 3 bad probes in a row (3 lost)");
    EXPECT_EQ(told->notices()[1].change, AlertChange::Cleared);
    app.close();
}

}  // namespace
}  // namespace tarvelin
