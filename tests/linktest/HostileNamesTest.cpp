// Hostile reverse names from the test network's hosts file (255 and more characters, HTML markup,
// entities and ampersands, control characters, UTF-8 and invalid bytes), driven through every
// place the real main window and the Link Test show a name: Ping, Traceroute and DNS lookup rows,
// the row menu, the status line, the host information window, the Link Test's message box, its
// results dialog, its report and the mailto URL. Each must show the name as plain text, cut only
// at a character boundary, and never let it change a URL's fields.
#include "app/CommandIds.h"
#include "results/Columns.h"
#include "shared/Options.h"
#include "shared/OutsideText.h"
#include "shared/ui/HostInfoDialog.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RowMenu.h"
#include "app/ui/LinkTestUi.h"
#include "app/ui/ResultsDialog.h"
#include "lookup/WhoisTestServer.h"
#include "netlab/NetLabTest.h"
#include "diagnosis/RatingNames.h"
#include "app/ui/ResultList.h"
#include "support/GuiTestEnvironment.h"
#include "support/MainWindowFixture.h"
#include "support/ShownList.h"
#include "UserProbeSettings.h"
#include "WindowTestHooks.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;
using test::pumpUntil;

// Names the lab's hosts file gives as reverse names. glibc's hosts-file parser (2.36) takes any
// byte but white space and "#" (a comment) into a name and getnameinfo hands it back unchanged,
// so markup,
// entities, control characters and bytes that are not UTF-8 all come through; names longer than
// NI_MAXHOST (1025) fail the reverse lookup instead.
struct HostileName {
    const char* what;
    std::string name;
    std::string address;  // the hop this name belongs to on the hostile route
};

std::string labels255()
{
    return std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
           std::string(63, 'd');
}

std::string repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

const std::vector<HostileName>& hostileNames()
{
    static const std::vector<HostileName> names = {
        {"max_length_255", labels255(), "192.0.2.2"},
        {"longer_than_a_cell_312", std::string(300, 'x') + ".netlab.test", "192.0.2.3"},
        // Three-byte characters where a row or a cell has to be cut.
        {"utf8_across_the_cut", std::string(200, 'u') + repeated("\xe6\x97\xa5", 20) + ".netlab.test",
         "192.0.2.4"},
        {"bold_markup", "<b>bold</b>.netlab.test", "192.0.2.5"},
        {"image_markup_without_dot", "<img/src=x>", "192.0.2.6"},
        {"link_markup", "<a/href=http://x.test/>click</a>", "192.0.2.7"},
        {"entities", "&amp;&lt;b&gt;&quot;.netlab.test", "192.0.2.8"},
        {"ampersand", "a&b.netlab.test", "192.0.2.9"},
        {"control_characters", "ctl\x01\x07\x1b[31m\x7f.netlab.test", "192.0.2.10"},
        {"utf8", "z\xc3\xbcrich.\xe6\x97\xa5\xe6\x9c\xac.netlab.test", "192.0.2.11"},
        {"invalid_utf8", "bad\xff\xfe\xc3(.netlab.test", "192.0.2.12"},
        {"url_breakers", "x?cc=evil@x.test&body=%0D%0Ay%22.test", "192.0.2.13"},
    };
    return names;
}

// The destination of the hostile route, slow enough for a poor rating, and this machine's end.
constexpr const char* kTarget = "203.0.113.20";
const std::string kTargetName = "<i>game</i>&amp;<br>.netlab.test";
const std::string kLocalName = "<b>me</b>|x&y.provider.test";
constexpr double kTargetMs = 355;
// One weak hop besides the destination, for the results dialog's list.
constexpr const char* kWeakHop = "192.0.2.5";  // bold_markup

netlab::Scenario hostileScenario()
{
    using namespace netlab;
    Route route{host(kTarget, kTargetName, kTargetMs), {router("192.0.2.1", "gw.netlab.test", 1)}};
    for (const HostileName& n : hostileNames())
        route.hops.push_back(router(n.address, n.name, n.address == kWeakHop ? 460 : 1));
    Scenario s;
    s.routes.push_back(route);
    s.hosts.push_back({std::string(netlab::kLocalAddress), {kLocalName}});
    return s;
}

// A name as a list cell shows it: the row text's blank after it, cut to a cell's 259 bytes
// before a whole character, bytes that are not UTF-8 as replacement characters.
QString cellText(const std::string& name)
{
    const std::string cut = cutText(name + " ");
    return QString::fromUtf8(cut.data(), qsizetype(cut.size()));
}

// A Ping or Traceroute row's Host Name cell: the name with control characters as blanks (they
// could split the row), then its blank; a name too long for the row is cut, before a whole
// character, so that the whole row keeps within a cell's 259 bytes.
QString rowName(const std::string& name)
{
    std::string clean = name;
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return QString::fromUtf8(clean.data(), qsizetype(clean.size())) + " ";
}

void expectRowName(const QString& shown, const std::string& name)
{
    const QString full = rowName(name);
    ASSERT_TRUE(shown.endsWith(' ')) << shown.toStdString();
    EXPECT_TRUE(full.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_LE(size_t(shown.toUtf8().size()), kMaxCellText);
    if (name.size() < 200) {
        EXPECT_EQ(shown, full);
    } else {
        EXPECT_GE(size_t(shown.toUtf8().size()), kMaxCellText - 40) << "as much as the row has room for";
    }
}

// Nothing of the name on an item that Qt would render as rich text (tooltips and "What's This"
// would): the only tooltip is the lamp's rating in the program's own words.
void expectPlainItem(const QAbstractItemView* list, int row)
{
    const QVariant icon = test::shownData(list, row, 0, kIconIndexRole);
    const int lamp = icon.isValid() ? icon.toInt() : -1;
    for (int c = 0; c < list->model()->columnCount(); ++c) {
        const QVariant tip = test::shownData(list, row, c, Qt::ToolTipRole);
        const bool ownWords = c == 0 && tip.toString().toStdString() == ratingName(normalizedRating(lamp));
        EXPECT_TRUE(tip.isNull() || ownWords) << "column " << c << ": " << tip.toString().toStdString();
        EXPECT_TRUE(test::shownData(list, row, c, Qt::WhatsThisRole).isNull()) << "column " << c;
    }
}

class HostileNames : public netlab::LabTest {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        if (IsSkipped())
            return;
        netlab::lab().setScenario(hostileScenario());
        m_app.setup.options.set(OptionId::Advanced, 1);
        m_app.setup.options.set(OptionId::MaxTimeout, 1000);
        // Who is asks the test's own WHOIS server.
        WhoisOptions whoisOptions;
        whoisOptions.connectLimit = 2s;
        whoisOptions.replyWait = 2s;
        m_app.setup.whois = WhoisTarget{"127.0.0.1", whoisOptions};
        hooks.install(m_app.setup.desktop);
        m_app.open();
        test::pumpEvents();
    }
    void TearDown() override { m_app.close(); }

    Options& options() { return window->options(); }
    bool linkTestRunning() { return window->engine().linkTestRunning(); }

    QLabel* statusLabel() const { return window->statusLine()->findChild<QLabel*>(); }

    void run(int command, const std::string& host)
    {
        window->hostBox()->setEditText(QString::fromStdString(host));
        EXPECT_TRUE(test::runAndWait(*window, command));
    }

    test::WindowTestHooks hooks;  // declared before the window, which calls them

private:
    test::MainWindowUnderTest m_app;

protected:
    std::unique_ptr<MainWindow>& window = m_app.window;
};

TEST_F(HostileNames, PingAndDnsLookupRowsShowTheNameAsPlainText)
{
    for (const HostileName& n : hostileNames()) {
        SCOPED_TRACE(n.what);
        for (int command : {cmd::kPing, cmd::kDnsLookup}) {
            run(command, n.address);
            ASSERT_EQ(test::shownRowCount(window->resultList()), 1) << window->statusText();
            const QTreeView* list = window->resultList();
            if (command == cmd::kPing) {
                expectRowName(test::shownText(list, 0, 0), n.name);
            } else {
                EXPECT_EQ(test::shownText(list, 0, 0), cellText(n.name)) << "the DNS lookup's row is the name alone";
            }
            EXPECT_EQ(test::shownText(list, 0, 1), QString::fromStdString(n.address + " "));
            EXPECT_LE(window->cell(0, 0).size(), kMaxCellText);
            expectPlainItem(list, 0);
        }
    }
    EXPECT_EQ(statusLabel()->textFormat(), Qt::PlainText);
}

TEST_F(HostileNames, TracerouteRowsShowEveryHopsNameAsPlainText)
{
    options().set(OptionId::MaxTimeout, 500);
    run(cmd::kTraceroute, kTarget);
    ASSERT_TRUE(pumpUntil([&] { return !window->engine().traceRunning(); }, 60s));
    window->refreshNow();
    const auto& names = hostileNames();
    ASSERT_EQ(test::shownRowCount(window->resultList()), int(names.size()) + 2)
        << window->statusText();
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].what);
        const int row = int(i) + 1;
        expectRowName(test::shownText(window->resultList(), row, 0), names[i].name);
        EXPECT_EQ(test::shownText(window->resultList(), row, 2), QString::number(i + 2)) << "hop number";
        expectPlainItem(window->resultList(), row);
    }
    EXPECT_EQ(test::shownText(window->resultList(), int(names.size()) + 1, 0), cellText(kTargetName));
}

// Who is from the row menu of a Ping row: the menu item, the status line and the host
// information window, against a WHOIS server that echoes the hostile name back as its reply.
TEST_F(HostileNames, RowMenuStatusLineAndHostInformationWindowShowTheNameAsPlainText)
{
    for (const HostileName& n : hostileNames()) {
        SCOPED_TRACE(n.what);
        run(cmd::kPing, n.address);
        ASSERT_EQ(test::shownRowCount(window->resultList()), 1);
        const std::string shownName = cutText(window->cell(0, 0));
        const std::string host = shownName.substr(0, shownName.find_last_not_of(' ') + 1);

        test::WhoisTestServer server(kWhoisPort, [host](test::WhoisConnection& c, const std::string&) {
            c.send("Domain Name: " + host + "\r\n<b>Registrar</b> &amp; <a href=x>co</a>\r\n");
        });
        QString menuText;
        hooks.rowMenu = [&](QMenu& menu) -> QAction* {
            for (QAction* action : menu.actions())
                if (action->data().toInt() == cmd::kRowWhois) {
                    menuText = action->text();
                    return action;
                }
            return nullptr;
        };
        std::optional<QString> shown;
        Qt::TextFormat statusFormat = Qt::RichText;
        QString statusWhileOpen;
        hooks.hostInfoShown = [&](HostInfoDialog& info) {
            EXPECT_NE(qobject_cast<QPlainTextEdit*>(info.textArea()), nullptr);
            shown = info.textArea()->toPlainText();
            statusFormat = statusLabel()->textFormat();
            statusWhileOpen = statusLabel()->text();
        };
        test::selectRow(window->resultList(), 0);
        emit window->resultList()->customContextMenuRequested(QPoint(4, 4));
        const bool hasDot = host.find('.') != std::string::npos;
        ASSERT_TRUE(pumpUntil([&] {
            return shown.has_value() || window->statusText().rfind("Who is failed", 0) == 0;
        }, 20s));
        ASSERT_TRUE(pumpUntil([&] { return !window->commandRunning(); }));
        window->refreshNow();

        // The access key stays on "Who": an ampersand of the name is shown as one.
        const QString hostText = QString::fromStdString(host);
        EXPECT_EQ(menuText, "&Who is " + QString(hostText).replace('&', QStringLiteral("&&")) + " ?");
        EXPECT_EQ(statusLabel()->textFormat(), Qt::PlainText);
        if (hasDot) {
            ASSERT_TRUE(shown.has_value());
            EXPECT_EQ(*shown, "Domain Name: " + hostText +
                                  "\n<b>Registrar</b> &amp; <a href=x>co</a>\n");
            EXPECT_EQ(statusFormat, Qt::PlainText);
            EXPECT_EQ(statusWhileOpen, "Query successful");
            EXPECT_EQ(server.queries().size(), 1u);
        } else {
            // The name itself is in the status line, as the characters it has.
            EXPECT_FALSE(shown.has_value());
            EXPECT_EQ(statusLabel()->text(),
                      "Who is failed: \"" + hostText + "\" has no dot, so it names no domain");
            EXPECT_TRUE(server.queries().empty());
        }
        hooks.rowMenu = nullptr;
        hooks.hostInfoShown = nullptr;
    }
}

// The whole Link Test over the hostile route: the verdict's message box (the real one), the
// results dialog's sentences and list, the report in the host information window, and the mailto
// URL, whose recipient and fields no name may change.
TEST_F(HostileNames, LinkTestBoxDialogReportAndMailShowNamesAsPlainText)
{
    struct BoxSeen {
        Qt::TextFormat format = Qt::RichText;
        QString text;
    };
    std::optional<BoxSeen> box;
    test::whenModal<QMessageBox>([&](QMessageBox* shown) {
        box = BoxSeen{shown->textFormat(), shown->text()};
        shown->button(QMessageBox::Yes)->click();
    });

    struct DialogSeen {
        std::string report;
        std::vector<QString> names;
        Qt::TextFormat topFormat = Qt::RichText;
        QString top;
        QString reportShown;
    };
    std::optional<DialogSeen> dialogSeen;
    std::optional<QUrl> mailto;
    hooks.sendMail = [&](const QUrl& url) { mailto = url; };
    hooks.resultsShown = [&](ResultsDialog& dialog) {
        DialogSeen d;
        d.report = dialog.report();
        for (int r = 0; r < test::shownRowCount(dialog.hostList()); ++r) {
            d.names.push_back(test::shownText(dialog.hostList(), r, 0));
            expectPlainItem(dialog.hostList(), r);
        }
        d.topFormat = dialog.topSentence()->textFormat();
        d.top = dialog.topSentence()->text();
        EXPECT_EQ(dialog.hopSentence()->textFormat(), Qt::PlainText);
        hooks.hostInfoShown = [&](HostInfoDialog& info) {
            EXPECT_NE(qobject_cast<QPlainTextEdit*>(info.textArea()), nullptr);
            d.reportShown = info.textArea()->toPlainText();
            info.closeButton()->click();
        };
        dialog.viewReportButton()->click();
        hooks.hostInfoShown = nullptr;
        dialog.mailButton()->click();
        dialogSeen = d;
        dialog.okButton()->click();
    };

    window->hostBox()->setEditText(QString::fromLatin1(kTarget));
    window->runCommand(cmd::kLinkTest);
    ASSERT_TRUE(linkTestRunning());
    ASSERT_TRUE(pumpUntil([&] { return !linkTestRunning(); }, 240s)) << "the Link Test did not end";

    // The verdict names the destination by its reverse name.
    ASSERT_TRUE(box.has_value()) << window->statusText();
    EXPECT_EQ(box->format, Qt::PlainText);
    EXPECT_TRUE(box->text.startsWith("Link to " + QString::fromStdString(kTargetName) + " is below average: "))
        << box->text.toStdString();

    ASSERT_TRUE(dialogSeen.has_value()) << window->statusText();
    EXPECT_EQ(dialogSeen->topFormat, Qt::PlainText);
    // The weak hosts: the slow hop and the destination, each under its name.
    EXPECT_EQ(dialogSeen->names,
              (std::vector<QString>{cellText("<b>bold</b>.netlab.test"), cellText(kTargetName)}));

    // The report holds every hop's name as a list cell has it, and this machine's end; the host
    // information window shows it as those characters.
    const std::string& report = dialogSeen->report;
    const QString shownReport = dialogSeen->reportShown;
    EXPECT_NE(report.find(kLocalName), std::string::npos) << "this machine's end is named";
    EXPECT_TRUE(shownReport.contains(QString::fromStdString(kLocalName)));
    EXPECT_TRUE(shownReport.contains(QString::fromStdString(kTargetName)));
    for (const HostileName& n : hostileNames()) {
        SCOPED_TRACE(n.what);
        EXPECT_NE(report.find(n.address), std::string::npos);
        // The hop table's name column is narrower than most names: their start is there.
        const QString start = rowName(n.name).left(10);
        EXPECT_TRUE(shownReport.contains(start)) << start.toStdString();
    }

    // The mail: no recipient out of a name that is not a plain host name, exactly two fields, the
    // body back whole, and nothing in the encoded URL that a mail program could read as syntax.
    ASSERT_TRUE(mailto.has_value());
    EXPECT_TRUE(mailto->isValid());
    EXPECT_EQ(mailto->scheme(), "mailto");
    EXPECT_EQ(mailto->path(), "") << "the mail program asks for the recipient";
    const QUrlQuery query(*mailto);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].first, "subject");
    EXPECT_EQ(items[1].first, "body");
    const std::string body = items[1].second.toStdString();
    EXPECT_NE(body.find(kTargetName), std::string::npos);
    EXPECT_NE(body.find(kLocalName), std::string::npos);
    const QByteArray encoded = mailto->toEncoded();
    for (const char c : encoded) {
        const auto u = static_cast<unsigned char>(c);
        EXPECT_TRUE(u > ' ' && u < 0x7f && c != '<' && c != '>' && c != '"' && c != '|' && c != '#')
            << "raw byte " << int(u) << " in the URL";
    }
}

}  // namespace
}  // namespace tarvelin
