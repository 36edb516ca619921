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

#include <fstream>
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
// The echo backend is the one TARVELIN_ECHO_BACKEND names, as the program's own. Polling runs
// at full speed: the program sends no host more than ten poll echoes a second, and the
// benchmarks measure what an echo costs, not that pace (EngineSeams::pollSpacing 0).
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
        setup.engine.pollSpacing = std::chrono::milliseconds(0);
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

// The time this thread has waited for a processor while ready to run, ns (the kernel's
// schedstat run_delay): on a loaded machine a gap between beats is partly this, which no
// program can avoid.
inline int64_t runQueueWaitNs()
{
    std::ifstream in("/proc/thread-self/schedstat");
    int64_t running = 0, waiting = 0;
    in >> running >> waiting;
    return waiting;
}

// A timer on the UI thread beating every 5 ms; the longest gap between two beats is the
// longest time the thread did not get back to its event loop. The same gap with the time the
// thread waited for a processor taken out is what the program itself held it.
class Heartbeat final {
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { beat(); });
        restart();
        m_timer.start();
    }
    void restart()
    {
        m_since.start();
        m_waitedNs = runQueueWaitNs();
        m_longestNs = m_longestOwnNs = 0;
        m_beats = 0;
    }
    void beat()
    {
        const qint64 gap = m_since.nsecsElapsed();
        const int64_t waited = runQueueWaitNs();
        m_longestNs = std::max(m_longestNs, gap);
        m_longestOwnNs = std::max(m_longestOwnNs, gap - qint64(waited - m_waitedNs));
        m_since.restart();
        m_waitedNs = waited;
        ++m_beats;
    }
    double longestMs() const { return std::max(m_longestNs, m_since.nsecsElapsed()) / 1e6; }
    double longestOwnMs() const { return m_longestOwnNs / 1e6; }
    int beats() const { return m_beats; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    int64_t m_waitedNs = 0;
    qint64 m_longestNs = 0, m_longestOwnNs = 0;
    int m_beats = 0;
};

}  // namespace tarvelin::bench
