// The results dialog and the message box, driven offscreen over results of plain data: the
// weak hosts listed, the host and hop sentences, the mailto URL handed on, the keys and buttons
// that end the dialog, and the box shown by the UI thread at another thread's request.
#include "shared/StringTable.h"
#include "shared/ui/HostInfoDialog.h"
#include "shared/ui/UiThread.h"
#include "diagnosis/DiagnosticReport.h"
#include "diagnosis/MailTo.h"
#include "app/ui/Desktop.h"
#include "app/ui/LinkTestUi.h"
#include "app/ui/ResultsDialog.h"
#include "shared/CancelSignal.h"
#include "shared/HostList.h"
#include "support/CoreWindow.h"
#include "support/GuiTestEnvironment.h"
#include "PolledRows.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include <arpa/inet.h>

namespace tarvelin {
namespace {

using test::pumpUntil;
using test::whenModal;

// Holds characters with a meaning of their own in a URL (& = ? # % +), spaces and CR LF line ends.
// A mail body left unencoded at any of them would not come back equal in the mail tests.
const std::string kBody = "This message was automatically generated\r\n1 & 2 = 3? #50% +x\r\nHost Name  Hop\r\n";

// Each test adjusts results, base or the desktop's hooks first and then calls open(), which hands
// them to the dialog's constructor. The dialog has mainWindow as its Qt parent but is owned by the
// test's unique_ptr. That pointer goes at the end of the test body, before the fixture's members,
// so the parent has no child left to delete a second time.
class ResultsDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The Link Test tests the host the host box held, and hands over the weak hosts it kept.
        results.host = readHostBox("Atlantic (atlantic.myrefall.example)");
        // The third cell is the hop number and the first figure after the cells is the rating: 3
        // reads "below average" in the dialog and 6 "extremely poor". The trailing spaces in the
        // cells are expected to reach the list unchanged.
        results.weakHosts = {
            test::rowFromCells({"slow-core.isp.example ", "198.51.100.7 ", "5", "420ms"}, 3, 0),
            test::rowFromCells({"* Unknown Host * ", "192.0.2.44 ", "6", "700ms"}, 6, 0),
        };
    }

    // The dialog over the results with this report; a diagnosis only when one is given.
    std::unique_ptr<ResultsDialog> open(const std::string& report, std::optional<Diagnosis> diagnosis = {})
    {
        results.report = report;
        // Without a diagnosis an empty one goes into the results, which also clears what an
        // earlier open() left there. The constructor's last argument tells the dialog whether
        // there was one, as an empty Diagnosis alone would not show the difference.
        results.diagnosis = diagnosis.value_or(Diagnosis{});
        auto dialog = std::make_unique<ResultsDialog>(&mainWindow, window.presenter, desktop, results, base,
                                                      diagnosis.has_value());
        // show() returns at once, unlike exec(), so the test can go on to click and measure. It is
        // also needed for the isVisible() checks, since a child widget counts as visible only
        // while its window is shown.
        dialog->show();
        return dialog;
    }

    QMainWindow mainWindow;
    test::CoreWindow window;  // the presenter, which runs the row menu's Who is
    Desktop desktop;          // the mail hand-off and the host information window
    LinkTestResults results;
    // Pixels per dialog base unit, width and height. A horizontal dialog unit is a quarter of the
    // width and a vertical one an eighth of the height, so here one unit is 2 pixels either way:
    // 85 units make 170 pixels, and 248 x 175 units make 496 x 350.
    DialogBase base{8, 16};
};

TEST_F(ResultsDialogTest, ListsTheWeakHostsWithRatingNames)
{
    const auto dialog = open("15|support@isp.example|" + kBody);
    QTreeWidget* list = dialog->hostList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    const QStringList titles = {"Domain", "IP Address", "Rating"};
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(list->headerItem()->text(c), titles[c]);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "slow-core.isp.example ");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "198.51.100.7 ");
    EXPECT_EQ(list->topLevelItem(0)->text(2), "below average");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "* Unknown Host * ");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "extremely poor");
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_FALSE(list->header()->sectionsClickable());
    // At least 85, 47 and 45 dialog units at a base width of 8 pixels, and never narrower than
    // a cell's text.
    const int units[] = {170, 94, 90};
    for (int c = 0; c < 3; ++c) {
        // A lower bound and not an exact width, because a column may grow with the font to hold
        // its longest cell.
        EXPECT_GE(list->columnWidth(c), units[c]);
        for (int r = 0; r < 2; ++r)
            EXPECT_GE(list->columnWidth(c), list->fontMetrics().horizontalAdvance(list->topLevelItem(r)->text(c)));
    }
    // At least 248 x 175 dialog units at a base of 8 x 16 pixels.
    EXPECT_GE(dialog->width(), 496);
    EXPECT_GE(dialog->height(), 350);
    EXPECT_EQ(dialog->windowTitle(), "Extended Link Diagnostics Results");
}

// The route the two listed hops belong to: hop 5 answers its own echoes late (420 ms) while the
// later hops are back at 20 ms; the loss that reaches the server begins at hop 6.
Diagnosis diagnosisOfTheRoute()
{
    std::vector<HopFigures> hops;
    const std::pair<const char*, uint32_t> route[] = {{"192.168.0.1", 15}, {"198.51.100.3", 15}, {"198.51.100.4", 15},
                                                      {"198.51.100.7", 15}, {"192.0.2.44", 10},  {"203.0.113.9", 9}};
    uint16_t number = 2;
    for (const auto& [address, received] : route) {
        HopFigures h;
        h.hop = number++;
        // The result is dereferenced directly, so each address in the table has to be one that
        // parses.
        h.address = *IpAddress::parse(address);
        h.sent = 15;
        h.received = received;
        h.averageMs = h.hop == 5 ? 420 : 20;
        hops.push_back(h);
    }
    // The destination passed here is the address of the last hop, so the route counts as reaching
    // its server.
    return diagnoseRoute(hops, *IpAddress::parse("203.0.113.9"), "isp.example");
}

TEST_F(ResultsDialogTest, FindingSentenceAboveTheListAndEachHostsFindingInAColumn)
{
    const Diagnosis diagnosis = diagnosisOfTheRoute();
    const auto shown = open("15|support@isp.example|" + kBody, diagnosis);
    ResultsDialog& dialog = *shown;
    EXPECT_TRUE(dialog.findingSentence()->isVisible());
    // Compared with what findingSentence() returns for the same diagnosis, not with a fixed text.
    // The test thus pins that the dialog passes the sentence on, and leaves its wording free to
    // change.
    EXPECT_EQ(dialog.findingSentence()->text().toStdString(), findingSentence(diagnosis));
    EXPECT_EQ(dialog.findingSentence()->textFormat(), Qt::PlainText);
    EXPECT_LT(dialog.findingSentence()->geometry().bottom(), dialog.hostList()->geometry().top());
    EXPECT_GT(dialog.findingSentence()->geometry().top(), dialog.topSentence()->geometry().top());

    QTreeWidget* list = dialog.hostList();
    ASSERT_EQ(list->topLevelItemCount(), 2) << "still the hosts rated 3 to 6, no more";
    EXPECT_EQ(list->headerItem()->text(3), "Finding");
    // Row 0 is hop 5, slow at 420 ms while the hops behind it answer in 20 ms, so the delay is not
    // passed on. Row 1 is hop 6, where replies drop from 15 to 10 and stay low at the server.
    EXPECT_EQ(list->topLevelItem(0)->text(3), "only answers tests slowly");
    EXPECT_EQ(list->topLevelItem(1)->text(3), "loss begins here");
    EXPECT_EQ(list->topLevelItem(0)->text(2), "below average") << "the rating stays beside it";
    for (int r = 0; r < 2; ++r)
        EXPECT_GE(list->columnWidth(3), list->fontMetrics().horizontalAdvance(list->topLevelItem(r)->text(3)));
}

TEST_F(ResultsDialogTest, WithoutADiagnosisNoFindingsShow)
{
    const auto dialog = open("15|support@isp.example|" + kBody);
    EXPECT_FALSE(dialog->findingSentence()->isVisible());
    // The Finding column is hidden and not left out, so column index 3 stays valid with and
    // without a diagnosis.
    EXPECT_TRUE(dialog->hostList()->isColumnHidden(3));
}

TEST_F(ResultsDialogTest, SmallDialogUnitsGrowTheDialogInsteadOfClippingItsTexts)
{
    // Has to be set before open(), which passes it to the constructor. At this base 248 x 175
    // units come to only about 186 x 131 pixels, too little for the texts, so sizes taken from the
    // units alone would clip them.
    base = {3, 6};  // a font much wider than its dialog units
    const auto dialog = open("15|support@isp.example|" + kBody, diagnosisOfTheRoute());
    // Lets pending layout work finish, so the sizes read below are the final ones.
    QApplication::processEvents();
    for (QPushButton* button : {dialog->viewReportButton(), dialog->mailButton(), dialog->okButton()}) {
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        EXPECT_GE(button->height(), button->sizeHint().height()) << button->text().toStdString();
    }
    // The sentences wrap, so the height they need depends on the width they were given.
    // heightForWidth() gives that height at the label's present width.
    for (QLabel* label : {dialog->topSentence(), dialog->hopSentence(), dialog->findingSentence()})
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
    QTreeWidget* list = dialog->hostList();
    // Four columns here and not three: a diagnosis was given, so the Finding column shows too and
    // must hold its texts.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 2; ++r)
            EXPECT_GE(list->columnWidth(c), list->fontMetrics().horizontalAdvance(list->topLevelItem(r)->text(c)));
}

TEST_F(ResultsDialogTest, TopSentenceNamesTheHostAsTheHostBoxHoldsIt)
{
    results.weakHosts.clear();  // no weak host: the list is empty, the rest works as usual
    const auto dialog = open("15|support@isp.example|" + kBody);
    EXPECT_EQ(dialog->hostList()->topLevelItemCount(), 0);
    const QString top = dialog->topSentence()->text();
    // The host was given as "Atlantic (atlantic.myrefall.example)", and the sentence carries only
    // the part in parentheses.
    EXPECT_TRUE(top.startsWith("Communicating with the following hosts along the route to "
                               "atlantic.myrefall.example yielded results"))
        << top.toStdString();
    EXPECT_EQ(dialog->topSentence()->textFormat(), Qt::PlainText);
}

TEST_F(ResultsDialogTest, HostTextIsNeverReadAsMarkup)
{
    results.host = readHostBox("<b>bold</b>.example");
    const auto dialog = open("15|support@isp.example|" + kBody);
    // text() returns the string as it was set, whatever the format, so this shows only that the
    // tags were not stripped. The format checks that follow are what rule out markup: a QLabel
    // left at its default format would take text with such tags for rich text.
    EXPECT_TRUE(dialog->topSentence()->text().contains("<b>bold</b>.example"));
    EXPECT_EQ(dialog->topSentence()->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog->hopSentence()->textFormat(), Qt::PlainText);
}

// The label becomes part of the test's name, where gtest accepts only letters, digits and
// underscores. The text is compared only when shown is true, so the hidden cases leave it empty.
struct HopCase {
    const char* label;
    const char* report;
    bool shown;
    const char* text;
};

// Takes the fixture for open() and its members, and adds the parameter through WithParamInterface,
// since TestWithParam would bring in a second testing::Test base.
class HopSentenceTest : public ResultsDialogTest, public testing::WithParamInterface<HopCase> {};

// The cases sit on both sides of the limit: 14 hops keep the sentence hidden and 15 show it with
// the figure in it. A report without the "|" fields has no hop count to go by, so it shows nothing
// either.
TEST_P(HopSentenceTest, OnlyForMoreThanFourteenHops)
{
    const auto dialog = open(GetParam().report);
    EXPECT_EQ(dialog->hopSentence()->isVisible(), GetParam().shown);
    if (GetParam().shown) {
        EXPECT_EQ(dialog->hopSentence()->text().toStdString(), GetParam().text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Figures, HopSentenceTest,
    testing::Values(HopCase{"Fourteen", "14|support@isp.example|body", false, ""},
                    HopCase{"Fifteen", "15|support@isp.example|body", true,
                            "You may also have been given an unsatisfactory rating because 15 hosts were "
                            "used to route the information to the destination."},
                    HopCase{"NoHeader", "Link to x is poor.", false, ""}),
    [](const testing::TestParamInfo<HopCase>& info) { return std::string(info.param.label); });

TEST_F(ResultsDialogTest, MailHandsTheSameEncodedMessageOnEveryTime)
{
    std::vector<QUrl> urls;
    // Collects the URLs in a list instead of keeping the last one, so that a click which sends
    // nothing, or sends twice, shows up in the count.
    desktop.sendMail = [&](const QUrl& url) { urls.push_back(url); };
    const std::string report = "15|support@isp.example|" + kBody;
    const auto dialog = open(report);

    QTest::mouseClick(dialog->mailButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->mailButton(), Qt::LeftButton);
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0], urls[1]);
    EXPECT_EQ(dialog->report(), report);

    // The URL reaches the desktop exactly as built, and decodes back to the report's fields.
    const QUrl& url = urls[0];
    EXPECT_EQ(url.toEncoded().toStdString(),
              buildMailtoUrl("support@isp.example", "Tarvelin Link Diagnostics", kBody));
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(), "support@isp.example");
    const QUrlQuery query(url);
    // Exactly two items, subject and body. The body contains "1 & 2 = 3", and an unencoded & would
    // split it into a further item.
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 2);
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Tarvelin Link Diagnostics");
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded).toStdString(), kBody);
}

// Whom the report goes to shows beside E-Mail Report before anything is sent.
TEST_F(ResultsDialogTest, TheRecipientShowsBesideTheMailButton)
{
    struct Case {
        const char* report;
        const char* shown;
    };
    // The second report has an empty recipient field between its two bars, and the label then
    // shows the sentence for a missing address instead of a bare "to".
    const Case cases[] = {{"15|support@isp.example|", "to support@isp.example"},
                          {"5||", "to your provider (no address found: the mail program asks for it)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        const auto dialog = open(c.report + kBody);
        // Runs the event loop briefly so that the layout has settled before the geometries are
        // compared.
        QTest::qWait(1);
        QLabel* to = dialog->recipientLabel();
        ASSERT_NE(to, nullptr);
        EXPECT_TRUE(to->isVisible());
        EXPECT_EQ(to->text(), c.shown);
        EXPECT_EQ(to->textFormat(), Qt::PlainText);
        EXPECT_TRUE(dialog->mailButton()->toolTip().endsWith(c.shown));
        // On the button's line, right of it, and whole.
        const QRect button = dialog->mailButton()->geometry();
        const QRect label = to->geometry();
        EXPECT_GE(label.left(), button.right());
        // Together with the next check this asks for the two to overlap vertically, not to line up
        // exactly, since a label and a button differ in height.
        EXPECT_LT(label.top(), button.bottom());
        EXPECT_GT(label.bottom(), button.top());
        EXPECT_GE(label.width(), to->fontMetrics().horizontalAdvance(to->text()));
        // The longer of the two texts must still end before the OK button begins.
        EXPECT_LE(label.right(), dialog->okButton()->geometry().left());
    }
}

// Where the trouble is the game server's or lies beyond the provider, the dialog says that the
// report still helps the provider, and where the game's support is; elsewhere it says nothing.
TEST_F(ResultsDialogTest, HandOffNoteWhenTheTroubleIsNotTheProviders)
{
    // Builds a loss-free route of hops 2 to 5 in which only the server's average varies. At 400 ms
    // the trouble begins at the server itself, and at 20 ms it answers like the other hops and
    // there is nothing to report.
    const auto diagnosed = [](uint32_t serverMs) {
        std::vector<HopFigures> hops;
        const char* route[] = {"192.168.0.1", "198.51.100.3", "203.0.113.7", "203.0.113.9"};
        uint16_t number = 2;
        for (const char* address : route) {
            HopFigures h;
            h.hop = number++;
            h.address = *IpAddress::parse(address);
            h.sent = 15;
            h.received = 15;
            h.averageMs = std::string(address) == "203.0.113.9" ? serverMs : 20;
            hops.push_back(h);
        }
        return diagnoseRoute(hops, *IpAddress::parse("203.0.113.9"), "isp.example");
    };
    const Diagnosis atServer = diagnosed(400);
    // Checks the diagnosis before the dialog, so that a change in diagnoseRoute() fails here and
    // not as a puzzling missing note. The conclusion comes first because the next line
    // dereferences begins to pick the hop.
    ASSERT_EQ(atServer.conclusion, Conclusion::Begins);
    ASSERT_EQ(atServer.hops[*atServer.begins].part, RoutePart::Server);
    const auto server = open("15|support@isp.example|" + kBody, atServer);
    EXPECT_TRUE(server->handOffNote()->isVisible());
    const std::string note = server->handOffNote()->text().toStdString();
    // rfind() with position 0 can match only at the very start, so this tests that the note begins
    // with the sentence.
    EXPECT_EQ(note.rfind("The report is still useful to your provider", 0), 0u) << note;
    EXPECT_NE(note.find("The game's support is reached through its web site, https://www.myrefall.example/"),
              std::string::npos)
        << note;
    EXPECT_LT(server->findingSentence()->geometry().bottom(), server->handOffNote()->geometry().top());
    EXPECT_LT(server->handOffNote()->geometry().bottom(), server->hostList()->geometry().top());

    // open() writes into the results that the earlier dialog was built from, so the checks on each
    // dialog are finished before the next one is opened.
    const auto fine = open("15|support@isp.example|" + kBody, diagnosed(20));
    EXPECT_FALSE(fine->handOffNote()->isVisible());
    const auto none = open("15|support@isp.example|" + kBody);
    EXPECT_FALSE(none->handOffNote()->isVisible());
}

TEST_F(ResultsDialogTest, MailWithoutRecipientLetsTheMailProgramAsk)
{
    std::optional<QUrl> url;
    desktop.sendMail = [&](const QUrl& u) { url = u; };
    const auto dialog = open("5||" + kBody);
    dialog->mailButton()->click();
    ASSERT_TRUE(url.has_value());
    // With no recipient nothing stands between "mailto:" and the "?". Spaces must be %20, because
    // a mail program may show a "+" in a mailto URL as a plus sign.
    EXPECT_TRUE(url->toEncoded().startsWith("mailto:?subject=Tarvelin%20Link%20Diagnostics&body="));
}

TEST_F(ResultsDialogTest, EscapeAndViewReportShowTheBodyAndKeepTheDialog)
{
    std::vector<std::string> shown;
    // The hook gets the report's window while it is up, records its text and closes it, as there
    // is no user here to do so. Both Escape and the button are expected to come through it.
    desktop.hostInfoShown = [&](HostInfoDialog& view) {
        shown.push_back(view.textArea()->toPlainText().toStdString());
        view.closeButton()->click();
    };
    const auto dialog = open("15|support@isp.example|" + kBody);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible()) << "Escape opens the report instead of closing";
    dialog->viewReportButton()->click();
    ASSERT_EQ(shown.size(), 2u);
    QString body = QString::fromStdString(kBody);
    // QPlainTextEdit keeps line breaks as plain \n, so the CR LF of the body does not come back.
    // Removing \r on both sides compares the rest of the text.
    EXPECT_EQ(QString::fromStdString(shown[0]).remove('\r'), body.remove('\r'));
    EXPECT_EQ(shown[1], shown[0]);
}

// Whether every line of the text area shows whole: no sideways scrolling, each line within the
// visible width. The text area lays out its lines lazily, so it is walked to the end first.
bool linesFit(HostInfoDialog& view)
{
    QPlainTextEdit* area = view.textArea();
    area->moveCursor(QTextCursor::End);
    area->moveCursor(QTextCursor::Start);
    QApplication::processEvents();
    const QFontMetrics metrics(area->font());
    for (const QString& line : area->toPlainText().split('\n'))
        if (metrics.horizontalAdvance(line) > area->viewport()->width())
            return false;
    // A maximum of 0 means there is nothing to scroll to sideways. It is asked in addition to the
    // line widths because those leave out the margins the text area adds around its text.
    return area->horizontalScrollBar()->maximum() == 0;
}

// The report's window has a title of its own and is as wide as the report's lines, the hop
// table's "% Loss" column included, within the screen; a WHOIS reply keeps the window's width.
TEST_F(ResultsDialogTest, ReportWindowFitsTheReportsLinesAndHasItsOwnTitle)
{
    const std::vector<ResultRow> route = {
        test::polledRowFromCells({"gw.home.example ", "192.0.2.1 ", "2", "2ms", "2ms", "0%", "15 / 15", "1ms / 3ms"}, 0, 0),
        test::polledRowFromCells({"ae-12.edge1.frankfurt.transit-provider.example ", "198.51.100.129 ", "3", "11ms", "12ms",
                                  "0%", "15 / 15", "10ms / 14ms"},
                                 1, 0),
        test::polledRowFromCells({"pacific.myrefall.example ", "203.0.113.80 ", "4", "96ms", "97ms", "13%", "13 / 15",
                                  "90ms / 99ms"},
                                 3, 0),
    };
    // The report lists all three hops, while only the last one, rated 3, goes to the dialog as a
    // weak host.
    results.weakHosts = {route[2]};
    in_addr local{};
    inet_pton(AF_INET, "198.18.0.1", &local);
    const std::string report =
        composeReport(route, 2 + 3, "below average", LocalEnd{IpAddress::fromV4(local.s_addr), "player-7.dsl.provider.example"});
    const QString body = QString::fromStdString(std::string(parseReport(report).body));
    // Without the hop table in the body the lines would be short, and the width checks below would
    // pass without proving much.
    ASSERT_TRUE(body.contains("% Loss"));

    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    std::optional<QString> title;
    desktop.hostInfoShown = [&](HostInfoDialog& view) {
        title = view.windowTitle();
        EXPECT_TRUE(linesFit(view));
        EXPECT_LE(view.width(), screenWidth);
        // The buttons stay at the bottom right and in the middle of the wider window.
        EXPECT_GT(view.closeButton()->geometry().right(), view.width() * 9 / 10);
        // The tolerance is a twentieth of the window's width: in a window 1000 pixels wide the
        // button's centre may lie from 450 to 550.
        EXPECT_NEAR(view.copyButton()->geometry().center().x(), view.width() / 2, view.width() / 20);
        view.closeButton()->click();
    };
    const auto dialog = open(report);
    dialog->viewReportButton()->click();
    // Also proves that the hook ran, since title is empty until then and the expectations inside
    // the hook would otherwise have been skipped unnoticed.
    EXPECT_EQ(title, "Link Diagnostics Report");

    // The same text as a WHOIS reply: the window of its own width, which these lines overrun.
    showHostInfo(&mainWindow, body, {}, HostInfoDialog::Width::Fixed, [&](HostInfoDialog& view) {
        title = view.windowTitle();
        EXPECT_FALSE(linesFit(view)) << "the report is too wide for the plain window, or the test proves nothing";
        view.closeButton()->click();
    });
    // The earlier title is still stored if the second hook does not run, so this comparison fails
    // in that case as well.
    EXPECT_EQ(title, "Extended Information");
}

// Lines wider than the screen: the window takes the screen's width and scrolls sideways.
TEST_F(ResultsDialogTest, ReportWindowStopsAtTheScreensWidth)
{
    const QString wide = QString(2000, QChar('x')) + "\r\nshort\r\n";
    HostInfoDialog view(&mainWindow, wide, "Link Diagnostics Report", HostInfoDialog::Width::FitLines);
    // The view is not shown here, so its width has to be settled by the constructor already.
    EXPECT_EQ(view.width(), view.screen()->availableGeometry().width());
    EXPECT_EQ(view.textArea()->width(), view.width());
}

TEST_F(ResultsDialogTest, ReportWithoutHeaderIsShownWhole)
{
    std::optional<std::string> shown;
    desktop.hostInfoShown = [&](HostInfoDialog& view) {
        shown = view.textArea()->toPlainText().toStdString();
        view.closeButton()->click();
    };
    std::optional<QUrl> url;
    desktop.sendMail = [&](const QUrl& u) { url = u; };
    // There is no "|" in this report, so it has no hop count and no recipient, and the whole
    // string serves as the body. The two trailing spaces must survive, in the window as well as in
    // the URL, where they end it as %20%20.
    const auto dialog = open("Link to x is poor.  ");
    dialog->viewReportButton()->click();
    EXPECT_EQ(shown, "Link to x is poor.  ");
    dialog->mailButton()->click();
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->toEncoded(), "mailto:?subject=Tarvelin%20Link%20Diagnostics&body=Link%20to%20x%20is%20poor.%20%20");
}

TEST_F(ResultsDialogTest, OkAndTheWindowsCloseEndTheDialog)
{
    auto dialog = open("15|r|b");
    dialog->okButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    // The new dialog is built before the assignment destroys the old one, so for a moment both are
    // children of the main window.
    dialog = open("15|r|b");
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->okButton()->isDefault());
}

// ---- The message box, asked for by another thread ------------------------------------------

struct BoxCase {
    const char* label;
    LinkTestDialogs::Box kind;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    // The button the test clicks. It has to be among buttons, because QMessageBox::button()
    // returns null for one the box does not have. The answer below is what messageBox() must then
    // return to the asking thread.
    QMessageBox::StandardButton press;
    bool answer;
};

class MessageBoxTest : public testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxTest, ShownByTheUiThreadOverTheMainWindow)
{
    QMainWindow mainWindow;
    test::CoreWindow window;
    const Desktop desktop;  // the real boxes
    LinkTestUi dialogs(&mainWindow, window.presenter, desktop);
    CancelSignal giveUp;
    const std::string text = "Link to <i>host</i> is poor.  \n\nWould you like ...?";

    // Set up before the question is asked. The callback runs on this thread once the box is up,
    // and its click is what ends the box and lets the asking thread return.
    whenModal<QMessageBox>([&](QMessageBox* box) {
        EXPECT_EQ(box->parentWidget(), &mainWindow);
        EXPECT_EQ(box->windowTitle(), "Link Test Results");
        EXPECT_EQ(box->text().toStdString(), text);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->icon(), GetParam().icon);
        EXPECT_EQ(box->standardButtons(), GetParam().buttons);
        box->button(GetParam().press)->click();
    });
    // launch::async forces a second thread. With the default policy the call could be deferred,
    // wait_for() would then report deferred and not ready, and the pump below would run to its
    // limit.
    auto answer = std::async(std::launch::async,
                             [&] { return dialogs.messageBox("Link Test Results", text, GetParam().kind, giveUp); });
    // The box is shown by this thread, so it has to keep handling events while the other one
    // waits. Calling answer.get() straight away would block both threads on each other.
    ASSERT_TRUE(pumpUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageBoxTest,
    testing::Values(BoxCase{"OkWithoutIcon", LinkTestDialogs::Box::Ok, QMessageBox::NoIcon, QMessageBox::Ok,
                            QMessageBox::Ok, true},
                    BoxCase{"Yes", LinkTestDialogs::Box::YesNoInformation, QMessageBox::Information,
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, true},
                    BoxCase{"No", LinkTestDialogs::Box::YesNoInformation, QMessageBox::Information,
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No, false}),
    [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.label); });

// The box's wait ends without the user: when the main window goes, and when the Link Test is
// stopped (its giveUp signal).
class MessageBoxRelease : public testing::Test {
protected:
    // Undoes ui::shutDownUi(), which would otherwise stay in force for the tests that follow in
    // the same process.
    void TearDown() override { ui::startUi(); }

    QMainWindow mainWindow;
    test::CoreWindow window;
    const Desktop desktop;
    // Built from the three members above it, so it has to stay declared after them.
    LinkTestUi dialogs{&mainWindow, window.presenter, desktop};
    CancelSignal giveUp;
};

TEST_F(MessageBoxRelease, AWaitingTestIsReleasedWhenTheUiGoes)
{
    // Declared ahead of the callback, which captures it by reference, and filled only afterwards.
    // The box cannot appear before pumpUntil() runs this thread's events, so the future is valid
    // by the time the callback waits on it.
    std::future<bool> answer;
    std::optional<std::future_status> released;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        ui::shutDownUi();  // the main window closes while the box is up
        // Waits inside the callback, with the box still open and this thread handling no events.
        // The asking thread must therefore be released by the shutdown itself and not by the box
        // closing. The five seconds only limit how long a failure takes.
        released = answer.wait_for(std::chrono::seconds(5));
        box->close();
    });
    answer = std::async(std::launch::async, [&] {
        return dialogs.messageBox("Link Test Results", "text", LinkTestDialogs::Box::YesNoInformation, giveUp);
    });
    ASSERT_TRUE(pumpUntil([&] { return released.has_value(); }));
    EXPECT_EQ(*released, std::future_status::ready);
    EXPECT_FALSE(answer.get());

    // With the UI gone, a later question gets No at once and shows nothing.
    auto later = std::async(std::launch::async, [&] {
        return dialogs.messageBox("Link Test Results", "text", LinkTestDialogs::Box::YesNoInformation, giveUp);
    });
    ASSERT_TRUE(pumpUntil([&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_FALSE(later.get());
    // Gives a box 200 ms to turn up. Running out of time is the expected outcome, so the result is
    // ignored and the next line decides.
    pumpUntil([] { return QApplication::activeModalWidget() != nullptr; }, std::chrono::milliseconds(200));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MessageBoxRelease, AWaitingTestIsReleasedWhenItIsStopped)
{
    std::future<bool> answer;
    std::optional<std::future_status> released;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        giveUp.fire();  // Stop Test while the box is up
        // As with the shutdown, the box is still open here, so a ready future means that the
        // signal alone ended the wait. The box is closed only afterwards, and the answer must be
        // No.
        released = answer.wait_for(std::chrono::seconds(5));
        box->close();
    });
    answer = std::async(std::launch::async, [&] {
        return dialogs.messageBox("Link Test Results", "text", LinkTestDialogs::Box::YesNoInformation, giveUp);
    });
    ASSERT_TRUE(pumpUntil([&] { return released.has_value(); }));
    EXPECT_EQ(*released, std::future_status::ready);
    EXPECT_FALSE(answer.get());
}

TEST(ShowResults, RunsModallyOnTheUiThreadWhileTheCallerWaits)
{
    QMainWindow mainWindow;
    test::CoreWindow window;
    std::atomic<bool> shownModal{false};
    std::string seenReport;
    Desktop desktop;
    // Called while the results dialog is up. The click on OK at its end closes the dialog, which
    // lets showResults() return on the calling thread.
    desktop.resultsShown = [&](ResultsDialog& dialog) {
        shownModal = dialog.isModal() && dialog.isVisible() && dialog.parentWidget() == &mainWindow &&
                     ui::isUiThread();
        seenReport = dialog.report();
        EXPECT_EQ(dialog.hostList()->topLevelItem(0)->text(2), "poor");
        dialog.okButton()->click();
    };
    LinkTestUi dialogs(&mainWindow, window.presenter, desktop);
    LinkTestResults results;
    results.host = "game.example";
    results.report = "16|support@x.example|body";
    results.weakHosts = {test::rowFromCells({"slow.example ", "203.0.113.10 ", "4"}, 4, 0)};
    CancelSignal giveUp;

    // The thread uses results, giveUp and dialogs by reference. The future is declared after them
    // and so is destroyed first, and the destructor of a std::async future waits for its thread,
    // so they outlive the call.
    auto done = std::async(std::launch::async, [&] { dialogs.showResults(results, giveUp); });
    EXPECT_TRUE(pumpUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    // Starts out false, so this also fails when the hook was not called at all.
    EXPECT_TRUE(shownModal);
    EXPECT_EQ(seenReport, "16|support@x.example|body");
}

}  // namespace
}  // namespace tarvelin
