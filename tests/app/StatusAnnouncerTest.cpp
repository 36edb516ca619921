// The status line as assistive tools see it: the accessible name follows the text, command texts
// are announced at once, polling texts at most once per interval with the latest one winning.
#include "app/ui/StatusAnnouncer.h"
#include "support/GuiTestEnvironment.h"

#include <QAccessible>
#include <QLabel>

#include <gtest/gtest.h>

#include <vector>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;

// The texts announced, in order.
std::vector<QString> g_heard;

class StatusAnnouncerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_label.setText(QStringLiteral("Ready"));
        // The announcements themselves: the accessibility events go out only through a
        // platform's bridge (the test on the real bus, tests/a11y, hears them there).
        m_announcer = new StatusAnnouncer(&m_label, [](const QString& text) { g_heard.push_back(text); });
        g_heard.clear();
    }
    QString accessibleName()
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&m_label);
        return iface ? iface->text(QAccessible::Name) : QString();
    }

    QLabel m_label;
    StatusAnnouncer* m_announcer = nullptr;  // owned by m_label
};

TEST_F(StatusAnnouncerTest, CommandTextsAreHeardAtOnceEachTime)
{
    EXPECT_EQ(accessibleName(), QStringLiteral("Ready"));
    m_announcer->setText(QStringLiteral("Pinging 192.0.2.1"), true);
    m_announcer->setText(QStringLiteral("Ping Success"), true);
    m_announcer->setText(QStringLiteral("Ping Success"), true);  // a second Ping: heard again
    EXPECT_EQ(g_heard, (std::vector<QString>{"Pinging 192.0.2.1", "Ping Success", "Ping Success"}));
    EXPECT_EQ(m_label.text(), QStringLiteral("Ping Success"));
    EXPECT_EQ(accessibleName(), QStringLiteral("Ping Success"));
}

TEST_F(StatusAnnouncerTest, PollingTextsAreHeldBackAndTheLatestWins)
{
    m_announcer->setPollingInterval(300ms);
    m_announcer->setText(QStringLiteral("Pinging host-1"), false);  // the first is heard at once
    for (int i = 2; i <= 20; ++i)
        m_announcer->setText(QStringLiteral("Pinging host-%1").arg(i), false);
    EXPECT_EQ(m_label.text(), QStringLiteral("Pinging host-20"));  // the eye sees every text
    EXPECT_EQ(g_heard, std::vector<QString>{"Pinging host-1"});
    EXPECT_TRUE(m_announcer->hasPending());

    ASSERT_TRUE(test::pumpUntil([] { return g_heard.size() == 2; }));
    EXPECT_EQ(g_heard.back(), QStringLiteral("Pinging host-20"));
    EXPECT_EQ(accessibleName(), QStringLiteral("Pinging host-20"));
    EXPECT_FALSE(m_announcer->hasPending());

    // The same text again is nothing new.
    test::pumpUntil([] { return false; }, 400ms);
    m_announcer->setText(QStringLiteral("Pinging host-20"), false);
    EXPECT_EQ(g_heard.size(), 2u);
}

TEST_F(StatusAnnouncerTest, ACommandTextOvertakesAWaitingPollingText)
{
    m_announcer->setPollingInterval(200ms);
    m_announcer->setText(QStringLiteral("Pinging host-1"), false);
    m_announcer->setText(QStringLiteral("Pinging host-2"), false);  // waits
    m_announcer->setText(QStringLiteral("Polling stopped"), true);
    EXPECT_FALSE(m_announcer->hasPending());
    test::pumpUntil([] { return false; }, 500ms);  // nothing late may follow
    EXPECT_EQ(g_heard, (std::vector<QString>{"Pinging host-1", "Polling stopped"}));
    EXPECT_EQ(accessibleName(), QStringLiteral("Polling stopped"));
}

TEST_F(StatusAnnouncerTest, DefaultIntervalKeepsAFloodToOneAnnouncement)
{
    // A poll of many rows within a moment: one announcement, the rest wait three seconds.
    for (int i = 1; i <= 100; ++i)
        m_announcer->setText(QStringLiteral("Pinging row %1").arg(i), false);
    test::pumpUntil([] { return false; }, 500ms);
    EXPECT_EQ(g_heard, std::vector<QString>{"Pinging row 1"});
    EXPECT_TRUE(m_announcer->hasPending());
}

// What assistive tools read, also without a bridge: the name follows command texts at once and
// polling texts once per interval, the latest winning.
TEST_F(StatusAnnouncerTest, AccessibleNameFollowsTheTextHeldBackForPolling)
{
    EXPECT_EQ(accessibleName(), QStringLiteral("Ready"));
    m_announcer->setText(QStringLiteral("Ping Success"), true);
    EXPECT_EQ(accessibleName(), QStringLiteral("Ping Success"));
    m_announcer->setPollingInterval(300ms);
    m_announcer->setText(QStringLiteral("Pinging host-1"), false);
    m_announcer->setText(QStringLiteral("Pinging host-2"), false);
    m_announcer->setText(QStringLiteral("Pinging host-3"), false);
    EXPECT_EQ(m_label.text(), QStringLiteral("Pinging host-3"));
    EXPECT_EQ(accessibleName(), QStringLiteral("Ping Success")) << "a polling text right after a command text waits";
    ASSERT_TRUE(test::pumpUntil([this] { return accessibleName() == QStringLiteral("Pinging host-3"); }));
    EXPECT_FALSE(m_announcer->hasPending());
    m_announcer->setText(QStringLiteral("Pinging host-4"), false);
    m_announcer->setText(QStringLiteral("Polling stopped"), true);
    EXPECT_EQ(accessibleName(), QStringLiteral("Polling stopped"));
    test::pumpUntil([] { return false; }, 500ms);
    EXPECT_EQ(accessibleName(), QStringLiteral("Polling stopped")) << "no older text comes late";
}

}  // namespace
}  // namespace tarvelin
