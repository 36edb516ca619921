// Who is end to end, offscreen, inside the test network: from the toolbar button and from the row
// menu of the main window, against a WHOIS server of the test's own on port 43; the status line,
// the wait cursor and the host information window with the reply.
#include "WhoisTestServer.h"
#include "support/CoreWindow.h"
#include "support/ResultRows.h"
#include "support/GuiTestEnvironment.h"
#include "support/MainWindowFixture.h"
#include "support/ShownList.h"

#include "app/CommandIds.h"
#include "results/Columns.h"
#include "shared/Options.h"
#include "shared/ui/HostInfoDialog.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RowMenu.h"
#include "netlab/NetLabTest.h"
#include "app/ui/Desktop.h"
#include "app/ui/WhoisCommand.h"
#include "app/ui/ResultsDialog.h"
#include "engine/MessageText.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTreeWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeView>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;
using test::answer;
using test::WhoisConnection;
using test::WhoisTestServer;

// What the host information window showed, read while it was open.
struct ShownWindow {
    bool opened = false;
    QString text;
    int blocks = 0;
    QWidget* owner = nullptr;
    bool waitCursorGone = false;
    std::string status;  // the main window's status line while the window was open
};

class WhoisCommand : public netlab::LabTest {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        if (IsSkipped())
            return;
        netlab::Scenario scenario;
        scenario.hosts.push_back({"203.0.113.10", {"mail.sub.example.org"}});
        netlab::lab().setScenario(scenario);

        WhoisOptions options;
        options.connectLimit = 2s;
        options.replyWait = 2s;
        options.idleLimit = 2s;
        setWhoisTarget(options);
    }

    void setWhoisTarget(const WhoisOptions& options) { m_target = WhoisTarget{"127.0.0.1", options}; }

    // Records the host information window instead of waiting for a user to close it; statusOf
    // (when given) tells the main window's status line at that moment.
    HostInfoShown watchHostInfo(std::function<std::string()> statusOf = {})
    {
        return [this, statusOf](HostInfoDialog& window) {
            m_shown.opened = true;
            m_shown.text = window.textArea()->toPlainText();
            m_shown.blocks = window.textArea()->document()->blockCount();
            m_shown.owner = window.parentWidget();
            m_shown.waitCursorGone = QGuiApplication::overrideCursor() == nullptr;
            if (statusOf)
                m_shown.status = statusOf();
        };
    }

    WhoisTarget m_target;  // the WHOIS server of the test's own
    ShownWindow m_shown;
};

constexpr char kCrLfReply[] = "Domain Name: EXAMPLE.ORG\r\nRegistrar: Example Registrar\r\n";

class WhoisFromMainWindow : public WhoisCommand {
protected:
    void SetUp() override
    {
        WhoisCommand::SetUp();
        if (IsSkipped())
            return;
        m_app.setup.options.set(OptionId::Advanced, 1);
        m_app.setup.whois = m_target;
        m_app.setup.desktop.hostInfoShown = watchHostInfo([this] { return m_window->statusText(); });
        // The row menu's pick is the test's to give, once the window is up.
        m_app.setup.desktop.rowMenu = [this](QMenu& menu) { return m_rowMenu ? m_rowMenu(menu) : nullptr; };
        m_app.open();
        test::pumpEvents();
    }
    void TearDown() override { m_app.close(); }

    RowMenuPick m_rowMenu;
    test::MainWindowUnderTest m_app;
    std::unique_ptr<MainWindow>& m_window = m_app.window;
};

TEST_F(WhoisFromMainWindow, ToolbarButtonShowsTheReplyInTheHostInformationWindow)
{
    WhoisTestServer server(kWhoisPort, answer(kCrLfReply));
    m_window->hostBox()->setEditText(QStringLiteral("www.example.org"));
    m_window->button(cmd::kWhois)->click();
    ASSERT_TRUE(test::pumpUntil([&] { return !m_window->commandRunning(); }));
    // The reply's window opens once the query has ended.
    test::pumpUntil([&] { return m_shown.opened; });

    EXPECT_EQ(server.queries(), std::vector<std::string>{"WHOIS example.org\r\n"});
    ASSERT_TRUE(m_shown.opened);
    // CR CR LF is one line break on the screen: two lines and the empty last block.
    EXPECT_EQ(m_shown.text, "Domain Name: EXAMPLE.ORG\nRegistrar: Example Registrar\n");
    EXPECT_EQ(m_shown.blocks, 3);
    EXPECT_EQ(m_shown.owner, m_window.get());
    EXPECT_TRUE(m_shown.waitCursorGone);
    EXPECT_EQ(m_shown.status, "Query successful");
    EXPECT_EQ(m_window->statusText(), "Query successful");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(WhoisFromMainWindow, RowMenuAsksAboutTheClickedRowsHost)
{
    WhoisTestServer server(kWhoisPort, answer("Domain Name: EXAMPLE.ORG\n"));
    test::addShownRow(*m_window, "* Unknown Host * \t203.0.113.10 \t \t1ms", 7);
    test::selectRow(m_window->resultList(), 0);
    bool offered = false;
    m_rowMenu = [&](QMenu& menu) -> QAction* {
        for (QAction* action : menu.actions()) {
            if (action->data().toInt() == cmd::kRowWhois) {
                offered = action->text() == "&Who is 203.0.113.10 ?";
                return action;
            }
        }
        return nullptr;
    };
    emit m_window->resultList()->customContextMenuRequested(QPoint(4, 4));
    ASSERT_TRUE(test::pumpUntil([&] { return m_shown.opened; }));

    EXPECT_TRUE(offered);
    // The address's reverse name is mail.sub.example.org.
    EXPECT_EQ(server.queries(), std::vector<std::string>{"WHOIS example.org\r\n"});
    EXPECT_EQ(m_shown.text, "Domain Name: EXAMPLE.ORG\n");
    EXPECT_EQ(m_window->statusText(), "Query successful");
}

// Who is against the window without widgets: the status texts in order, and whether a window opened.
struct OutcomeCase {
    const char* what;
    const char* host;
    bool serverListens;
    bool serverSilent;
    const char* reply;
    const char* finalStatus;  // prefix
    bool windowOpens;
};

class WhoisOutcomes : public WhoisCommand, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(WhoisOutcomes, StatusLineSaysWhatHappened)
{
    const OutcomeCase& c = GetParam();
    WhoisOptions options;
    options.connectLimit = 2s;
    options.replyWait = 300ms;
    setWhoisTarget(options);
    std::optional<WhoisTestServer> server;
    if (c.serverListens) {
        const bool silent = c.serverSilent;
        const std::string reply = c.reply;
        server.emplace(kWhoisPort, [silent, reply](WhoisConnection& conn, const std::string&) {
            if (silent)
                conn.holdUntilClientCloses();
            else
                conn.send(reply);
        });
    }
    test::CoreWindow mainWindow({}, nullptr, m_target);
    Desktop desktop;
    desktop.hostInfoShown = watchHostInfo();
    QWidget asker;

    ASSERT_TRUE(mainWindow.finish(whoIs(&asker, mainWindow.presenter, desktop, c.host)));
    EXPECT_FALSE(mainWindow.presenter.busy());
    test::pumpEvents();  // the reply's window, posted as the query ended

    ASSERT_EQ(mainWindow.statusHistory().size(), 2u);
    EXPECT_EQ(mainWindow.statusHistory()[0], std::string("Getting information on ") + c.host + " ...");
    EXPECT_EQ(mainWindow.statusHistory()[1].rfind(c.finalStatus, 0), 0u) << mainWindow.statusHistory()[1];
    EXPECT_EQ(m_shown.opened, c.windowOpens);
    if (c.windowOpens) {
        EXPECT_EQ(m_shown.owner, &asker);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WhoisOutcomes,
    testing::Values(
        OutcomeCase{"reply", "example.org", true, false, "Domain: example.org\n", "Query successful",
                    true},
        OutcomeCase{"server_closes_at_once", "example.org", true, false, "", "Query successful",
                    false},
        OutcomeCase{"no_dot", "localhost", true, false, "x\n",
                    "Who is failed: \"localhost\" has no dot", false},
        OutcomeCase{"refused", "example.org", false, false, "",
                    "Who is failed: the WHOIS server 127.0.0.1 refused the connection", false},
        OutcomeCase{"silent_server", "example.org", true, true, "",
                    "Who is failed: no reply from 127.0.0.1", false},
        OutcomeCase{"address_without_name", "203.0.113.99", true, false, "x\n",
                    "Who is failed: 203.0.113.99 has no host name", false}),
    [](const auto& info) { return std::string(info.param.what); });

// No WHOIS server knows who has a private, shared or local address: each gets a plain answer in
// the status line and no query leaves, even where the address has a reverse name whose domain
// would otherwise be asked about.
TEST_F(WhoisCommand, AddressesWithoutAnOwnerGetAnAnswerWithoutAQuery)
{
    netlab::Scenario scenario;
    scenario.hosts.push_back({"10.1.2.3", {"gw.corp.example.org"}});
    scenario.hosts.push_back({"203.0.113.10", {"mail.sub.example.org"}});
    netlab::lab().setScenario(scenario);
    WhoisTestServer server(kWhoisPort, answer("Domain Name: EXAMPLE.ORG\n"));
    struct Case {
        const char* host;
        std::optional<const char*> rowAddress;  // the row's, when a row menu asks
        const char* says;
    };
    const Case cases[] = {
        {"10.1.2.3", std::nullopt, "10.1.2.3 is a private address of a home or company network"},
        {"gw.corp.example.org", "10.1.2.3", "gw.corp.example.org is a private address"},
        {"192.168.1.1", std::nullopt, "192.168.1.1 is a private address"},
        {"172.20.0.1", std::nullopt, "172.20.0.1 is a private address"},
        {"127.0.0.1", std::nullopt, "127.0.0.1 is this computer's own (loopback) address"},
        {"169.254.7.7", std::nullopt, "169.254.7.7 is a link-local address"},
        {"fe80::1", std::nullopt, "fe80::1 is a link-local address"},
        {"100.64.0.1", std::nullopt, "100.64.0.1 is in the range providers share among their customers"},
        {"fd00::5", std::nullopt, "fd00::5 is a private address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        test::CoreWindow mainWindow({}, nullptr, m_target);
        Desktop desktop;
        desktop.hostInfoShown = watchHostInfo();
        QWidget asker;
        std::vector<QString> told;
        const std::optional<IpAddress> rowAddress =
            c.rowAddress ? IpAddress::parse(*c.rowAddress) : std::optional<IpAddress>();
        EXPECT_EQ(whoIs(&asker, mainWindow.presenter, desktop, c.host, {}, rowAddress,
                        [&](const QString& status) { told.push_back(status); }),
                  0U);
        EXPECT_FALSE(mainWindow.presenter.busy());
        test::pumpEvents();
        ASSERT_EQ(mainWindow.statusHistory().size(), 1u);
        const std::string said = mainWindow.statusHistory()[0];
        EXPECT_EQ(said.rfind(c.says, 0), 0u) << said;
        EXPECT_NE(said.find("no WHOIS server knows its owner, so none was asked."), std::string::npos) << said;
        EXPECT_EQ(told, std::vector<QString>{QString::fromStdString(said)}) << "the asking window hears it too";
        EXPECT_FALSE(m_shown.opened);
    }
    EXPECT_TRUE(server.queries().empty()) << "no query left for any of them";
    // A public address is asked about as before.
    EXPECT_TRUE(whoisNotAskedText(*IpAddress::parse("203.0.113.10"), "x").empty());
}

// Who is from the results dialog's row menu says how it goes in the dialog, which hides the main
// window's status line: the query's progress and its outcome, or the plain answer for a
// private hop; the reply opens over the dialog.
TEST_F(WhoisCommand, ResultsDialogTellsWhoIsInItself)
{
    WhoisTestServer server(kWhoisPort, answer("Domain Name: EXAMPLE.ORG\n"));
    test::CoreWindow mainWindow({}, nullptr, m_target);
    Desktop desktop;
    desktop.hostInfoShown = watchHostInfo();
    desktop.rowMenu = [&](QMenu& menu) -> QAction* {
        for (QAction* action : menu.actions())
            if (action->data().toInt() == cmd::kRowWhois)
                return action;
        return nullptr;
    };
    LinkTestResults results;
    results.host = "game.example.org";
    results.report = "5|support@isp.example|body\r\n";
    results.weakHosts = {test::rowFromCells({"* Unknown Host * ", "203.0.113.10 ", "5", "420ms"}, 3, 0),
                         test::rowFromCells({"home-gw.lan ", "192.168.1.1 ", "2", "700ms"}, 6, 0)};
    QMainWindow owner;
    ResultsDialog dialog(&owner, mainWindow.presenter, desktop, results, DialogBase{8, 16}, false);
    dialog.show();
    test::pumpEvents();
    EXPECT_FALSE(dialog.whoisStatus()->isVisible()) << "nothing to tell before Who is";

    std::vector<QString> seen;  // what the dialog's line showed, in order
    const auto ask = [&](int row) {
        dialog.hostList()->clearSelection();
        dialog.hostList()->topLevelItem(row)->setSelected(true);
        seen.clear();
        emit dialog.hostList()->customContextMenuRequested(QPoint(4, 4));
        test::pumpUntil([&] {
            if (seen.empty() || seen.back() != dialog.whoisStatus()->text())
                seen.push_back(dialog.whoisStatus()->text());
            return !mainWindow.presenter.busy() && !seen.back().isEmpty() && !seen.back().startsWith("Getting");
        });
        test::pumpEvents();
    };

    ask(0);
    EXPECT_TRUE(dialog.whoisStatus()->isVisible());
    EXPECT_EQ(dialog.whoisStatus()->text(), "Query successful");
    EXPECT_EQ(server.queries(), std::vector<std::string>{"WHOIS example.org\r\n"});
    EXPECT_TRUE(m_shown.opened);
    EXPECT_EQ(m_shown.owner, &dialog) << "the reply opens over the dialog";

    m_shown = {};
    ask(1);
    EXPECT_TRUE(dialog.whoisStatus()->text().startsWith("home-gw.lan is a private address"))
        << dialog.whoisStatus()->text().toStdString();
    EXPECT_EQ(server.queries().size(), 1u) << "no query about the private hop";
    EXPECT_FALSE(m_shown.opened);
}

TEST_F(WhoisCommand, EmptyHostDoesNothing)
{
    test::CoreWindow mainWindow({}, nullptr, m_target);
    Desktop desktop;
    desktop.hostInfoShown = watchHostInfo();
    whoIs(nullptr, mainWindow.presenter, desktop, "");
    EXPECT_FALSE(mainWindow.presenter.busy());
    test::pumpEvents();
    EXPECT_TRUE(mainWindow.statusHistory().empty());
    EXPECT_FALSE(m_shown.opened);
}

}  // namespace
}  // namespace tarvelin
