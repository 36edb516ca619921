// The window in the desktop's language, offscreen. ctest runs this program once per language
// with LANG set as a desktop session sets it (tests/translations/CMakeLists.txt) and
// TARVELIN_TEST_LANGUAGE naming the language the run must find: de, es, or en for English. In
// German and Spanish every text of the window and its dialogs is translated and none is
// clipped; in English every text is the one written in the sources.
#include "app/WindowPresenter.h"
#include "app/ui/AboutBox.h"
#include "app/ui/Desktop.h"
#include "app/ui/LinkTestUi.h"
#include "app/ui/MainWindow.h"
#include "app/ui/ResultsDialog.h"
#include "app/ui/TimelineWindow.h"
#include "app/ui/Translations.h"
#include "diagnosis/Diagnosis.h"
#include "diagnosis/LinkFigures.h"
#include "diagnosis/RatingNames.h"
#include "engine/MessageText.h"
#include "settings/ui/OptionsDialog.h"
#include "shared/CancelSignal.h"
#include "shared/StringTable.h"
#include "shared/ui/DialogMetrics.h"
#include "shared/ui/HostInfoDialog.h"
#include "shared/ui/TranslatedTexts.h"
#include "support/CoreWindow.h"
#include "support/GuiTestEnvironment.h"
#include "support/MainWindowFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvelin {
namespace {

// The language this run's desktop speaks: "de", "es" or "en".
std::string expectedLanguage() { return qEnvironmentVariable("TARVELIN_TEST_LANGUAGE").toStdString(); }
bool english() { return expectedLanguage() == "en"; }

// What a run expects, by language.
struct Expected {
    std::vector<std::pair<QString, QStringList>> menus;  // Advanced mode's menu bar: title, items
    std::string verdict;     // a verdict with its figures
    std::string cause;       // what made a grade poor
    std::string finding;     // where the trouble begins
    std::string notAsked;    // Who is of a private address
    QString startMessage;
};

const Expected& expectedFor(const std::string& language)
{
    static const std::map<std::string, Expected> byLanguage = {
        {"en",
         {{{"&File", {"E&xit"}},
           {"&Edit", {"&Copy", "Copy for &sharing"}},
           {"&View", {"&Timeline..."}},
           {"&Options", {"&Advanced", "&Settings..."}},
           {"&About", {}}},
          "Link to atlantic.myrefall.example is average: 38 ms average, 95 ms worst, 3 % lost, jitter 4.1 ms.  ",
          "What made it poor: the time (480 ms average) and the loss (10 % lost).",
          "The loss that reaches the server begins at hop 4 (the link from hop 3 to hop 4), in your provider's "
          "network.  Send this report to your provider.",
          "192.168.1.1 is a private address of a home or company network; no WHOIS server knows its owner, so none "
          "was asked.",
          "Tarvelin started.  Press \"Link Test\" to begin."}},
        {"de",
         {{{"D&atei", {"&Beenden"}},
           {"&Bearbeiten", {"&Kopieren", "Zum &Teilen kopieren"}},
           {"A&nsicht", {"&Zeitverlauf..."}},
           {"&Optionen", {"&Erweitert", "Ein&stellungen..."}},
           {"Üb&er", {}}},
          "Die Verbindung zu atlantic.myrefall.example ist durchschnittlich: 38 ms im Mittel, höchstens 95 ms, 3 % "
          "verloren, Jitter 4.1 ms.  ",
          "Ausschlaggebend für „schlecht“: die Zeit (480 ms im Mittel) und der Verlust (10 % verloren).",
          "Der Verlust, der bis zum Server reicht, beginnt bei Hop 4 (auf der Strecke von Hop 3 zu Hop 4), im Netz "
          "Ihres Providers.  Senden Sie diesen Bericht an Ihren Provider.",
          "192.168.1.1 ist eine private Adresse eines Heim- oder Firmennetzes; kein WHOIS-Server kennt ihren "
          "Inhaber, daher wurde keiner gefragt.",
          "Tarvelin gestartet.  Zum Beginnen „Test“ drücken."}},
        {"es",
         {{{"&Archivo", {"&Salir"}},
           {"&Edición", {"&Copiar", "Copiar para co&mpartir"}},
           {"&Ver", {"Línea de &tiempo..."}},
           {"&Opciones", {"&Avanzado", "&Configuración..."}},
           {"Acer&ca de", {}}},
          "El enlace con atlantic.myrefall.example es regular: 38 ms de media, 95 ms como máximo, 3 % de ecos "
          "perdidos, jitter 4.1 ms.  ",
          "Motivo de «malo»: el tiempo (480 ms de media) y la pérdida (10 % de ecos perdidos).",
          "La pérdida que llega hasta el servidor empieza en el salto 4 (el tramo del salto 3 al salto 4), en la red "
          "de tu proveedor.  Envía este informe a tu proveedor.",
          "192.168.1.1 es una dirección privada de una red doméstica o de empresa; ningún servidor WHOIS conoce a su "
          "propietario, así que no se consultó a ninguno.",
          "Tarvelin iniciado.  Pulsa «Probar enlace» para empezar."}},
    };
    const auto it = byLanguage.find(language);
    if (it == byLanguage.end()) {
        ADD_FAILURE() << "TARVELIN_TEST_LANGUAGE is \"" << language << "\": de, es or en";
        return byLanguage.at("en");
    }
    return it->second;
}

const Expected& expected() { return expectedFor(expectedLanguage()); }

// Texts a translation may leave as they are: names of protocols and tools, units, and words that
// German or Spanish use as English does.
bool sameInTranslation(const QString& text)
{
    static const std::set<QString> same = {"Ping", "Whois", "DNS", "Jitter", "Host", "&Host:", "Hop", "OK",
                                           "Domain", "30 s", "2 min", "5 min", "P&ort"};
    // Addresses, names and links are data, not words.
    return same.count(text) > 0 || text.contains(u'@') || text.contains(QStringLiteral("://")) ||
           text.startsWith(QStringLiteral("www."));
}

// Every text a widget and the widgets in it show or give to assistive tools, in a fixed order:
// titles, tooltips, accessible names, labels, buttons, choices, menu items, column titles.
QStringList textsOf(QWidget* root)
{
    // Menu bars and status lines that a change of mode replaced go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList texts;
    const auto add = [&texts](const QString& text) {
        if (!text.trimmed().isEmpty())
            texts << text;
    };
    QList<QWidget*> widgets{root};
    widgets += root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // A menu's texts come with its menu bar's; Qt's own helpers (the menu bar's extension)
        // hold none of the program's.
        if (qobject_cast<QMenu*>(w) || w->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        if (w->isWindow())
            add(w->windowTitle());
        add(w->toolTip());
        add(w->accessibleName());
        add(w->accessibleDescription());
        if (auto* label = qobject_cast<QLabel*>(w))
            add(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(button->text());
        if (auto* box = qobject_cast<QComboBox*>(w); box && !box->isEditable())  // the host box holds data
            for (int i = 0; i < box->count(); ++i)
                add(box->itemText(i));
        for (QAction* action : qobject_cast<QMenuBar*>(w) || qobject_cast<QToolBar*>(w) ? w->actions()
                                                                                          : QList<QAction*>()) {
            add(action->text());
            add(action->toolTip());
            if (QMenu* menu = action->menu())
                for (QAction* item : menu->actions())
                    add(item->text());
        }
        if (auto* header = qobject_cast<QHeaderView*>(w); header && header->model())
            for (int c = 0; c < header->count(); ++c)
                add(header->model()->headerData(c, header->orientation()).toString());
    }
    return texts;
}

// Whether a control holds its whole text: a label, button or choice at least as wide as its text
// needs, a wrapped label as high as its lines.
void expectNothingClipped(QWidget* root, const std::string& where)
{
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || qobject_cast<QToolButton*>(w))
            continue;
        const std::string what = where + ": " + w->property("text").toString().toStdString();
        if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << what;
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // Its text and the style's margins (as QCommonStyle sizes a button); the style's least
            // width for a button has nothing to do with its text.
            const int margins = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                                2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&')) +
                                           margins)
                << what;
        } else if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) {
            EXPECT_GE(w->width(), w->sizeHint().width()) << what;
        }
    }
}

// The letter after a single "&", or none.
std::optional<QChar> accessKey(const QString& text)
{
    const QString keys = QString(text).replace(QStringLiteral("&&"), QString());
    const qsizetype amp = keys.indexOf(u'&');
    return amp >= 0 && amp + 1 < keys.size() ? std::optional<QChar>(keys.at(amp + 1).toUpper()) : std::nullopt;
}

// No two of the controls of a window, or the items of a menu, share an Alt letter.
void expectDistinctAccessKeys(const QStringList& texts, const std::string& where)
{
    std::map<QChar, QString> taken;
    for (const QString& text : texts) {
        const auto key = accessKey(text);
        if (!key)
            continue;
        const auto [it, fresh] = taken.emplace(*key, text);
        EXPECT_TRUE(fresh) << where << ": \"" << text.toStdString() << "\" and \"" << it->second.toStdString()
                           << "\" share Alt+" << QString(*key).toStdString();
    }
}

QStringList controlTexts(QWidget* root)
{
    QStringList texts;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
    }
    return texts;
}

HopFigures hop(uint16_t number, const char* address, const char* name, uint32_t sent, uint32_t received,
               uint32_t averageMs)
{
    HopFigures h;
    h.hop = number;
    h.address = *IpAddress::parse(address);
    h.hostName = name;
    h.sent = sent;
    h.received = received;
    h.averageMs = averageMs;
    return h;
}

// A route whose loss begins at hop 4, in the provider's network.
Diagnosis lossInTheProvidersNetwork()
{
    const std::vector<HopFigures> hops = {hop(2, "192.168.1.1", "", 15, 15, 2),
                                          hop(3, "198.51.100.1", "bras.provider.test", 15, 15, 10),
                                          hop(4, "198.51.100.2", "core.provider.test", 15, 10, 12),
                                          hop(5, "192.0.2.5", "edge.transit.test", 15, 9, 20),
                                          hop(6, "192.0.2.6", "peer.transit.test", 15, 11, 25),
                                          hop(7, "203.0.113.20", "game.test", 15, 10, 30)};
    return diagnoseRoute(hops, *IpAddress::parse("203.0.113.20"), "provider.test");
}

class TranslatedWindow : public testing::Test {
protected:
    // Installed as main() installs them: for the desktop's language.
    std::unique_ptr<Translations> m_translations = std::make_unique<Translations>();

    // The texts of what make() builds, once in English (no translation installed) and once in the
    // run's language.
    std::pair<QStringList, QStringList> bothLanguages(const std::function<QStringList()>& make)
    {
        m_translations.reset();
        QStringList written = make();
        m_translations = std::make_unique<Translations>();
        return {written, make()};
    }

    // Each text translated (in English: each one as written).
    void expectTranslated(const std::pair<QStringList, QStringList>& texts, const std::string& where)
    {
        const auto& [written, shown] = texts;
        ASSERT_EQ(written.size(), shown.size()) << where << ": " << written.join(" | ").toStdString() << "\n"
                                                << shown.join(" | ").toStdString();
        ASSERT_FALSE(written.isEmpty()) << where;
        for (qsizetype i = 0; i < written.size(); ++i) {
            if (english()) {
                EXPECT_EQ(shown[i].toStdString(), written[i].toStdString()) << where;
            } else if (!sameInTranslation(written[i])) {
                EXPECT_NE(shown[i].toStdString(), written[i].toStdString()) << where << ": left in English";
            }
        }
    }
};

TEST_F(TranslatedWindow, FollowsTheDesktopsLanguage)
{
    EXPECT_EQ(m_translations->language().toStdString(), english() ? "" : expectedLanguage());
    // Debian ships Qt's own translations in qt6-translations-l10n; the program's own carry the
    // few of Qt's texts its boxes and menus show.
    if (!english() && !m_translations->qtInstalled())
        std::printf("Qt's own translations for %s are not installed: its file dialogs stay English\n",
                    expectedLanguage().c_str());
}

TEST_F(TranslatedWindow, MenusAndStatusLineSpeakTheLanguage)
{
    test::MainWindowUnderTest under;
    MainWindow& window = under.open(test::MainWindowUnderTest::Mode::Advanced);
    test::pumpEvents();
    auto* bar = qobject_cast<QMenuBar*>(window.menuWidget());
    ASSERT_NE(bar, nullptr);
    std::vector<std::pair<QString, QStringList>> menus;
    for (QAction* top : bar->actions()) {
        QStringList items;
        if (top->menu())
            for (QAction* item : top->menu()->actions())
                items << item->text();
        menus.emplace_back(top->text(), items);
    }
    EXPECT_EQ(menus, expected().menus);
    EXPECT_EQ(window.statusLine()->findChild<QLabel*>()->text(), expected().startMessage);
    EXPECT_EQ(window.statusText(), expected().startMessage.toStdString());

    for (QAction* top : bar->actions()) {
        QStringList items;
        if (top->menu())
            for (QAction* item : top->menu()->actions())
                items << item->text();
        expectDistinctAccessKeys(items, top->text().toStdString());
    }
    // The menus' Alt letters and the toolbar's command keys stay apart.
    std::set<QChar> keys = {u'L', u'D', u'W', u'P', u'T', u'R', u'H'};
    for (QAction* top : bar->actions()) {
        const qsizetype amp = top->text().indexOf(u'&');
        ASSERT_GE(amp, 0) << top->text().toStdString();
        EXPECT_TRUE(keys.insert(top->text().at(amp + 1).toUpper()).second)
            << top->text().toStdString() << ": its Alt letter is taken";
    }
}

TEST_F(TranslatedWindow, TheCoresTextsComeInTheLanguage)
{
    const TextCatalog& texts = translatedTexts();
    Message verdict{MessageId::Verdict, 2, {"atlantic.myrefall.example"}};
    verdict.figures.sent = 30;
    verdict.figures.received = 29;
    verdict.figures.averageMs = 38;
    verdict.figures.worstMs = 95;
    verdict.figures.jitterMs = 4.1;
    EXPECT_EQ(messageText(verdict, nullptr, texts), expected().verdict);

    LinkFigures poor;
    poor.sent = 30;
    poor.received = 27;
    poor.averageMs = 480;
    EXPECT_EQ(gradeCauseText(4, ratingName(4, texts), poor, texts), expected().cause);
    EXPECT_EQ(findingSentence(lossInTheProvidersNetwork(), texts), expected().finding);
    EXPECT_EQ(whoisNotAskedText(*IpAddress::parse("192.168.1.1"), "192.168.1.1", texts), expected().notAsked);

    // The console's, the report's and the copy's English stays whatever the window speaks.
    EXPECT_EQ(messageText(verdict), expectedFor("en").verdict);
    EXPECT_EQ(findingSentence(lossInTheProvidersNetwork()), expectedFor("en").finding);
}

TEST_F(TranslatedWindow, MainWindowHasEveryTextTranslatedAndWhole)
{
    for (const auto mode : {0, 1}) {
        const std::string where = mode ? "Advanced mode" : "simple mode";
        const auto texts = bothLanguages([mode] {
            test::MainWindowUnderTest under;
            under.setup.options.set(OptionId::Advanced, uint16_t(mode));
            MainWindow& window = under.open();
            test::pumpEvents();
            return textsOf(&window);
        });
        expectTranslated(texts, where);

        test::MainWindowUnderTest under;
        under.setup.options.set(OptionId::Advanced, uint16_t(mode));
        MainWindow& window = under.open();
        test::pumpEvents();
        // Every menu shows in the menu bar, every command in the toolbar.
        auto* bar = qobject_cast<QMenuBar*>(window.menuWidget());
        for (QAction* top : bar->actions()) {
            const QRect place = bar->actionGeometry(top);
            EXPECT_TRUE(!place.isEmpty() && bar->rect().contains(place)) << where << ": " << top->text().toStdString();
        }
        for (QToolButton* button : window.toolBar()->findChildren<QToolButton*>()) {
            if (button->objectName() == QStringLiteral("qt_toolbar_ext_button")) {
                EXPECT_FALSE(button->isVisible()) << where << ": the toolbar does not fit";
            }
        }
        // The start message reads whole at the window's first size.
        const QLabel* status = window.statusLine()->findChild<QLabel*>();
        EXPECT_LE(status->fontMetrics().horizontalAdvance(status->text()), status->contentsRect().width())
            << where << ": " << status->text().toStdString();
        // Each column as wide as its title.
        const QHeaderView* header = window.resultList()->header();
        for (int c = 0; mode && c < header->count(); ++c) {
            const QString title = header->model()->headerData(c, Qt::Horizontal).toString();
            EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(title)) << title.toStdString();
        }
    }
}

TEST_F(TranslatedWindow, DialogsHaveEveryTextTranslatedAndWhole)
{
    QMainWindow owner;  // stands for the main window the dialogs belong to
    owner.resize(600, 400);
    owner.show();
    test::CoreWindow core;
    LinkTestResults results;
    results.host = "atlantic.myrefall.example";
    results.report = "15|support@isp.example|This message was automatically generated by Tarvelin.\r\n";
    results.diagnosis = lossInTheProvidersNetwork();
    results.weakHosts = {test::rowFromCells({"core.provider.test ", "198.51.100.2 ", "4", "12ms"}, 4),
                         test::rowFromCells({"* Unknown Host * ", "192.0.2.5 ", "5", "20ms"}, 4)};
    const Desktop desktop;
    const std::vector<std::pair<std::string, std::function<std::unique_ptr<QWidget>()>>> dialogs = {
        {"Options dialog", [&] { return std::make_unique<OptionsDialog>(&owner, core.options); }},
        {"results dialog",
         [&] {
             return std::make_unique<ResultsDialog>(&owner, core.presenter, desktop, results, applicationDialogBase());
         }},
        {"About box", [&] { return std::make_unique<AboutBox>(&owner); }},
        {"host information", [&] { return std::make_unique<HostInfoDialog>(&owner, QStringLiteral("Domain: X\n")); }},
        {"report", [&] {
             return std::make_unique<HostInfoDialog>(&owner, QStringLiteral("Report\n"), uiText(text::kReportCaption));
         }},
        {"timeline", [&] { return std::make_unique<TimelineWindow>(core.results(), &owner); }},
    };
    for (const auto& [where, make] : dialogs) {
        expectTranslated(bothLanguages([&make] {
                             const std::unique_ptr<QWidget> dialog = make();
                             dialog->show();
                             test::pumpEvents();
                             return textsOf(dialog.get());
                         }),
                         where);
        const std::unique_ptr<QWidget> dialog = make();
        dialog->show();
        test::pumpEvents();
        expectNothingClipped(dialog.get(), where);
        // The English texts are the program's as they always were: there the host information
        // window's Copy to Clipboard and Close share Alt+C. A translation keeps them apart.
        if (!english())
            expectDistinctAccessKeys(controlTexts(dialog.get()), where);
        if (auto* resultsDialog = dynamic_cast<ResultsDialog*>(dialog.get())) {
            // A hop without a name, and the findings, in the language too.
            const QTreeWidget* list = resultsDialog->findChild<QTreeWidget*>();
            ASSERT_EQ(list->topLevelItemCount(), 2);
            EXPECT_EQ(list->topLevelItem(1)->text(0).trimmed(), uiText(text::kUnknownHost));
            EXPECT_EQ(list->topLevelItem(0)->text(3).toStdString(),
                      hopFindingText(results.diagnosis, 4, *IpAddress::parse("198.51.100.2"), translatedTexts()));
            if (!english()) {
                EXPECT_NE(list->topLevelItem(0)->text(2).toStdString(), ratingName(4));
            }
            for (int c = 0; c < list->columnCount(); ++c)
                for (int r = 0; r < list->topLevelItemCount(); ++r)
                    EXPECT_GE(list->columnWidth(c), list->fontMetrics().horizontalAdvance(list->topLevelItem(r)->text(c)))
                        << list->topLevelItem(r)->text(c).toStdString();
        }
    }
}

// Pictures of the windows a Link Test shows, in the run's language: the question after a poor
// grade, the results dialog with its finding, and the timeline before any polling.
//   TARVELIN_SCREENSHOT_DIR=docs/screenshots LANG=de_DE.UTF-8 TARVELIN_TEST_LANGUAGE=de
//   translations_window_test --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_Screenshots'
TEST_F(TranslatedWindow, DISABLED_Screenshots)
{
    const char* folder = std::getenv("TARVELIN_SCREENSHOT_DIR");
    if (folder == nullptr)
        GTEST_SKIP() << "set TARVELIN_SCREENSHOT_DIR to write the screenshots";
    const QDir out(QString::fromLocal8Bit(folder));
    const QString suffix = QStringLiteral("-") + QString::fromStdString(expectedLanguage());
    const auto save = [&](QWidget& w, const QString& name) {
        test::pumpEvents();
        const QString path = out.filePath(name + suffix + QStringLiteral(".png"));
        EXPECT_TRUE(w.grab().save(path)) << path.toStdString();
        std::printf("wrote %s\n", qPrintable(path));
    };

    test::MainWindowUnderTest under;
    MainWindow& window = under.open(test::MainWindowUnderTest::Mode::Advanced);
    // The box the presenter shows after a poor grade, with its words.
    const TextCatalog& texts = translatedTexts();
    LinkFigures poor;
    poor.sent = 30;
    poor.received = 27;
    poor.averageMs = 480;
    poor.worstMs = 610;
    poor.jitterMs = 12.4;
    const std::string question = verdictText("atlantic.myrefall.example", ratingName(4, texts), poor, texts) + "\n" +
                                 gradeCauseText(4, ratingName(4, texts), poor, texts) + "\n" +
                                 tableText(texts, loadString(sid::kExtendedOffer));
    const Desktop desktop;
    LinkTestUi boxes(&window, window.presenter(), desktop);
    test::whenModal<QMessageBox>([&](QMessageBox* box) {
        save(*box, QStringLiteral("verdict"));
        box->done(QMessageBox::No);
    });
    CancelSignal never;
    boxes.messageBox(tableText(texts, text::kLinkTestCaption), question, LinkTestDialogs::Box::YesNoInformation, never);

    LinkTestResults results;
    results.host = "atlantic.myrefall.example";
    results.report = "15|support@isp.example|This message was automatically generated by Tarvelin.\r\n";
    results.diagnosis = lossInTheProvidersNetwork();
    results.weakHosts = {test::rowFromCells({"core.provider.test ", "198.51.100.2 ", "4", "12ms"}, 4),
                         test::rowFromCells({"edge.transit.test ", "192.0.2.5 ", "5", "20ms"}, 4),
                         test::rowFromCells({"* Unknown Host * ", "192.0.2.6 ", "6", "25ms"}, 4)};
    ResultsDialog dialog(&window, window.presenter(), desktop, results, applicationDialogBase());
    dialog.show();
    save(dialog, QStringLiteral("results-finding"));

    TimelineWindow timeline(window.results(), &window);
    timeline.show();
    save(timeline, QStringLiteral("timeline"));
}

}  // namespace
}  // namespace tarvelin
