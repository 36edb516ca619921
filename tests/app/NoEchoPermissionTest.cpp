// Tarvelin run by an ordinary user (uid and gid 65534, no capabilities) in the test network:
// net.ipv4.ping_group_range alone decides whether Ping works, and without it Ping, Traceroute
// and the Link Test say "ICMP general failure", through the command path and in the main window.
#include "probes/LabScenario.h"
#include "app/CommandIds.h"
#include "shared/Options.h"
#include "shared/StatusCodes.h"
#include "shared/StringTable.h"
#include "app/ui/MainWindow.h"
#include "netlab/NetLabTest.h"
#include "probes/EchoSocket.h"
#include "support/CoreWindow.h"
#include "support/GuiTestEnvironment.h"
#include "support/MainWindowFixture.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tarvelin::test {
namespace {

using netlab::lab;

constexpr unsigned kUser = 65534;  // nobody / nogroup
constexpr const char* kLabRange = "0 2147483647";

// The calling thread, and the threads it starts, become the ordinary user kUser: real and
// effective ids, no supplementary groups but the one given (0: none), hence no effective
// capabilities. Root stays the saved
// id so that the thread takes its ids back at the end. Raw system calls, as the C library's
// set*id() functions would change every thread of the process.
class OrdinaryUser final {
public:
    explicit OrdinaryUser(gid_t supplementary = 0)
    {
        if (::getresuid(&m_uid[0], &m_uid[1], &m_uid[2]) != 0 || ::getresgid(&m_gid[0], &m_gid[1], &m_gid[2]) != 0)
            return;
        const int n = ::getgroups(0, nullptr);
        m_groups.resize(size_t(std::max(n, 0)));
        if (n < 0 || ::getgroups(n, m_groups.data()) != n)
            return;
        const gid_t extra[1] = {supplementary};
        m_dropped = ::syscall(SYS_setgroups, supplementary != 0 ? 1 : 0, extra) == 0 &&
                    ::syscall(SYS_setresgid, kUser, kUser, m_gid[2]) == 0 &&
                    ::syscall(SYS_setresuid, kUser, kUser, m_uid[2]) == 0;
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;
    ~OrdinaryUser()
    {
        // The effective uid first: back to root it brings the capabilities that the rest needs.
        EXPECT_EQ(::syscall(SYS_setresuid, m_uid[0], m_uid[1], m_uid[2]), 0);
        EXPECT_EQ(::syscall(SYS_setresgid, m_gid[0], m_gid[1], m_gid[2]), 0);
        EXPECT_EQ(::syscall(SYS_setgroups, m_groups.size(), m_groups.data()), 0);
    }
    // Whether the thread now runs as kUser without CAP_NET_RAW.
    bool dropped() const
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        return m_dropped && ::geteuid() == kUser && ::getegid() == kUser &&
               ::syscall(SYS_capget, &header, data) == 0 &&
               (data[CAP_NET_RAW / 32].effective & (1u << (CAP_NET_RAW % 32))) == 0;
    }

private:
    uid_t m_uid[3] = {};
    gid_t m_gid[3] = {};
    std::vector<gid_t> m_groups;
    bool m_dropped = false;
};

// Sets the test network's ping_group_range, and puts the lab's own back at the end.
class GroupRange final {
public:
    explicit GroupRange(const char* range) { write(range); }
    GroupRange(const GroupRange&) = delete;
    GroupRange& operator=(const GroupRange&) = delete;
    ~GroupRange() { write(kLabRange); }

private:
    static void write(const char* range)
    {
        const int fd = ::open("/proc/sys/net/ipv4/ping_group_range", O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        EXPECT_EQ(::write(fd, range, std::strlen(range)), ssize_t(std::strlen(range)));
        ::close(fd);
    }
};

std::string generalFailure() { return std::string(loadString(int(kStatusGeneralFailure))); }

class OrdinaryUserTest : public netlab::LabTest {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        if (IsSkipped())
            return;
        lab().setScenario(probeScenario());
    }
};

// ---- The Ping command as an ordinary user, over each group range ----

struct RangeCase {
    const char* name;
    const char* range;
    EchoBackend backend;
    gid_t supplementary;  // a further group of the user (0: none)
    bool answers;
};

class PingAsOrdinaryUser : public OrdinaryUserTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PingAsOrdinaryUser, GroupRangeAloneDecides)
{
    const RangeCase c = GetParam();
    GroupRange range(c.range);
    EngineSeams seams;
    seams.backend = c.backend;
    CoreWindow window(seams);
    window.options.set(OptionId::MaxTimeout, 300);
    window.setHostBoxText("game.netlab.test");
    {
        OrdinaryUser user(c.supplementary);
        ASSERT_TRUE(user.dropped()) << "could not become uid " << kUser << " without CAP_NET_RAW";
        // The Ping's thread starts on this thread and so runs as the same user.
        ASSERT_TRUE(window.finish(window.presenter.ping()));
    }
    if (c.answers) {
        EXPECT_EQ(window.statusHistory(), (std::vector<std::string>{"Pinging ...", "Ping Success"}));
        EXPECT_EQ(window.rows().size(), 1u);
        EXPECT_EQ(lab().requestsAt(kGame), 1u);
    } else {
        EXPECT_EQ(window.statusHistory(), (std::vector<std::string>{"Pinging ...", generalFailure()}));
        EXPECT_TRUE(window.rows().empty());
        EXPECT_EQ(lab().totalRequests(), 0u) << "nothing may be sent without an echo socket";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PingAsOrdinaryUser,
    ::testing::Values(RangeCase{"no_group_allowed", "1 0", EchoBackend::Automatic, 0, false},
                      RangeCase{"other_groups_only", "65535 2147483647", EchoBackend::Automatic, 0, false},
                      RangeCase{"the_users_own_group", "65534 65534", EchoBackend::Automatic, 0, true},
                      RangeCase{"a_further_group_of_the_user", "4242 4242", EchoBackend::Automatic, 4242, true},
                      RangeCase{"every_group", kLabRange, EchoBackend::Automatic, 0, true},
                      RangeCase{"raw_socket_only", kLabRange, EchoBackend::Raw, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- What the user sees in the main window ----

class MainWindowAsOrdinaryUser : public OrdinaryUserTest {
protected:
    void SetUp() override
    {
        OrdinaryUserTest::SetUp();
        if (IsSkipped())
            return;
        m_app.setup.options.set(OptionId::MaxTimeout, 300);
        // The Link Test's boxes, as the user would have seen them (on the UI thread).
        m_app.setup.desktop.messageBox = [this](const std::string&, const std::string& text,
                                                LinkTestDialogs::Box kind) {
            const std::lock_guard lock(m_boxesMutex);
            m_boxes.emplace_back(text, kind);
            return true;
        };
        m_app.open(test::MainWindowUnderTest::Mode::Advanced);
    }
    void TearDown() override
    {
        m_app.close();
        OrdinaryUserTest::TearDown();
    }

    test::MainWindowUnderTest m_app;
    std::unique_ptr<MainWindow>& m_window = m_app.window;
    std::mutex m_boxesMutex;
    std::vector<std::pair<std::string, LinkTestDialogs::Box>> m_boxes;
};

TEST_F(MainWindowAsOrdinaryUser, PingTracerouteAndLinkTestSayIcmpGeneralFailure)
{
    ASSERT_EQ(generalFailure(), "ICMP general failure");
    GroupRange closed("1 0");
    OrdinaryUser user;
    ASSERT_TRUE(user.dropped()) << "could not become uid " << kUser << " without CAP_NET_RAW";
    m_window->hostBox()->setEditText("game.netlab.test");

    // The trace's worker starts on this thread and so runs as the same user.
    EXPECT_TRUE(test::runAndWait(*m_window, cmd::kTraceroute));
    EXPECT_TRUE(pumpUntil(
        [&] { return !m_window->engine().traceRunning() && m_window->state().isButtonEnabled(cmd::kPing); }));
    EXPECT_EQ(m_window->statusText(), "ICMP general failure");
    EXPECT_EQ(m_window->rowCount(), 0);

    m_window->state().setStatusText("");
    EXPECT_TRUE(test::runAndWait(*m_window, cmd::kPing));
    EXPECT_EQ(m_window->statusText(), "ICMP general failure");
    EXPECT_EQ(m_window->rowCount(), 0);

    // The Link Test starts with a Ping, whose outcome stays in the status line.
    m_window->state().setStatusText("");
    m_window->runCommand(cmd::kLinkTest);
    EXPECT_TRUE(pumpUntil([&] { return !m_window->engine().linkTestRunning(); })) << "the Link Test did not end";
    EXPECT_EQ(m_window->statusText(), "ICMP general failure");
    EXPECT_EQ(m_window->rowCount(), 0);

    {
        const std::lock_guard lock(m_boxesMutex);
        EXPECT_TRUE(m_boxes.empty()) << "Advanced mode keeps it to the status line";
    }

    // Simple mode's player is also told in a box what to check.
    m_window->runCommand(cmd::kAdvanced);
    ASSERT_FALSE(m_window->options().advanced());
    m_window->runCommand(cmd::kLinkTest);
    EXPECT_TRUE(pumpUntil([&] { return !m_window->engine().linkTestRunning(); })) << "the Link Test did not end";
    EXPECT_EQ(m_window->statusText(), "ICMP general failure");
    const std::lock_guard lock(m_boxesMutex);
    const auto& boxes = m_boxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].second, LinkTestDialogs::Box::Warning);
    EXPECT_NE(boxes[0].first.find("does not allow Tarvelin to send echo requests"), std::string::npos) << boxes[0].first;
    EXPECT_NE(boxes[0].first.find("net.ipv4.ping_group_range"), std::string::npos) << boxes[0].first;
    EXPECT_EQ(lab().totalRequests(), 0u);
}

}  // namespace
}  // namespace tarvelin::test
