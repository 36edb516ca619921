// What the benchmarks that run the real main window share: the application object, the window
// with a settings file of its own, and waiting on the event loop.
#pragma once

#include "app/CommandIds.h"
#include "results/Columns.h"
#include "app/ui/MainWindow.h"
#include "probes/EchoSocket.h"
#include "results/ResultsTable.h"
#include "support/ResultRows.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>

namespace tarvelin::bench {

// Both windows a footprint is compared between get this size, since the offscreen backing store
// grows with it.
inline constexpr int kWindowWidth = 640;
inline constexpr int kWindowHeight = 400;

inline std::unique_ptr<QApplication> makeApplication(const char* name)
{
    static int argc = 1;
    static std::string nameText;
    nameText = name;
    static char* argv[] = {nullptr, nullptr};
    argv[0] = nameText.data();
    return std::make_unique<QApplication>(argc, argv);
}

// The main window as a user in Advanced mode meets it: built from a settings file that asks for
// Advanced mode, in a directory of its own that goes with it.
// The echo backend is the one TARVELIN_ECHO_BACKEND names, as the program's own.
class MainWindowUnderTest final {
public:
    // customize: a benchmark's own seams over the ones below.
    explicit MainWindowUnderTest(const std::function<void(WindowSetup&)>& customize = {})
    {
        const QString path = m_dir.path() + QStringLiteral("/TARVELIN.INI");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("[Options]\nAdvanced=1\n");
        file.close();
        WindowSetup setup;
        setup.settingsPath = path.toStdString();
        setup.engine.backend = echoBackendFromEnvironment();
        // The Link Test's boxes: Yes to every question, so that the benchmarks run unattended.
        setup.desktop.messageBox = [](const std::string&, const std::string&, LinkTestDialogs::Box) { return true; };
        setup.desktop.hostInfoShown = [](HostInfoDialog&) {};
        if (customize)
            customize(setup);
        m_window = std::make_unique<MainWindow>(std::move(setup));
    }
    MainWindow& operator*() { return *m_window; }
    MainWindow* operator->() { return m_window.get(); }
    void reset() { m_window.reset(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_window;
};

// The echoes sent to a row's host so far, from the results table (0 for a row not there).
inline uint32_t sentCount(MainWindow& window, int row)
{
    const auto r = window.results().row(std::size_t(row));
    return r ? r->counts.sent : 0;
}

// Serves the event loop until condition() holds, looking every 5 ms; false when limitMs passed
// first. The loop sleeps between looks, so the wait itself costs next to nothing.
inline bool serveUntil(const std::function<bool()>& condition, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.start(5);
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The memory floor of any Qt Widgets program here, as a child: a QMainWindow with an empty
// QTreeWidget at the benchmarks' size, shown and idle for a second; prints maxrss_kb.
inline int runBareWindow(const char* name)
{
    const auto app = makeApplication(name);
    QMainWindow window;
    window.setCentralWidget(new QTreeWidget);  // owned by the window
    window.resize(kWindowWidth, kWindowHeight);
    window.show();
    serveUntil([] { return false; }, 1000);
    std::printf("maxrss_kb=%ld\n", usage(RUSAGE_SELF).ru_maxrss);
    return 0;
}

}  // namespace tarvelin::bench
