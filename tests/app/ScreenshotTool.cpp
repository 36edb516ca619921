// Takes the README's screenshots of the real main window, offscreen: simple mode as it starts,
// and Advanced mode with a finished traceroute in the ResultList, at its own size and wide; the
// host box after Alt and the command letters in simple mode, and a toolbar stop's focus mark. In
// the desktop's language, as the program starts (scripts/screenshots.sh sets LANG).
//   app_screenshots <output directory>
#include "app/CommandIds.h"
#include "results/Columns.h"
#include "shared/Options.h"
#include "shared/RatingScale.h"
#include "shared/StringTable.h"
#include "shared/ui/TranslatedTexts.h"
#include "app/ui/MainWindow.h"
#include "app/ui/Translations.h"
#include "support/DarkPalette.h"
#include "support/ResultRows.h"
#include "support/ShownList.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool save(QWidget& window, const QString& path)
{
    QApplication::processEvents();
    const bool ok = window.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const tarvelin::Translations translations;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output directory> [<suffix> [--dark]]\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // A suffix names a variant (QT_SCALE_FACTOR=2, a dark palette): simple<suffix>.png.
    const QString suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (argc > 3 && std::strcmp(argv[3], "--dark") == 0) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(tarvelin::test::darkPalette());
    }
    QTemporaryDir settingsDir;  // a fresh settings file: built-in servers and defaults only
    const std::string settings = (settingsDir.path() + QStringLiteral("/TARVELIN.INI")).toStdString();

    bool ok = true;
    {
        tarvelin::WindowSetup setup;
        setup.settingsPath = settings;
        setup.options.set(tarvelin::OptionId::Advanced, 0);
        tarvelin::MainWindow window(std::move(setup));
        window.show();
        ok = save(window, out.filePath(QStringLiteral("simple") + suffix + QStringLiteral(".png"))) && ok;
    }
    {
        tarvelin::WindowSetup setup;
        setup.settingsPath = settings;
        setup.options.set(tarvelin::OptionId::Advanced, 1);
        tarvelin::MainWindow window(std::move(setup));
        window.show();
        struct Hop {
            const char* name;
            const char* address;
            int time;
        };
        const Hop hops[] = {
            {"gw.home.example", "192.0.2.1", 2},          {"edge1.isp.example", "198.51.100.9", 11},
            {"* Unknown Host *", "0.0.0.0", 0},           {"core3.isp.example", "198.51.100.77", 38},
            {"ix-west.transit.example", "203.0.113.14", 212}, {"pacific.myrefall.example", "203.0.113.80", 96},
        };
        int hopNumber = 2;
        for (const Hop& h : hops) {
            tarvelin::test::addShownRow(window, std::string(h.name) + " \t" + h.address + " \t" + std::to_string(hopNumber++) + "\t" +
                                    std::to_string(h.time) + "ms",
                                tarvelin::ratingIcon(static_cast<uint32_t>(h.time)));
        }
        window.state().setStatusText(tarvelin::tableText(tarvelin::translatedTexts(), tarvelin::text::kTraceSuccessful));
        window.refreshNow();  // the picture is taken at once, before the next timed repaint
        tarvelin::test::selectRow(window.resultList(), 5);
        ok = save(window, out.filePath(QStringLiteral("advanced") + suffix + QStringLiteral(".png"))) && ok;
        if (suffix.isEmpty()) {
            // Wider: the HostBox and the last column take the room.
            window.resize(1250, window.height());
            window.hostBox()->setEditText(QStringLiteral("Atlantic (atlantic.myrefall.example)"));
            ok = save(window, out.filePath(QStringLiteral("wide.png"))) && ok;
        }
    }
    if (suffix.isEmpty()) {
        // The host box after a player's Alt+P, Alt+T, Alt+D and Alt+W in simple mode: the keys
        // reach no command there and type nothing, the typed name stays as it was.
        tarvelin::WindowSetup setup;
        setup.settingsPath = settings;
        setup.options.set(tarvelin::OptionId::Advanced, 0);
        tarvelin::MainWindow window(std::move(setup));
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            std::fprintf(stderr, "the window did not become active: the keys may not reach it\n");
        window.hostBox()->lineEdit()->setFocus();
        window.hostBox()->setEditText(QString());
        QTest::keyClicks(window.hostBox()->lineEdit(), QStringLiteral("pacific.myrefall.example"));
        for (Qt::Key key : {Qt::Key_P, Qt::Key_T, Qt::Key_D, Qt::Key_W})
            QTest::keyClick(window.hostBox()->lineEdit(), key, Qt::AltModifier);
        window.refreshNow();
        ok = save(window, out.filePath(QStringLiteral("host-box-keys.png"))) && ok;
    }
    if (suffix.isEmpty()) {
        // The focus mark of a toolbar stop: Ping, reached with Tab.
        tarvelin::WindowSetup setup;
        setup.settingsPath = settings;
        setup.options.set(tarvelin::OptionId::Advanced, 1);
        tarvelin::MainWindow window(std::move(setup));
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            std::fprintf(stderr, "the window did not become active: no focus to show\n");
        window.button(tarvelin::cmd::kPing)->setFocus(Qt::TabFocusReason);
        ok = save(*window.toolBar(), out.filePath(QStringLiteral("toolbar-focus.png"))) && ok;
    }
    return ok ? 0 : 1;
}
