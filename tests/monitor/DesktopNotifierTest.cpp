// The alerts as desktop notifications, over a real session bus of the test's own with a
// notification service that keeps its calls: what Notify is given, a clearing replacing its
// alert, a withdrawn alert closed; and that no service, no bus or a service that hangs is a quiet
// fallback that never holds up the thread that notifies.
#include "monitor/ui/DesktopNotifier.h"

#include "support/FakeNotifications.h"
#include "support/GuiTestEnvironment.h"
#include "support/SessionBus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;
using test::FakeNotifications;
using test::NotificationCall;

AlertNotice noticeOf(AlertChange change, const std::string& target = "Atlantic",
                     AlertKind kind = AlertKind::BadSpell)
{
    AlertNotice n;
    n.change = change;
    n.kind = kind;
    n.target = target;
    n.address = *IpAddress::parse("203.0.113.10");
    n.count = change == AlertChange::Cleared ? 5 : 3;
    n.lost = change == AlertChange::Cleared ? 0 : 3;
    return n;
}

// The process's own threads (std::threads carry its name; Qt's are named after their role).
int ownThreads()
{
    const auto nameOf = [](const std::filesystem::path& file) {
        std::ifstream in(file);
        std::string name;
        std::getline(in, name);
        return name;
    };
    const std::string self = nameOf("/proc/self/comm");
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        count += nameOf(task.path() / "comm") == self ? 1 : 0;
    return count;
}

class DesktopNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (m_bus.address().empty())
            GTEST_SKIP() << "no session bus of the test's own: " << m_bus.error();
    }
    test::SessionBus m_bus;
};

TEST_F(DesktopNotifierTest, RaisedClearedAndWithdrawnOnTheDesktop)
{
    FakeNotifications service(m_bus.address());
    ASSERT_TRUE(service.serving());
    const int threads = ownThreads();
    DesktopNotifier notifier(m_bus.address());
    EXPECT_EQ(ownThreads(), threads) << "no thread while there is nothing to send";

    // A host name from outside, with what markup would read as its own.
    notifier.notify(noticeOf(AlertChange::Raised, "Atlantic & <b>Co</b>"));
    notifier.notify(noticeOf(AlertChange::Cleared, "Atlantic & <b>Co</b>"));
    ASSERT_TRUE(notifier.waitUntilSent(10s));
    const std::vector<NotificationCall> notify = service.calls(QStringLiteral("Notify"));
    ASSERT_EQ(notify.size(), 2u);
    EXPECT_EQ(service.calls(QStringLiteral("GetCapabilities")).size(), 1u) << "asked once";

    const QVariantList& raised = notify[0].args;
    ASSERT_EQ(raised.size(), 8);
    EXPECT_EQ(raised[0].toString(), "Tarvelin");                   // app_name
    EXPECT_EQ(raised[1].toUInt(), 0u);                             // replaces_id: a new one
    EXPECT_EQ(raised[2].toString(), "example.myrefall.tarvelin");  // app_icon: the installed icon
    EXPECT_EQ(raised[3].toString(), "Tarvelin");                   // summary
    EXPECT_EQ(raised[4].toString(), "Atlantic &amp; &lt;b&gt;Co&lt;/b&gt; (203.0.113.10) is losing probes: 3 in a row");
    EXPECT_TRUE(raised[5].toStringList().isEmpty());               // no actions
    const QVariantMap hints = raised[6].toMap();
    EXPECT_EQ(hints.value("urgency").metaType().id(), QMetaType::UChar);
    EXPECT_EQ(hints.value("urgency").toInt(), 2) << "critical";
    EXPECT_EQ(hints.value("desktop-entry").toString(), "example.myrefall.tarvelin");
    EXPECT_EQ(raised[7].toInt(), -1);                              // the server's own time-out

    // The clearing replaces the alert's notification.
    const QVariantList& cleared = notify[1].args;
    EXPECT_EQ(cleared[1].toUInt(), notify[0].answer);
    EXPECT_EQ(cleared[4].toString(), "Atlantic &amp; &lt;b&gt;Co&lt;/b&gt; (203.0.113.10) answers again within 200 ms");
    EXPECT_EQ(cleared[6].toMap().value("urgency").toInt(), 1) << "normal";

    // Raised again: the same notification once more; withdrawn: closed. Another host's alert is
    // a notification of its own, and the loss alert another again.
    notifier.notify(noticeOf(AlertChange::Raised, "Atlantic & <b>Co</b>"));
    notifier.notify(noticeOf(AlertChange::Raised, "Pacific"));
    AlertNotice loss = noticeOf(AlertChange::Raised, "Pacific", AlertKind::Loss);
    loss.count = 100;
    loss.lost = 12;
    notifier.notify(loss);
    notifier.notify(noticeOf(AlertChange::Withdrawn, "Atlantic & <b>Co</b>"));
    ASSERT_TRUE(notifier.waitUntilSent(10s));
    const std::vector<NotificationCall> more = service.calls(QStringLiteral("Notify"));
    ASSERT_EQ(more.size(), 5u);
    EXPECT_EQ(more[2].args[1].toUInt(), notify[0].answer);
    EXPECT_EQ(more[3].args[1].toUInt(), 0u);
    EXPECT_EQ(more[3].args[4].toString(), "Pacific (203.0.113.10) is losing probes: 3 in a row");
    EXPECT_EQ(more[4].args[1].toUInt(), 0u);
    EXPECT_NE(more[4].answer, more[3].answer);
    EXPECT_EQ(more[4].args[4].toString(), "Pacific (203.0.113.10) is losing 12 % of its probes: 12 of the last 100");
    const std::vector<NotificationCall> closed = service.calls(QStringLiteral("CloseNotification"));
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].args.value(0).toUInt(), notify[0].answer);
    // Everything sent: the thread that sent it has gone (a closed window keeps none).
    EXPECT_TRUE(test::pumpUntil([&] { return ownThreads() == threads; }, 5s)) << ownThreads() << " of " << threads;
}

TEST_F(DesktopNotifierTest, PlainBodiesForAServerWithoutMarkup)
{
    FakeNotifications service(m_bus.address(), {QStringLiteral("body")});
    ASSERT_TRUE(service.serving());
    DesktopNotifier notifier(m_bus.address());
    notifier.notify(noticeOf(AlertChange::Raised, "A&B <Co>"));
    ASSERT_TRUE(notifier.waitUntilSent(10s));
    const std::vector<NotificationCall> notify = service.calls(QStringLiteral("Notify"));
    ASSERT_EQ(notify.size(), 1u);
    EXPECT_EQ(notify[0].args[4].toString(), "A&B <Co> (203.0.113.10) is losing probes: 3 in a row");
}

TEST(NotificationBody, SaysWhatHappenedInEveryCase)
{
    struct Case {
        const char* what;
        AlertNotice notice;
        std::string body;
    };
    const auto with = [](AlertNotice n, auto change) {
        change(n);
        return n;
    };
    const AlertNotice raised = noticeOf(AlertChange::Raised);
    const Case cases[] = {
        {"late answers", with(raised, [](AlertNotice& n) { n.lost = 0; n.worstMs = 350; }),
         "Atlantic (203.0.113.10) answers late: 3 probes in a row at 200 ms or later (up to 350 ms)"},
        {"both", with(raised, [](AlertNotice& n) { n.lost = 2; n.worstMs = 400; }),
         "Atlantic (203.0.113.10) is losing probes or answering late: 3 in a row (2 lost, answers up to 400 ms)"},
        {"only losses count", with(noticeOf(AlertChange::Cleared), [](AlertNotice& n) { n.rules.slowMs = 0; }),
         "Atlantic (203.0.113.10) answers again"},
        {"the loss cleared",
         with(noticeOf(AlertChange::Cleared, "Atlantic", AlertKind::Loss), [](AlertNotice& n) { n.count = 100; n.lost = 2; }),
         "Atlantic (203.0.113.10) loses few probes again: 2 of the last 100"},
        {"a host named by its address", with(raised, [](AlertNotice& n) { n.target = "203.0.113.10"; }),
         "203.0.113.10 is losing probes: 3 in a row"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(notificationBody(c.notice, false), c.body) << c.what;
}

// Notices of a probing thread: each returns at once, whatever the bus does.
std::chrono::steady_clock::duration timeToNotify(DesktopNotifier& notifier, int notices)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < notices; ++i)
        notifier.notify(noticeOf(i % 2 == 0 ? AlertChange::Raised : AlertChange::Cleared));
    return std::chrono::steady_clock::now() - start;
}

TEST_F(DesktopNotifierTest, NoServiceNoBusOrAHungServiceAreQuiet)
{
    {
        // A bus without a notification service: nothing is shown, nothing waits; a service that
        // comes later gets the next alert.
        DesktopNotifier notifier(m_bus.address());
        EXPECT_LT(timeToNotify(notifier, 2), 100ms);
        EXPECT_TRUE(notifier.waitUntilSent(5s));
        FakeNotifications service(m_bus.address());
        ASSERT_TRUE(service.serving());
        notifier.notify(noticeOf(AlertChange::Raised));
        EXPECT_TRUE(notifier.waitUntilSent(5s));
        EXPECT_EQ(service.calls(QStringLiteral("Notify")).size(), 1u);
    }
    {
        // No bus at all.
        DesktopNotifier notifier("unix:path=/nonexistent/tarvelin-test-bus");
        EXPECT_LT(timeToNotify(notifier, 2), 100ms);
        EXPECT_TRUE(notifier.waitUntilSent(5s));
    }
    {
        // A service that takes a second for every answer: the notices queue (the oldest beyond
        // the queue's room are dropped), the call that goes unanswered gives up after its limit,
        // the notices after it are dropped for a while, and the notifier ends within a call's
        // limit or two.
        FakeNotifications hung(m_bus.address(), {QStringLiteral("body")}, 1000ms);
        ASSERT_TRUE(hung.serving());
        const auto start = std::chrono::steady_clock::now();
        {
            DesktopNotifier notifier(m_bus.address(), 200ms);
            EXPECT_LT(timeToNotify(notifier, 500), 100ms);
            EXPECT_TRUE(notifier.waitUntilSent(5s));
            EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
            notifier.notify(noticeOf(AlertChange::Raised));
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
        EXPECT_LE(hung.calls().size(), 2u) << "one unanswered call, then a rest";
    }
}

}  // namespace
}  // namespace tarvelin
