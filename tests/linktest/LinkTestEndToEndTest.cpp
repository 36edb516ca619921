// The whole Link Test in the real main window over the emulated route: the verdict in both modes,
// the offer of extended diagnostics, the trace, the hop poll, the report, the results dialog and
// the mail hand-off; the bounded end on silent routes and on a host that never answers; the
// user's settings untouched by every run, the Link Test's own in its echoes; the window closing
// while a test runs.
#include "app/CommandIds.h"
#include "results/Columns.h"
#include "shared/HostList.h"
#include "shared/Options.h"
#include "shared/ui/HostInfoDialog.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RowMenu.h"
#include "shared/ui/UiThread.h"
#include "diagnosis/DiagnosticReport.h"
#include "app/ui/ResultsDialog.h"
#include "lookup/WhoisTestServer.h"
#include "netlab/NetLabTest.h"
#include "support/GuiTestEnvironment.h"
#include "support/MainWindowFixture.h"
#include "UserProbeSettings.h"
#include "WindowTestHooks.h"

#include <regex>
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <functional>
#include <optional>
#include <regex>
#include <thread>

namespace tarvelin {
namespace {

using netlab::host;
using netlab::router;
using netlab::silentHost;
using netlab::silentRouter;
using test::kUserSettings;
using test::pumpUntil;

// Answers in about 20 ms: rated excellent.
constexpr const char* kFastHost = "fast.netlab.test";
// Answers in 355 ms: rated below average (3), the offer of extended diagnostics.
constexpr const char* kSlowHost = "slow.netlab.test";
constexpr const char* kSlowAddress = "203.0.113.20";
// Slow too, but its route ends on a silent hop and then an unreachable answer.
constexpr const char* kFarHost = "far.netlab.test";
// Never answers.
constexpr const char* kDeadHost = "dead.netlab.test";
// Slow (360 ms) behind a router that answers echoes to itself late and loses some of them, while
// it forwards everything at once; the delay that reaches the server begins two hops later, in
// the provider's network. For the screenshots.
constexpr const char* kMixedHost = "mixed.netlab.test";
// An IPv6 server (the IPv6 twin of this address), slow: the poor path over IPv6.
constexpr const char* kSixHost = "six.netlab.test";
constexpr const char* kSixAddress = "203.0.113.70";
// The name of this machine's end of every emulated route.
constexpr const char* kLocalName = "player-7.dsl.provider.test";
constexpr double kSlowMs = 355;

netlab::Scenario scenario()
{
    netlab::Scenario s;
    s.routes.push_back({host("203.0.113.10", kFastHost, 20), {router("192.0.2.100", "gw.netlab.test", 1)}});

    // Thirteen routers: hop 1 is never probed, hops 2 to 14 give 13 rows and hop figure 15.
    netlab::Route slow{host(kSlowAddress, kSlowHost, kSlowMs), {}};
    slow.hops.push_back(router("192.0.2.1", "gw.netlab.test", 1));
    for (int i = 2; i <= 8; ++i)
        slow.hops.push_back(router("192.0.2." + std::to_string(i), "r" + std::to_string(i) + ".netlab.test", 5));
    slow.hops.push_back(silentRouter("192.0.2.9"));
    // A router that answers echoes to itself late (460 ms) and loses one of them, while it
    // forwards everything at once: the later hops are back at 5 ms.
    netlab::Node core = router("198.51.100.7", "core.netlab.test", 5);
    core.ownEchoes = {455, netlab::Loss::every(10)};
    slow.hops.push_back(core);
    for (int i = 11; i <= 13; ++i)
        slow.hops.push_back(router("198.51.100." + std::to_string(i), "x" + std::to_string(i) + ".netlab.test", 5));
    s.routes.push_back(slow);

    // The trace ends on a silent hop: hop 4 answers "parameter problem", which stops it
    // while echoes with a larger TTL still pass.
    netlab::Node unreachable = router("192.0.2.34", "wall.netlab.test", 2);
    unreachable.answer = netlab::Answer::parameterProblem();
    s.routes.push_back({host("203.0.113.30", kFarHost, kSlowMs),
                        {router("192.0.2.31", "", 1), router("192.0.2.32", "edge.netlab.test", 5),
                         silentRouter("192.0.2.33"), unreachable}});

    s.routes.push_back({silentHost("203.0.113.50", kDeadHost), {}});

    // Hop 1 is never probed; hops 2 to 5 and the server give 5 rows.
    netlab::Node slowToAnswer = router("192.0.2.63", "core.provider.test", 3);
    slowToAnswer.ownEchoes = {360, netlab::Loss::every(8)};
    s.routes.push_back({host("203.0.113.60", kMixedHost, 360),
                        {router("192.0.2.61", "gw.netlab.test", 1), router("192.0.2.62", "bras.provider.test", 2),
                         slowToAnswer, router("198.51.100.64", "edge.provider.test", 5),
                         router("198.51.100.65", "peer.provider.test", 360)}});
    s.hosts.push_back({std::string(netlab::kLocalAddress), {kLocalName}});

    // An IPv6-only server, slow as kSlowHost, behind a short route that ends on a silent hop.
    using netlab::sixOf;
    s.routes.push_back({host(sixOf(kSixAddress), kSixHost, kSlowMs),
                        {router(sixOf("192.0.2.71"), "gw6.netlab.test", 1),
                         router(sixOf("192.0.2.72"), "edge6.netlab.test", 1), silentRouter(sixOf("192.0.2.73"))}});
    s.hosts.push_back({std::string(netlab::kLocalAddress6), {kLocalName}});
    return s;
}

struct BoxSeen {
    std::string caption;
    std::string text;
    LinkTestDialogs::Box kind;
    // The state while the box is up, in the middle of the test.
    ProbeSettings userSettings{};
    bool linkTestButton = true;
    bool list = true;
    bool hostBox = true;
    bool advancedItem = true;
    bool settingsItem = true;
};

class LinkTestEndToEnd : public netlab::LabTest {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        if (IsSkipped())
            return;
        netlab::lab().setScenario(scenario());
        // Who is from the results dialog's row menu asks a WHOIS server of the test's own.
        WhoisOptions whoisOptions;
        whoisOptions.port = 4343;
        m_app.setup.whois = WhoisTarget{"127.0.0.1", whoisOptions};
        hooks.messageBox = [this](const std::string& caption, const std::string& text, LinkTestDialogs::Box kind) {
            BoxSeen seen{caption, text, kind};
            // The user's record as it stands mid-test (nothing on the UI thread writes it now).
            seen.userSettings = window->options().probeSettings();
            seen.linkTestButton = window->state().isButtonEnabled(cmd::kLinkTest);
            // What the window shows with its next frame (this runs on the Link Test's thread).
            const WindowState::View view = window->state().view();
            seen.list = view.resultListEnabled;
            seen.hostBox = view.hostBoxEnabled;
            seen.advancedItem = view.menuItemEnabled.count(cmd::kAdvanced) == 0 || view.menuItemEnabled.at(cmd::kAdvanced);
            if (window->menuAction(cmd::kSettings) != nullptr)
                seen.settingsItem = view.menuItemEnabled.count(cmd::kSettings) == 0 || view.menuItemEnabled.at(cmd::kSettings);
            const std::lock_guard lock(m_mutex);
            boxes.push_back(seen);
            return answer.load();
        };
        open();
    }
    void TearDown() override { m_app.close(); }

    // Builds the window with the test's seams and puts the user's settings in place.
    void open()
    {
        hooks.install(m_app.setup.desktop);
        m_app.open();
        test::setProbeSettings(options(), kUserSettings);
    }
    // The screenshots want the real boxes: the window again, without the box seam.
    // A restart: the window closes (saving the settings) and a new one reads them.
    void reopen()
    {
        m_app.close();
        open();
    }
    void reopenWithRealBoxes()
    {
        m_app.close();
        hooks.messageBox = nullptr;
        m_app.setup.desktop = {};
        open();
    }

    Options& options() { return window->options(); }
    bool linkTestRunning() { return window->engine().linkTestRunning(); }

    void setAdvanced(bool on)
    {
        if (options().advanced() != on)
            window->runCommand(cmd::kAdvanced);
        ASSERT_EQ(options().advanced(), on);
    }

    // Runs a Link Test on host and serves the window until it has ended.
    void runLinkTest(const char* hostName)
    {
        if (hostName != nullptr)  // null: the server the host box shows
            window->hostBox()->setEditText(QString::fromUtf8(hostName));
        window->runCommand(cmd::kLinkTest);
        // No check that it is running yet: a name that fails to resolve can end it before this line.
        ASSERT_TRUE(pumpUntil([&] { return !linkTestRunning(); }, std::chrono::seconds(240)))
            << "the Link Test did not end";
        expectRestored();
    }

    // An Advanced-mode Link Test on host with the extended diagnostics: the report its results
    // dialog holds, none when the dialog never came.
    std::optional<std::string> extendedReport(const char* host)
    {
        setAdvanced(true);
        answer = true;
        std::optional<std::string> report;
        hooks.resultsShown = [&](ResultsDialog& dialog) {
            report = dialog.report();
            dialog.okButton()->click();
        };
        runLinkTest(host);
        hooks.resultsShown = nullptr;
        return report;
    }

    // For the screenshots: the folder TARVELIN_SCREENSHOT_DIR names, none when it is not set.
    static std::optional<QDir> screenshotFolder()
    {
        const char* folder = std::getenv("TARVELIN_SCREENSHOT_DIR");
        if (folder == nullptr)
            return std::nullopt;
        return QDir(QString::fromLocal8Bit(folder));
    }

    // Runs a Link Test on host whose results dialog (after atResults) opens the report, which is
    // saved as a picture to file.
    void runLinkTestSavingReport(const char* host, const QString& file,
                                 const std::function<void(ResultsDialog&)>& atResults = {})
    {
        hooks.hostInfoShown = [&](HostInfoDialog& view) {
            view.grab().save(file);
            view.closeButton()->click();
        };
        hooks.resultsShown = [&](ResultsDialog& dialog) {
            if (atResults)
                atResults(dialog);
            dialog.viewReportButton()->click();
            dialog.okButton()->click();
        };
        runLinkTest(host);
    }

    // After every test: the user's settings as they were, enabled controls and menu items.
    void expectRestored()
    {
        window->refreshNow();
        EXPECT_EQ(options().probeSettings(), kUserSettings);
        // Simple mode hides all buttons but the Link Test's.
        for (int command : cmd::kCommandButtons) {
            if (options().advanced() || command == cmd::kLinkTest) {
                EXPECT_TRUE(window->button(command)->isEnabled()) << command;
            }
        }
        EXPECT_TRUE(window->resultList()->isEnabled());
        EXPECT_TRUE(window->hostBox()->isEnabled());
        EXPECT_TRUE(window->menuAction(cmd::kAdvanced)->isEnabled());
        if (QAction* item = window->menuAction(cmd::kSettings)) {
            EXPECT_TRUE(item->isEnabled());
        }
    }

    std::vector<BoxSeen> seenBoxes()
    {
        const std::lock_guard lock(m_mutex);
        return boxes;
    }

    test::WindowTestHooks hooks;  // declared before the window, which calls them

private:
    test::MainWindowUnderTest m_app;

protected:
    std::unique_ptr<MainWindow>& window = m_app.window;
    std::vector<BoxSeen> boxes;
    std::atomic<bool> answer{false};

private:
    std::mutex m_mutex;
};

TEST_F(LinkTestEndToEnd, FastServerInSimpleModeGetsAnOkBoxWithoutQuestion)
{
    setAdvanced(false);
    runLinkTest(kFastHost);

    const std::vector<BoxSeen> seen = seenBoxes();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Link Test Results");
    // The grade with the figures behind it (a 20 ms route, nothing lost).
    const std::regex verdict(R"(Link to fast\.netlab\.test is excellent: 2\d ms average, \d+ ms worst, 0 % lost, )"
                             R"(jitter \d+\.\d ms\.  )");
    EXPECT_EQ(seen[0].kind, LinkTestDialogs::Box::Ok);
    // Meanwhile the user's settings stayed as they were; the echoes had the Link Test's own: the
    // row is named by a reverse lookup, which the user's settings have off.
    EXPECT_EQ(seen[0].userSettings, kUserSettings);
    EXPECT_TRUE(seen[0].linkTestButton) << "the button offers Stop Test throughout";
    EXPECT_FALSE(seen[0].list);
    EXPECT_FALSE(seen[0].hostBox);
    EXPECT_FALSE(seen[0].advancedItem);

    EXPECT_TRUE(std::regex_match(window->statusText(), verdict)) << window->statusText();
    EXPECT_EQ(seen[0].text, window->statusText() + "\n");
    ASSERT_EQ(window->rowCount(), 1) << "the basic test's row stays";
    EXPECT_EQ(window->cell(0, 0), "fast.netlab.test ") << "named by the Link Test's reverse lookup";
    const std::string packets = window->cell(0, 6);  // "received / sent": at least 30 sent
    ASSERT_NE(packets.find(" / "), std::string::npos) << packets;
    EXPECT_GE(std::stoi(packets.substr(packets.find(" / ") + 3)), 30) << packets;
    EXPECT_EQ(window->iconIndex(0), 0);
    EXPECT_EQ(window->progressBar()->maximum(), 30);
}

TEST_F(LinkTestEndToEnd, FastServerInAdvancedModeShowsTheVerdictOnTheStatusLineOnly)
{
    setAdvanced(true);
    runLinkTest(kFastHost);
    EXPECT_TRUE(seenBoxes().empty());
    EXPECT_EQ(window->statusText().rfind("Link to fast.netlab.test is excellent: 2", 0), 0u) << window->statusText();
    EXPECT_TRUE(options().advanced());
}

// The Link Test's server is saved at close and preselected at the next start, over the time
// zone's choice; a game server is picked from the list as a player would.
TEST_F(LinkTestEndToEnd, TheTestedServerIsPreselectedAtTheNextStart)
{
    setAdvanced(true);
    const std::vector<HostEntry> entries = window->hostEntries();
    const std::optional<size_t> byZone = pickDefaultServer(entries, localUtcOffsetHours());
    ASSERT_TRUE(byZone.has_value());
    EXPECT_EQ(window->hostBox()->currentIndex(), int(*byZone)) << "nothing saved yet: the time zone's choice";
    // Another game server than the zone's; its name does not resolve in the test network, which
    // ends the test at once, but it was the server tested.
    size_t other = *byZone;
    for (size_t i = 0; i < entries.size() && other == *byZone; ++i)
        if (entries[i].tag != 0 && i != *byZone)
            other = i;
    ASSERT_NE(other, *byZone);
    window->hostBox()->setCurrentIndex(int(other));
    runLinkTest(nullptr);

    reopen();
    EXPECT_EQ(window->hostBox()->currentText().toStdString(), entries[other].text);
    EXPECT_EQ(window->options().lastServer(), entries[other].text);
}

TEST_F(LinkTestEndToEnd, SlowServerOffersExtendedDiagnosticsAndNoKeepsTheRow)
{
    setAdvanced(true);  // a poor rating asks in either mode
    answer = false;
    runLinkTest(kSlowHost);

    const std::vector<BoxSeen> seen = seenBoxes();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, LinkTestDialogs::Box::YesNoInformation);
    // The verdict with its figures, the one that made the grade poor, then the question.
    const std::string& text = seen[0].text;
    const size_t question = text.find("\n\nThere are many reasons");
    ASSERT_NE(question, std::string::npos) << text;
    EXPECT_TRUE(std::regex_match(text.substr(0, question),
                                 std::regex(R"(Link to slow\.netlab\.test is below average: 35\d ms average, \d+ ms worst, )"
                                            R"(0 % lost, jitter \d+\.\d ms\.  \nWhat made it below average: the time )"
                                            R"(\(35\d ms average\)\.)")))
        << text;
    EXPECT_EQ(text.substr(question),
              "\n\nThere are many reasons for a poor connection, "
              "ranging from an older modem to possible bottlenecks occurring on the internet.  Would you like "
              "Tarvelin to perform extended diagnostics to try to identify potential problems with the network?");
    EXPECT_FALSE(seen[0].settingsItem) << "Settings... is grayed in Advanced mode";
    ASSERT_EQ(window->rowCount(), 1);
    EXPECT_EQ(window->cell(0, 0), "slow.netlab.test ");
    EXPECT_EQ(window->iconIndex(0), 3);
    EXPECT_EQ(netlab::lab().requestsAt("192.0.2.2"), 0u) << "no trace after No";
}

TEST_F(LinkTestEndToEnd, YesTracesPollsEveryHopReportsAndListsTheWeakHosts)
{
    setAdvanced(false);  // the Ping button is hidden here: the trace's end must come from the trace
    answer = true;
    const std::array<int, 8> widthsBefore = [&] {
        std::array<int, 8> w{};
        for (int c = 0; c < 8; ++c)
            w[size_t(c)] = window->columnWidth(c);
        return w;
    }();

    std::optional<QUrl> mailto;
    hooks.sendMail = [&](const QUrl& url) { mailto = url; };
    std::vector<std::string> infoTexts;  // what the host information window showed
    hooks.hostInfoShown = [&](HostInfoDialog& view) {
        infoTexts.push_back(view.textArea()->toPlainText().toStdString());
        view.closeButton()->click();
    };
    // Who is from the dialog's row menu asks the WHOIS server of the test's own (started when the
    // dialog is up, as the server gives up after 30 s without a connection).
    std::vector<std::string> whoisQueries;
    std::vector<std::string> menuItems;
    hooks.rowMenu = [&](QMenu& menu) -> QAction* {
        for (QAction* item : menu.actions())
            if (!item->isSeparator())
                menuItems.push_back(item->text().toStdString());
        return menu.actions().isEmpty() ? nullptr : menu.actions().constFirst();
    };
    struct DialogSeen {
        std::string report;
        std::vector<std::array<std::string, 3>> rows;
        std::string top;
        bool hopSentenceShown = false;
        std::string hopSentence;
        std::string finding;
        std::vector<std::string> findings;  // the Finding column
    };
    std::optional<DialogSeen> dialogSeen;
    hooks.resultsShown = [&](ResultsDialog& dialog) {
        DialogSeen d;
        d.report = dialog.report();
        for (int r = 0; r < dialog.hostList()->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* item = dialog.hostList()->topLevelItem(r);
            d.rows.push_back({item->text(0).toStdString(), item->text(1).toStdString(), item->text(2).toStdString()});
        }
        d.top = dialog.topSentence()->text().toStdString();
        d.hopSentenceShown = dialog.hopSentence()->isVisible();
        d.hopSentence = dialog.hopSentence()->text().toStdString();
        d.finding = dialog.findingSentence()->isVisible() ? dialog.findingSentence()->text().toStdString() : "";
        for (int r = 0; r < dialog.hostList()->topLevelItemCount(); ++r)
            d.findings.push_back(dialog.hostList()->topLevelItem(r)->text(3).toStdString());
        dialogSeen = d;
        {
            test::WhoisTestServer whoisServer(4343, [](test::WhoisConnection& connection, const std::string&) {
                connection.send("Domain Name: NETLAB.TEST\r\nRegistrar: Test Registry\r\n");
            });
            dialog.hostList()->topLevelItem(0)->setSelected(true);
            emit dialog.hostList()->customContextMenuRequested(QPoint(4, 4));
            pumpUntil([&] { return !infoTexts.empty(); }, std::chrono::seconds(20));
            whoisQueries = whoisServer.queries();
        }
        dialog.viewReportButton()->click();
        dialog.mailButton()->click();
        dialog.okButton()->click();
    };

    runLinkTest(kSlowHost);

    ASSERT_EQ(seenBoxes().size(), 1u);
    ASSERT_TRUE(dialogSeen.has_value()) << "the results dialog did not open; status: " << window->statusText();

    // Every polled hop: the core router and the server remain, in route order.
    ASSERT_EQ(dialogSeen->rows.size(), 2u);
    EXPECT_EQ(dialogSeen->rows[0], (std::array<std::string, 3>{"core.netlab.test ", "198.51.100.7 ", "poor"}));
    EXPECT_EQ(dialogSeen->rows[1], (std::array<std::string, 3>{"slow.netlab.test ", "203.0.113.20 ", "below average"}));
    ASSERT_EQ(window->rowCount(), 2);
    EXPECT_EQ(window->iconIndex(0), 4);
    EXPECT_EQ(window->iconIndex(1), 3);
    EXPECT_TRUE(dialogSeen->top.find("along the route to slow.netlab.test yielded") != std::string::npos);
    EXPECT_TRUE(dialogSeen->hopSentenceShown);
    EXPECT_EQ(dialogSeen->hopSentence, "You may also have been given an unsatisfactory rating because 15 hosts were "
                                       "used to route the information to the destination.");
    // The core router is rated poor for its own echoes, but its delay does not carry on: the
    // delay that reaches the server is the server's own.
    EXPECT_EQ(dialogSeen->finding, "The delay that reaches the server begins at the game server itself (hop 14).  "
                                   "Tell the game's support.");
    EXPECT_EQ(dialogSeen->findings, (std::vector<std::string>{"only answers tests slowly", "delay begins here"}));

    // The report: 13 hops found, the basic test's rating, the route from this machine's end.
    const std::string& report = dialogSeen->report;
    const ReportParts parts = parseReport(report);
    EXPECT_EQ(parts.hopFigure, 15);
    EXPECT_EQ(parts.recipient, "support@provider.test");
    EXPECT_NE(report.find("The user's connection was given a rating of below average,\r\n"), std::string::npos);
    EXPECT_NE(report.find("Traceroute from player-7.dsl.provider.test (198.18.0.1)\r\n"
                          "to slow.netlab.test (203.0.113.20):\r\nProbe: ICMP echo\r\nDate: "),
              std::string::npos);
    // When it ran, with the local offset, and that the trace began at hop 2.
    EXPECT_TRUE(std::regex_search(report, std::regex("\r\nDate: 20[0-9]{2}-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:"
                                                     "[0-6][0-9] [+-][0-9]{4}\r\nHop 1 \\(the player's own router\\) "
                                                     "was not probed; the table starts at hop 2\\.\r\nHost Name")))
        << report;
    // The hop table holds every hop, also those the dialog leaves out, each polled.
    const std::string table = report.substr(report.find("Host Name"));
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 14);
    for (const char* hop : {"r2.netlab.test", "0.0.0.0", "core.netlab.test", "x13.netlab.test", "slow.netlab.test"})
        EXPECT_NE(table.find(hop), std::string::npos) << hop;
    EXPECT_EQ(table.find("Pkts"), std::string::npos) << "only the five report columns and the findings";
    EXPECT_NE(table.find("Ping Avg"), std::string::npos);
    const auto lineWith = [&](const char* what) {
        const size_t at = table.find(what);
        return at == std::string::npos ? std::string() : table.substr(at, table.find("\r\n", at) - at);
    };
    EXPECT_TRUE(lineWith("Host Name").ends_with("  Finding")) << table;
    EXPECT_TRUE(lineWith("core.netlab.test").ends_with("  only answers tests slowly")) << table;
    EXPECT_TRUE(lineWith("x11.netlab.test").ends_with("  no trouble")) << table;
    EXPECT_TRUE(lineWith("0.0.0.0").ends_with("  no answer")) << table;
    // The Finding paragraph between the introduction and the route line: the dialog's sentence,
    // the hop where the trouble begins, the hop that only answers tests slowly.
    const std::string intro = "Below is the traceroute information:\r\n\r\nFinding: ";
    const size_t paragraph = report.find(intro);
    ASSERT_NE(paragraph, std::string::npos) << report;
    const size_t paragraphEnd = report.find("\r\n\r\nTraceroute from ", paragraph);
    ASSERT_NE(paragraphEnd, std::string::npos) << report;
    QString paragraphText = QString::fromStdString(
        report.substr(paragraph + intro.size(), paragraphEnd - paragraph - intro.size()));
    paragraphText.replace("\r\n", " ");
    EXPECT_EQ(paragraphText.toStdString(), dialogSeen->finding +
                                               " First hop of the trouble: hop 14, slow.netlab.test (203.0.113.20)."
                                               " Hops that only answer tests slowly, no fault on the path: 10.");
    EXPECT_GE(netlab::lab().requestsAt("192.0.2.2"), 15u + 1u) << "every answering hop polled 15 times";
    EXPECT_GE(netlab::lab().requestsAt("198.51.100.13"), 15u + 1u);

    // The row menu of a window with a parent: Who is alone, about the row's host; the reply in
    // the host information window.
    EXPECT_EQ(menuItems, (std::vector<std::string>{"&Who is core.netlab.test ?"}));
    ASSERT_EQ(whoisQueries.size(), 1u) << window->statusText();
    EXPECT_NE(whoisQueries[0].find("netlab.test"), std::string::npos) << whoisQueries[0];
    ASSERT_EQ(infoTexts.size(), 2u);
    EXPECT_NE(infoTexts[0].find("Registrar: Test Registry"), std::string::npos);

    // Viewed and mailed as they are.
    QString expectedView = QString::fromStdString(std::string(parts.body));
    EXPECT_EQ(QString::fromStdString(infoTexts[1]).remove('\r'), expectedView.remove('\r'));
    ASSERT_TRUE(mailto.has_value());
    EXPECT_EQ(mailto->path(), "support@provider.test");
    const QUrlQuery query(*mailto);
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Tarvelin Link Diagnostics");
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded).toStdString(), std::string(parts.body));

    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(window->columnWidth(c), widthsBefore[size_t(c)]) << "column " << c;
    EXPECT_EQ(window->progressBar()->maximum(), 13 + 15);
}

TEST_F(LinkTestEndToEnd, RouteEndingOnASilentHopWaitsOnTheLastPolledRow)
{
    const std::optional<std::string> report = extendedReport(kFarHost);
    ASSERT_TRUE(report.has_value()) << window->statusText();
    EXPECT_EQ(parseReport(*report).hopFigure, 4);
    EXPECT_NE(report->find("to * Unknown Host * (0.0.0.0):\r\n"), std::string::npos);
    EXPECT_GE(netlab::lab().requestsAt("192.0.2.32"), 15u + 1u);
    EXPECT_EQ(window->rowCount(), 0) << "a good hop and a silent one: no weak host";
}

TEST_F(LinkTestEndToEnd, Ipv6ServerPoorPathReportKeepsItsTableAligned)
{
    if (!netlab::ipv6Available())
        GTEST_SKIP() << "the test network has no IPv6: " << netlab::ipv6UnavailableReason();
    const std::optional<std::string> report = extendedReport(kSixHost);
    ASSERT_TRUE(report.has_value()) << window->statusText();

    const std::string server = netlab::sixOf(kSixAddress);
    const ReportParts parts = parseReport(*report);
    EXPECT_TRUE(parts.hasHeader);
    EXPECT_EQ(parts.recipient, "support@provider.test") << "the reverse name of the IPv6 source";
    EXPECT_NE(report->find("Traceroute from player-7.dsl.provider.test (" + std::string(netlab::kLocalAddress6) +
                           ")\r\nto six.netlab.test (" + server + "):\r\nProbe: ICMP echo\r\nDate: "),
              std::string::npos)
        << *report;
    // Hop 1 is skipped: edge6, the silent hop and the server, under a header whose columns
    // stand where every line has them.
    const std::string body(parts.body);
    const std::string table = body.substr(body.find("Host Name"));
    std::vector<std::string> lines;
    for (size_t at = 0; at < table.size();) {
        const size_t end = table.find("\r\n", at);
        lines.push_back(table.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 4u) << table;
    EXPECT_EQ(lines[1].rfind("edge6.netlab.test", 0), 0u);
    EXPECT_EQ(lines[2].rfind("* Unknown Host *", 0), 0u);
    EXPECT_EQ(lines[3].rfind("six.netlab.test", 0), 0u);
    const size_t addressColumn = lines[0].find("IP Address");
    const size_t hopColumn = lines[0].find("Hop");
    EXPECT_EQ(lines[1].find(netlab::sixOf("192.0.2.72")), addressColumn);
    EXPECT_EQ(lines[2].find(":: "), addressColumn);
    EXPECT_EQ(lines[3].find(server + " "), addressColumn) << "the whole address";
    EXPECT_EQ(lines[1].substr(hopColumn, 1), "2");
    const size_t findingColumn = lines[0].find("Finding");
    ASSERT_NE(findingColumn, std::string::npos);
    EXPECT_EQ(lines[2].substr(hopColumn, 2), "3 ") << "a silent hop has no figures";
    EXPECT_EQ(lines[2].substr(findingColumn), "no answer");
    EXPECT_EQ(lines[3].substr(hopColumn, 1), "4");
    EXPECT_EQ(netlab::lab().requestsAt(netlab::sixOf("192.0.2.73")), 3u) << "the silent hop: traced, never polled";
}

// A basic test that cannot start: simple mode's player is told in a box what failed and what
// to check; Advanced mode keeps the Ping's outcome on the StatusLine alone.
struct FailureCase {
    const char* label;
    const char* host;
    bool advanced;
    const char* status;
    std::vector<std::string> told;  // parts of the box's text; empty: no box
};

class LinkTestFailure : public LinkTestEndToEnd, public testing::WithParamInterface<FailureCase> {};

TEST_P(LinkTestFailure, SaysWhatFailedAndWhatToCheck)
{
    setAdvanced(GetParam().advanced);
    runLinkTest(GetParam().host);
    EXPECT_EQ(window->statusText(), GetParam().status);
    EXPECT_EQ(window->rowCount(), 0);
    const std::vector<BoxSeen> seen = seenBoxes();
    ASSERT_EQ(seen.size(), GetParam().told.empty() ? 0u : 1u);
    if (seen.empty())
        return;
    EXPECT_EQ(seen[0].kind, LinkTestDialogs::Box::Warning);
    EXPECT_EQ(seen[0].caption, "Link Test Results");
    for (const std::string& part : GetParam().told)
        EXPECT_NE(seen[0].text.find(part), std::string::npos) << part << " in: " << seen[0].text;
    EXPECT_TRUE(seen[0].hostBox == false && seen[0].list == false) << "asked before the controls come back";
}

INSTANTIATE_TEST_SUITE_P(
    Causes, LinkTestFailure,
    testing::Values(
        FailureCase{"NoReplyInSimpleMode", kDeadHost, false, "Request timed out",
                    {"could not reach dead.netlab.test: it did not answer (Request timed out)", "connected to the Internet",
                     "server name is right"}},
        FailureCase{"NoReplyInAdvancedMode", kDeadHost, true, "Request timed out", {}},
        FailureCase{"UnknownNameInSimpleMode", "nowhere.netlab.test", false, "DNS lookup failed",
                    {"could not reach nowhere.netlab.test: the server name was not found", "connected to the Internet",
                     "spelled correctly"}},
        FailureCase{"UnknownNameInAdvancedMode", "nowhere.netlab.test", true, "DNS lookup failed", {}}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

TEST_F(LinkTestEndToEnd, HostThatNeverAnswersIsPingedThriceOnly)
{
    setAdvanced(true);
    runLinkTest(kDeadHost);
    EXPECT_EQ(netlab::lab().requestsAt("203.0.113.50"), 3u);
}

// Stop Test on the window's own button, in the basic test's poll and in the extended
// diagnostics' trace and hop poll: the test ends within a second, gives back the settings and
// the controls, and the StatusLine says so.
struct StopPoint {
    const char* label;
    bool pressDuringTrace;  // else during a poll: the basic one, or the hops' with trace done
    bool afterTrace;
};

class LinkTestStop : public LinkTestEndToEnd, public testing::WithParamInterface<StopPoint> {};

TEST_P(LinkTestStop, EndsWithinASecondAndGivesEverythingBack)
{
    setAdvanced(false);
    answer = true;  // yes to the extended diagnostics
    window->hostBox()->setEditText(kSlowHost);
    window->runCommand(cmd::kLinkTest);
    ASSERT_TRUE(linkTestRunning());
    const auto reached = [&] {
        if (GetParam().pressDuringTrace)
            return window->engine().traceRunning() && window->rowCount() >= 2;
        if (GetParam().afterTrace)
            return seenBoxes().size() == 1u && !window->engine().traceRunning() && window->engine().pollRunning() &&
                   window->rowCount() > 1;
        return window->rowCount() == 1 && window->cell(0, 6).find("/ 3") != std::string::npos;
    };
    ASSERT_TRUE(pumpUntil(reached, std::chrono::seconds(120))) << window->statusText();

    window->refreshNow();
    QToolButton* button = window->button(cmd::kLinkTest);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(window->buttonImage(cmd::kLinkTest), image::kStopTest);
    EXPECT_EQ(button->text(), "Stop Test");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(window->hostBox()->isEnabled());
    // The user's settings are never lent; the echoes so far had the Link Test's: the basic
    // test's row is named by a reverse lookup, and a trace starts at hop 2 (the user's at 1).
    EXPECT_EQ(options().probeSettings(), kUserSettings);
    EXPECT_EQ(window->cell(0, 0).rfind(GetParam().pressDuringTrace || GetParam().afterTrace ? "r2.netlab.test "
                                                                                             : "slow.netlab.test ",
                                       0),
              0u)
        << window->cell(0, 0);
    EXPECT_EQ(netlab::lab().requestsAt("192.0.2.1"), 0u) << "hop 1 is never probed";

    const auto start = std::chrono::steady_clock::now();
    button->click();
    ASSERT_TRUE(pumpUntil([&] { return !linkTestRunning(); }, std::chrono::seconds(10)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    expectRestored();
    EXPECT_FALSE(window->engine().traceRunning());
    EXPECT_FALSE(window->engine().pollRunning());
    EXPECT_EQ(window->buttonImage(cmd::kLinkTest), image::kLinkTest);
    EXPECT_EQ(button->text(), "Link test");
    EXPECT_EQ(window->statusText(), "Link Test stopped");
    EXPECT_EQ(window->statusLine()->findChild<QLabel*>()->text(), "Link Test stopped");
}

INSTANTIATE_TEST_SUITE_P(Points, LinkTestStop,
                         testing::Values(StopPoint{"BasicPoll", false, false}, StopPoint{"Trace", true, false},
                                         StopPoint{"HopPoll", false, true}),
                         [](const testing::TestParamInfo<StopPoint>& info) { return std::string(info.param.label); });

TEST_F(LinkTestEndToEnd, ClosingTheWindowEndsARunningTestCleanly)
{
    window->hostBox()->setEditText(kSlowHost);
    window->runCommand(cmd::kLinkTest);
    ASSERT_TRUE(linkTestRunning());
    class NoAnswers final : public LinkTestAnswers {
        void cannotStart(const ::tarvelin::LinkTestFailure&, const CancelSignal&) override {}
        bool verdict(const LinkTestVerdict&, const CancelSignal&) override { return false; }
        void results(const LinkTestResults&, const CancelSignal&) override {}
    } other;
    LinkTestRequest request;
    request.host = kFastHost;
    EXPECT_EQ(window->engine().linkTest(request, other), 0u) << "one Link Test at a time";
    ASSERT_TRUE(pumpUntil([&] { return window->rowCount() == 1 && window->cell(0, 6).find("/ 3") != std::string::npos; },
                          std::chrono::seconds(30)));

    // The user's settings are the user's while the test runs: nothing to give back at the end.
    EXPECT_EQ(options().probeSettings(), kUserSettings);

    const auto start = std::chrono::steady_clock::now();
    window.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Nothing of the test goes on.
    const uint32_t sent = netlab::lab().requestsAt(kSlowAddress);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(netlab::lab().requestsAt(kSlowAddress), sent);
}

// The screenshots of the documentation: the question box, the results dialog and the report,
// over the emulated route with a router that only answers tests slowly and the delay that
// reaches the server beginning further on. A tool rather than a test, run by hand:
//   TARVELIN_SCREENSHOT_DIR=docs/screenshots linktest_end_to_end_test
//       --gtest_also_run_disabled_tests --gtest_filter='*Screenshots'
TEST_F(LinkTestEndToEnd, DISABLED_Screenshots)
{
    const std::optional<QDir> folder = screenshotFolder();
    if (!folder)
        GTEST_SKIP() << "set TARVELIN_SCREENSHOT_DIR to write the screenshots";
    const QDir dir = *folder;
    reopenWithRealBoxes();
    setAdvanced(false);

    test::whenModal<QMessageBox>([dir](QMessageBox* box) {
        box->grab().save(dir.filePath("verdict.png"));
        box->button(QMessageBox::Yes)->click();
    });
    runLinkTestSavingReport(kMixedHost, dir.filePath("report.png"), [&](ResultsDialog& dialog) {
        dialog.hostList()->topLevelItem(0)->setSelected(true);
        dialog.grab().save(dir.filePath("results.png"));
    });
}

// The screenshots of an IPv6 trace in the Advanced window and of the Link Test report for the
// IPv6 server, taken like the ones above:
//   TARVELIN_SCREENSHOT_DIR=docs/screenshots linktest_end_to_end_test
//       --gtest_also_run_disabled_tests --gtest_filter='*Ipv6Screenshots'
TEST_F(LinkTestEndToEnd, DISABLED_Ipv6Screenshots)
{
    const std::optional<QDir> folder = screenshotFolder();
    if (!folder)
        GTEST_SKIP() << "set TARVELIN_SCREENSHOT_DIR to write the screenshots";
    if (!netlab::ipv6Available())
        GTEST_SKIP() << "the test network has no IPv6: " << netlab::ipv6UnavailableReason();
    const QDir dir = *folder;
    setAdvanced(true);
    window->resize(900, 420);
    window->resultList()->setColumnWidth(column::kAddress, 190);  // room for the whole addresses
    options().set(OptionId::MiscFlags, 0);                        // the hops with their names
    window->hostBox()->setEditText(QString::fromUtf8(kSixHost));
    window->runCommand(cmd::kTraceroute);
    ASSERT_TRUE(pumpUntil([&] { return window->statusText() == "Traceroute successful"; }, std::chrono::seconds(60)));
    window->refreshNow();
    window->grab().save(dir.filePath("trace-ipv6.png"));
    options().set(OptionId::MiscFlags, kUserSettings.reverseLookups ? 0 : kNoReverseLookups);

    answer = true;
    runLinkTestSavingReport(kSixHost, dir.filePath("report-ipv6.png"));
}

// The screenshots of a Link Test that cannot reach its server (the box of simple mode) and of
// the Stop Test button while a test runs. Run by hand like the ones above:
//   TARVELIN_SCREENSHOT_DIR=docs/screenshots linktest_end_to_end_test
//       --gtest_also_run_disabled_tests --gtest_filter='*StopAndFailureScreenshots'
TEST_F(LinkTestEndToEnd, DISABLED_StopAndFailureScreenshots)
{
    const std::optional<QDir> folder = screenshotFolder();
    if (!folder)
        GTEST_SKIP() << "set TARVELIN_SCREENSHOT_DIR to write the screenshots";
    const QDir dir = *folder;
    reopenWithRealBoxes();
    setAdvanced(false);

    test::whenModal<QMessageBox>([dir](QMessageBox* box) {
        box->grab().save(dir.filePath("linktest-failure.png"));
        box->button(QMessageBox::Ok)->click();
    });
    runLinkTest(kDeadHost);

    window->hostBox()->setEditText(kSlowHost);
    window->runCommand(cmd::kLinkTest);
    ASSERT_TRUE(pumpUntil([&] { return window->rowCount() == 1 && window->cell(0, 6).find("/ 5") != std::string::npos; },
                          std::chrono::seconds(60)));
    window->refreshNow();
    window->grab().save(dir.filePath("stop-test.png"));
    window->button(cmd::kLinkTest)->click();
    ASSERT_TRUE(pumpUntil([&] { return !linkTestRunning(); }, std::chrono::seconds(10)));
}

}  // namespace
}  // namespace tarvelin
