// Each hop's network as the program shows it, against a DNS server of the test's own inside the
// test network (127.0.0.1:53, where the lab's resolv.conf points the system's resolver): the
// rows' owners from the engine, the window's Network column and its saved width, the copies
// (plain and for sharing), the report mode's fields, the Link Test's diagnosis naming the
// provider by AS; a server that never answers (the probes are not held back, the offline
// database answers) and one that answers garbage.
#include "app/CommandIds.h"
#include "app/ui/Clipboard.h"
#include "app/ui/MainWindow.h"
#include "console/ReportFormat.h"
#include "console/ReportVerb.h"
#include "diagnosis/DiagnosticReport.h"
#include "engine/Engine.h"
#include "netlab/NetLab.h"
#include "netlab/NetLabTest.h"
#include "network/LocationDatabaseFile.h"
#include "network/TxtDnsServer.h"
#include "probes/OwnerDatabase.h"
#include "probes/OwnerLookup.h"
#include "probes/OwnerRecords.h"
#include "results/CellText.h"
#include "results/Columns.h"
#include "results/TableExport.h"
#include "settings/IniFile.h"
#include "support/GuiTestEnvironment.h"
#include "support/MainWindowFixture.h"
#include "support/ShownList.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QClipboard>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QMenu>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using netlab::host;
using netlab::router;

IpAddress ip(const char* text) { return IpAddress::parse(text).value(); }

// The route: hop 1 and 2 in the provider's AS 64500, hops 3 and 4 in a transit network's AS
// 64510, the game server in AS 64520. The transit hops and the server are slow (the Link Test's
// grade is poor, and the delay begins at hop 3).
constexpr const char* kGame = "game.netlab.test";
const std::vector<const char*> kRoute = {"192.0.2.1", "192.0.2.2", "198.51.100.7", "198.51.100.8", "203.0.113.10"};

netlab::Scenario scenario()
{
    netlab::Scenario s;
    s.routes.push_back({host("203.0.113.10", kGame, 400),
                        {router("192.0.2.1", "gw.isp.netlab.test", 1), router("192.0.2.2", "core.isp.netlab.test", 2),
                         router("198.51.100.7", "edge.transit.netlab.test", 150),
                         router("198.51.100.8", "peer.transit.netlab.test", 150)}});
    return s;
}

// The records the DNS server has: three prefixes and their ASes' names.
void fillRecords(test::TxtDnsServer& server)
{
    for (const char* a : {"192.0.2.1", "192.0.2.2"})
        server.setRecord(originQueryName(ip(a)), {"64500 | 192.0.2.0/24 | US | arin | 2006-01-01"});
    for (const char* a : {"198.51.100.7", "198.51.100.8"})
        server.setRecord(originQueryName(ip(a)), {"64510 | 198.51.100.0/24 | DE | ripencc | 2008-02-02"});
    server.setRecord(originQueryName(ip("203.0.113.10")), {"64520 | 203.0.113.0/24 | NL | ripencc | 2009-03-03"});
    server.setRecord(asNameQueryName(64500), {"64500 | US | arin | 2006-01-01 | EXAMPLE-NET - Example Networks, US"});
    server.setRecord(asNameQueryName(64510), {"64510 | DE | ripencc | 2008-02-02 | TRANSIT-NET - Transit GmbH, DE"});
    server.setRecord(asNameQueryName(64520), {"64520 | NL | ripencc | 2009-03-03 | GAME-NET - Game Hosting, NL"});
}

// The lookup the program uses, over an optional database of the test's own; DNS is never rested
// (each test decides what the server does).
OwnerResolver::Lookup ownerLookup(std::shared_ptr<const OwnerDatabase> database = nullptr)
{
    auto lookup = std::make_shared<const OwnerLookup>(std::move(database), OwnerLookup::Settings{0ms});
    return [lookup](const IpAddress& address, const CancelSignal& cancel) { return lookup->lookup(address, &cancel); };
}

EngineSeams seamsWith(OwnerResolver::Lookup owners)
{
    EngineSeams seams;
    seams.owners = std::move(owners);
    return seams;
}

ProbeSettings traceSettings()
{
    ProbeSettings s;
    s.timeoutMs = 1000;
    s.attempts = 1;
    s.maxHops = 10;
    s.firstHop = 1;
    s.ttl = 64;
    s.reverseLookups = true;
    return s;
}

// Every event of an engine, to tell which changes of the table were owners landing.
class Changes final : public EngineListener {
public:
    void onEngineEvent(const EngineEvent& event) override
    {
        if (const auto* rows = std::get_if<RowsEvent>(&event)) {
            const std::lock_guard lock(m_mutex);
            m_changes.push_back(rows->change);
        }
    }
    size_t count(TableChange::Kind kind)
    {
        const std::lock_guard lock(m_mutex);
        return size_t(std::count_if(m_changes.begin(), m_changes.end(),
                                    [&](const TableChange& c) { return c.kind == kind; }));
    }

private:
    std::mutex m_mutex;
    std::vector<TableChange> m_changes;
};

class OwnerWiring : public netlab::LabTest {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_server.error().empty()) << m_server.error();
        netlab::lab().setScenario(scenario());
        fillRecords(m_server);
    }

    // Traces the route on the engine and waits for the trace and for the owners.
    std::vector<ResultRow> traceAndWait(Engine& engine)
    {
        EXPECT_TRUE(engine.wait(engine.trace(kGame, traceSettings()), 60s));
        EXPECT_TRUE(engine.waitForOwners(30s));
        return engine.results().rows();
    }

    test::TxtDnsServer m_server;
};

// ---- The engine: owners land in the rows, and never hold a probe back -----------------------

TEST_F(OwnerWiring, EveryHopGetsItsNetworkAsAChangeOfItsOwn)
{
    Engine engine(seamsWith(ownerLookup()));
    Changes changes;
    engine.addListener(changes);
    const std::vector<ResultRow> rows = traceAndWait(engine);
    ASSERT_EQ(rows.size(), kRoute.size());
    const std::vector<std::string> owners = {"AS 64500 EXAMPLE-NET", "AS 64500 EXAMPLE-NET", "AS 64510 TRANSIT-NET",
                                             "AS 64510 TRANSIT-NET", "AS 64520 GAME-NET"};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(cellText(rows[i], column::kNetwork), owners[i]) << "hop " << rows[i].hop;
        ASSERT_TRUE(rows[i].owner);
        EXPECT_EQ(rows[i].owner->source, OwnerSource::Dns);
    }
    EXPECT_EQ(rows[2].owner->prefix, "198.51.100.0/24");
    EXPECT_EQ(changes.count(TableChange::Kind::Owner), rows.size()) << "one change per row, none twice";

    // Remembered for the engine's life: a second trace asks nobody and has the networks at once.
    const size_t asked = m_server.queryCount();
    const std::vector<ResultRow> again = traceAndWait(engine);
    ASSERT_EQ(again.size(), kRoute.size());
    for (const ResultRow& row : again)
        EXPECT_TRUE(row.owner) << "hop " << row.hop;
    EXPECT_EQ(m_server.queryCount(), asked);
    engine.shutdown();
    engine.removeListener(changes);
}

TEST_F(OwnerWiring, ASilentServerHoldsBackNoProbeAndTheOfflineDatabaseAnswers)
{
    m_server.setSilent(true);  // every query waits for the resolver's time-out (1 s in the lab)
    const test::LocationDatabaseFile file({{64599, "OFFLINE-NET"}}, {{"198.51.100.0/24", 64599, "FR"}});
    ASSERT_TRUE(file.error().empty()) << file.error();
    Engine engine(seamsWith(ownerLookup(OwnerDatabase::open(file.path()))));

    // Five hops whose lookups each wait a second: a trace that waited for them would take five.
    const auto start = Clock::now();
    ASSERT_TRUE(engine.wait(engine.trace(kGame, traceSettings()), 60s));
    EXPECT_LT(Clock::now() - start, 3s) << "the trace waited for the owner lookups";
    ASSERT_EQ(engine.results().size(), kRoute.size());

    ASSERT_TRUE(engine.waitForOwners(30s));
    const std::vector<ResultRow> rows = engine.results().rows();
    EXPECT_FALSE(rows[0].owner) << "neither DNS nor the database knows 192.0.2.0/24";
    ASSERT_TRUE(rows[2].owner);
    EXPECT_EQ(rows[2].owner->asn, 64599u);
    EXPECT_EQ(rows[2].owner->asName, "OFFLINE-NET");
    EXPECT_EQ(rows[2].owner->source, OwnerSource::Database);
    EXPECT_EQ(ownerSourcesText(rows), "the offline database");
}

TEST_F(OwnerWiring, GarbageAnswersAreNoAnswerAndTheDatabaseSaysWhoItIs)
{
    // Control characters and an escape sequence in a record: the whole answer is rejected.
    m_server.setResponder([](const test::DnsQuery& query) {
        return test::dns::txtAnswer(query, {"64666 | 192.0.2.0/24 | US | arin | \x1b[31mEVIL\x07"});
    });
    const test::LocationDatabaseFile file({{64500, "EXAMPLE-NET"}}, {{"192.0.2.0/24", 64500, "US"}});
    ASSERT_TRUE(file.error().empty()) << file.error();
    Engine engine(seamsWith(ownerLookup(OwnerDatabase::open(file.path()))));
    const std::vector<ResultRow> rows = traceAndWait(engine);
    ASSERT_EQ(rows.size(), kRoute.size());
    ASSERT_TRUE(rows[0].owner);
    EXPECT_EQ(cellText(rows[0], column::kNetwork), "AS 64500 EXAMPLE-NET");
    EXPECT_EQ(rows[0].owner->source, OwnerSource::Database);
    EXPECT_FALSE(rows[2].owner);
    for (const ResultRow& row : rows)
        EXPECT_EQ(cellText(row, column::kNetwork).find("EVIL"), std::string::npos);
    engine.shutdown();
}

// ---- The report mode ------------------------------------------------------------------------

TEST_F(OwnerWiring, ReportModeFieldsAndTheirSource)
{
    RouteReportRequest request;
    request.host = kGame;
    request.settings = traceSettings();
    request.count = 1;
    request.interval = 0ms;
    const std::atomic<bool> stop{false};
    const RouteReport report = runRouteReport(request, stop, {}, seamsWith(ownerLookup()));
    ASSERT_EQ(report.hops.size(), kRoute.size());

    const nlohmann::json doc = nlohmann::json::parse(formatReport(report, ReportFormat::Json));
    EXPECT_EQ(doc["masked"], false);
    const auto& hops = doc["hops"];
    EXPECT_EQ(hops[0]["asn"], 64500);
    EXPECT_EQ(hops[0]["asName"], "EXAMPLE-NET");
    EXPECT_EQ(hops[0]["asSource"], "DNS");
    EXPECT_EQ(hops[3]["asn"], 64510);
    EXPECT_EQ(hops[4]["asName"], "GAME-NET");

    const std::string text = formatReport(report, ReportFormat::Text);
    EXPECT_NE(text.find("TRANSIT-NET"), std::string::npos) << text;
    EXPECT_NE(text.find("\nNetworks from DNS\n"), std::string::npos) << text;

    const std::string csv = formatReport(report, ReportFormat::Csv);
    EXPECT_NE(csv.find(",AS,AS Name,AS Source,Probe\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",64520,GAME-NET,DNS,icmp\r\n"), std::string::npos) << csv;

    // Shared: the source address and the first hop are gone, the networks stay.
    EXPECT_EQ(report.source.text(), netlab::kLocalAddress);
    const std::string masked = formatMaskedReport(report, ReportFormat::Json, reportMask(report));
    EXPECT_EQ(masked.find("192.0.2.1\""), std::string::npos) << masked;
    EXPECT_EQ(masked.find("gw.isp.netlab.test"), std::string::npos) << masked;
    const nlohmann::json shared = nlohmann::json::parse(masked);
    EXPECT_EQ(shared["masked"], true);
    EXPECT_EQ(shared["hops"][0]["address"], "[isp-1]");
    EXPECT_EQ(shared["hops"][0]["host"], "[isp-1-name]");
    EXPECT_EQ(shared["hops"][0]["asn"], 64500);
    EXPECT_EQ(shared["hops"][1]["address"], "192.0.2.2");
}

// ---- The Link Test's diagnosis ----------------------------------------------------------------

// The user's side of a Link Test the engine runs directly: yes to the extended diagnostics.
class Answers final : public LinkTestAnswers {
public:
    void cannotStart(const LinkTestFailure&, const CancelSignal&) override {}
    bool verdict(const LinkTestVerdict&, const CancelSignal&) override { return true; }
    void results(const LinkTestResults& shown, const CancelSignal&) override
    {
        const std::lock_guard lock(mutex);
        resultsShown = shown;
    }
    std::mutex mutex;
    std::optional<LinkTestResults> resultsShown;
};

TEST_F(OwnerWiring, LinkTestNamesTheProviderAndTheNetworkBeyondByAs)
{
    // Each AS name a moment away: the diagnosis still has them (the Link Test waits for them).
    m_server.setDelay(200ms);
    Engine engine(seamsWith(ownerLookup()));
    Answers answers;
    LinkTestRequest request;
    request.host = kGame;
    const OperationId op = engine.linkTest(request, answers);
    ASSERT_TRUE(engine.wait(op, 180s));
    const std::lock_guard lock(answers.mutex);
    ASSERT_TRUE(answers.resultsShown) << "no extended diagnostics";
    const LinkTestResults& results = *answers.resultsShown;
    // The Link Test traces from hop 2: 192.0.2.2 is the first public hop, the provider's end.
    ASSERT_TRUE(results.diagnosis.provider);
    EXPECT_EQ(results.diagnosis.provider->asn, 64500u);
    const std::string sentence = findingSentence(results.diagnosis);
    EXPECT_NE(sentence.find("begins at hop 3 (the link from hop 2 to hop 3), in AS 64510 TRANSIT-NET, beyond your "
                            "provider's network (AS 64500 EXAMPLE-NET)"),
              std::string::npos)
        << sentence;
    // The provider's report: its hop table as before, each hop's network after it, and where the
    // networks came from.
    const std::string body(parseReport(results.report).body);
    EXPECT_NE(body.find("AS 64510 TRANSIT-NET"), std::string::npos) << body;
    EXPECT_NE(body.find("Networks from DNS.\r\n"), std::string::npos) << body;
    EXPECT_NE(body.find("192.0.2.2"), std::string::npos) << "the provider's report keeps every address";
    engine.shutdown();
}

// ---- The window ------------------------------------------------------------------------------

class OwnerWindow : public OwnerWiring {
protected:
    void SetUp() override
    {
        OwnerWiring::SetUp();
        if (IsSkipped())
            return;
        m_app.setup.engine.owners = ownerLookup();
        // The row menu, when it is opened, picks "Copy for sharing".
        m_app.setup.desktop.rowMenu = [](QMenu& menu) -> QAction* {
            for (QAction* action : menu.actions())
                if (action->data().toInt() == cmd::kRowCopyShared)
                    return action;
            return nullptr;
        };
        m_app.open(test::MainWindowUnderTest::Mode::Advanced);
        m_app.window->options().set(OptionId::MaxTimeout, 1000);
    }
    void TearDown() override { m_app.close(); }

    void traceInWindow()
    {
        MainWindow& w = *m_app.window;
        w.hostBox()->setEditText(kGame);
        ASSERT_TRUE(test::runAndWait(w, cmd::kTraceroute));
        ASSERT_TRUE(test::pumpUntil([&] { return !w.engine().traceRunning(); }, 60s));
        ASSERT_TRUE(test::pumpUntil([&] {
            w.refreshNow();
            return test::shownRowCount(w.resultList()) == int(kRoute.size()) &&
                   !test::shownText(w.resultList(), int(kRoute.size()) - 1, column::kNetwork).isEmpty();
        }));
    }

    test::MainWindowUnderTest m_app;
};

TEST_F(OwnerWindow, NetworkColumnShowsEachHopsOwnerAndKeepsItsWidth)
{
    traceInWindow();
    MainWindow& w = *m_app.window;
    QTreeView* list = w.resultList();
    EXPECT_EQ(list->model()->headerData(column::kNetwork, Qt::Horizontal).toString(), "Network");
    EXPECT_EQ(test::shownText(list, 0, column::kNetwork), "AS 64500 EXAMPLE-NET");
    EXPECT_EQ(test::shownText(list, 2, column::kNetwork), "AS 64510 TRANSIT-NET");
    EXPECT_EQ(test::shownText(list, 4, column::kNetwork), "AS 64520 GAME-NET");
    EXPECT_FALSE(list->isColumnHidden(column::kNetwork));

    // The user's width is saved as Col_9 like the others, and comes back.
    w.setColumnWidth(column::kNetwork, 333);
    const int saved = w.columnWidth(column::kNetwork);
    m_app.close();
    IniFile ini;
    ASSERT_TRUE(ini.load(m_app.settingsPath()));
    EXPECT_FALSE(ini.value("Columns", "Col_9").empty());
    m_app.setup.engine.owners = {};
    m_app.open(test::MainWindowUnderTest::Mode::Advanced);
    EXPECT_EQ(m_app.window->columnWidth(column::kNetwork), saved);
}

TEST_F(OwnerWindow, CopyPutsTheNetworkAfterTheEightColumnsAndCopyForSharingMasks)
{
    traceInWindow();
    MainWindow& w = *m_app.window;
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    w.runCommand(cmd::kCopy);
    const std::string copied = clipboard->text().toStdString();
    const size_t headerEnd = copied.find("\r\n");
    const std::string header = copied.substr(0, headerEnd);
    EXPECT_EQ(header.rfind("Network"), header.size() - 7) << header;
    EXPECT_LT(header.find("Ping best/worst"), header.find("Network"));
    EXPECT_NE(copied.find("AS 64510 TRANSIT-NET"), std::string::npos) << copied;
    EXPECT_NE(copied.find("192.0.2.1 "), std::string::npos);

    ASSERT_NE(w.menuAction(cmd::kCopyShared), nullptr) << "Edit > Copy for sharing";
    w.runCommand(cmd::kCopyShared);
    const std::string shared = clipboard->text().toStdString();
    for (const char* secret : {"192.0.2.1 ", "gw.isp.netlab.test"})
        EXPECT_EQ(shared.find(secret), std::string::npos) << secret << " in\n" << shared;
    EXPECT_NE(shared.find("[isp-1]"), std::string::npos) << shared;
    EXPECT_NE(shared.find("[isp-1-name]"), std::string::npos) << shared;
    EXPECT_NE(shared.find("AS 64500 EXAMPLE-NET"), std::string::npos) << "the networks stay";
    EXPECT_NE(shared.find("core.isp.netlab.test"), std::string::npos) << "past the first public hop nothing is masked";

    // The row menu's item copies the same.
    clipboard->clear();
    test::selectRow(w.resultList(), 2);
    emit w.resultList()->customContextMenuRequested(QPoint(4, 4));
    EXPECT_TRUE(test::pumpUntil([&] { return clipboard->text().toStdString() == shared; }, 10s))
        << clipboard->text().toStdString();
}

// Not a test: writes the README's screenshots of the Network column and of a route copied for
// sharing (masked), from the real window on this route:
//   TARVELIN_SCREENSHOT_DIR=docs/screenshots network_wiring_test --gtest_also_run_disabled_tests
TEST_F(OwnerWindow, DISABLED_Screenshots)
{
    const char* folder = std::getenv("TARVELIN_SCREENSHOT_DIR");
    if (folder == nullptr)
        GTEST_SKIP() << "set TARVELIN_SCREENSHOT_DIR to write the screenshots";
    const QDir dir(QString::fromLocal8Bit(folder));
    MainWindow& w = *m_app.window;
    w.resize(1000, 300);
    traceInWindow();
    w.refreshNow();
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(dir.filePath("network-column.png")));

    w.runCommand(cmd::kCopyShared);
    QPlainTextEdit shown;
    shown.setReadOnly(true);
    shown.setLineWrapMode(QPlainTextEdit::NoWrap);
    shown.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    shown.setTabStopDistance(8 * QFontMetricsF(shown.font()).horizontalAdvance(QLatin1Char(' ')));
    shown.setPlainText(QGuiApplication::clipboard()->text());
    shown.setWindowTitle("Copy for sharing");
    shown.resize(1760, 150);  // the copy's columns are wide: the Network column last
    shown.show();
    QApplication::processEvents();
    EXPECT_TRUE(shown.grab().save(dir.filePath("copy-for-sharing.png")));
}

}  // namespace
}  // namespace tarvelin
