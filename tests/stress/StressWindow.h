// What the stress tests share: the routes of the test network they run over, the real main
// window offscreen over a settings file of its own, a watchdog for waits that must end, the count
// of the program's own worker threads, and the figures each test prints.
#pragma once

#include "app/CommandIds.h"
#include "results/Columns.h"
#include "shared/Options.h"
#include "app/ui/MainWindow.h"
#include "shared/ui/UiThread.h"
#include "linktest/WindowTestHooks.h"
#include "netlab/NetLabTest.h"
#include "support/GuiTestEnvironment.h"
#include "support/MainWindowFixture.h"

#include <gtest/gtest.h>

#include <QDir>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvelin::test {

// ---- The routes ----

struct Hop {
    const char* address;  // nullptr: a router that never answers
    const char* name;
    double delayMs;
};

// A short route whose hops answer after different delays, one of them slow, so that an abort
// lands before the first hop, between hops, while an echo is out, or after the end.
inline constexpr const char* kShortRoute = "203.0.113.90";
inline constexpr const char* kShortRouteName = "end.stress.netlab.test";
inline constexpr Hop kShortRouteHops[] = {
    {"192.0.2.91", "gw.stress.netlab.test", 1},      {"192.0.2.92", "r2.stress.netlab.test", 4},
    {"198.51.100.93", "r3.stress.netlab.test", 8},   {"198.51.100.94", "slow.stress.netlab.test", 40},
    {"198.51.100.95", "r5.stress.netlab.test", 2},   {"203.0.113.96", "r6.stress.netlab.test", 6},
};
inline constexpr double kShortRouteEndMs = 12;
// Rows of a whole trace of the short route: its routers and the destination.
inline constexpr int kShortRouteRows = static_cast<int>(std::size(kShortRouteHops)) + 1;

// A route that never ends: quick routers, some silent ones, then a destination that never
// answers, so a trace keeps adding a row per time-out until its last hop or an abort.
inline constexpr const char* kEndlessRoute = "203.0.113.120";
inline constexpr Hop kEndlessRouteHops[] = {
    {"192.0.2.121", "e1.stress.netlab.test", 1}, {nullptr, nullptr, 0},
    {"192.0.2.123", "e3.stress.netlab.test", 2}, {"192.0.2.124", "e4.stress.netlab.test", 1},
    {nullptr, nullptr, 0},                       {"198.51.100.126", "e6.stress.netlab.test", 3},
    {"198.51.100.127", "", 1},                   {nullptr, nullptr, 0},
    {"198.51.100.129", "e9.stress.netlab.test", 2},
};

// Hosts that are polled, each behind one router.
inline constexpr const char* kPolledHosts[] = {"203.0.113.141", "203.0.113.142", "203.0.113.143"};
inline constexpr double kPolledHostMs[] = {2, 5, 9};

// The Link Test's server: answers in 20 ms, rated excellent.
inline constexpr const char* kLinkTestHost = "game.stress.netlab.test";
inline constexpr const char* kLinkTestAddress = "203.0.113.150";
inline constexpr double kLinkTestHostMs = 20;

inline netlab::Node hopNode(const Hop& hop, const std::string& silentAddress)
{
    if (hop.address == nullptr)
        return netlab::silentRouter(silentAddress);
    return netlab::router(hop.address, hop.name, hop.delayMs);
}

inline netlab::Scenario stressScenario()
{
    netlab::Scenario s;
    netlab::Route shortRoute{netlab::host(kShortRoute, kShortRouteName, kShortRouteEndMs), {}};
    for (const Hop& hop : kShortRouteHops)
        shortRoute.hops.push_back(hopNode(hop, ""));
    s.routes.push_back(shortRoute);

    netlab::Route endless{netlab::silentHost(kEndlessRoute), {}};
    int silent = 0;
    for (const Hop& hop : kEndlessRouteHops)
        endless.hops.push_back(hopNode(hop, "192.0.2." + std::to_string(200 + silent++)));
    s.routes.push_back(endless);

    for (size_t i = 0; i < std::size(kPolledHosts); ++i)
        s.routes.push_back({netlab::host(kPolledHosts[i], "", kPolledHostMs[i]), {netlab::router("192.0.2.140", "", 1)}});

    s.routes.push_back({netlab::host(kLinkTestAddress, kLinkTestHost, kLinkTestHostMs),
                        {netlab::router("192.0.2.151", "", 1)}});
    return s;
}

// ---- Helpers ----

// A cell without the blank the row templates put after it.
inline std::string trimmed(std::string cell)
{
    while (!cell.empty() && cell.back() == ' ')
        cell.pop_back();
    return cell;
}

// The program's own threads besides the UI thread: every std::thread carries the process's
// name, while Qt's and GLib's threads are named after their role. The route emulator, the
// engine's operations (a trace, a poll, a Link Test) and the watchdog count here.
inline int ownThreads()
{
    auto readName = [](const std::filesystem::path& file) {
        std::ifstream in(file);
        std::string name;
        std::getline(in, name);
        return name;
    };
    const std::string self = readName("/proc/self/comm");
    int count = -1;  // the UI thread itself
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec))
        if (readName(task.path() / "comm") == self)
            ++count;
    return count;
}

// Waits, serving the UI, until only `expected` of the program's own threads are left.
inline bool ownThreadsBackTo(int expected)
{
    return pumpUntil([expected] { return ownThreads() <= expected; }, std::chrono::seconds(30));
}

// A figure of the run: a property of the test in the XML report and a line in the output.
inline void reportFigure(const std::string& key, long long value)
{
    ::testing::Test::RecordProperty(key, std::to_string(value));
    std::printf("[  FIGURE  ] %s = %lld\n", key.c_str(), value);
    std::fflush(stdout);
}

// Ends the program with a message when a wait that must end has not ended within its bound: a
// deadlock shows as a failure naming the step instead of a test that hangs until CTest's
// time-out.
class Watchdog final {
public:
    Watchdog() : m_thread([this] { run(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Watches the steps until disarm(); a step that goes past bound ends the program.
    void arm(std::string step, std::chrono::seconds bound = std::chrono::seconds(60))
    {
        {
            std::lock_guard lock(m_mutex);
            m_step = std::move(step);
            m_deadline = std::chrono::steady_clock::now() + bound;
            m_armed = true;
        }
        m_changed.notify_all();
    }
    void disarm()
    {
        std::lock_guard lock(m_mutex);
        m_armed = false;
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            if (!m_armed) {
                m_changed.wait(lock);
                continue;
            }
            if (std::chrono::steady_clock::now() >= m_deadline) {
                std::fprintf(stderr, "watchdog: \"%s\" did not end in time (deadlock?)\n", m_step.c_str());
                std::fflush(stderr);
                std::abort();
            }
            m_changed.wait_until(lock, m_deadline);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_step;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_armed = false;
    bool m_quit = false;
    std::thread m_thread;  // last: starts once the rest is ready
};

// Arms the watchdog for one step, disarms it at the end of the scope.
class WatchedStep final {
public:
    WatchedStep(Watchdog& dog, std::string step, std::chrono::seconds bound = std::chrono::seconds(60)) : m_dog(dog)
    {
        m_dog.arm(std::move(step), bound);
    }
    ~WatchedStep() { m_dog.disarm(); }
    WatchedStep(const WatchedStep&) = delete;
    WatchedStep& operator=(const WatchedStep&) = delete;

private:
    Watchdog& m_dog;
};

// ---- The fixture ----

// A test in the lab with the real main window over a settings file in a temporary folder. The
// window's Desktop calls the test's hooks; the Link Test's boxes are the hook's when a test sets
// hooks.messageBox before the window is built.
class StressWindowTest : public netlab::LabTest {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        if (IsSkipped())
            return;
        netlab::lab().setScenario(stressScenario());
        m_baseThreads = ownThreads();
    }

    void TearDown() override
    {
        if (window) {
            WatchedStep step(watchdog, "closing the window at the end of the test");
            m_app.close();
        }
    }

    std::string settingsPath() const { return m_app.settingsPath(); }
    QString settingsFolder() const { return m_app.folder(); }

    // Builds the window with the default options, which reads the settings file.
    void buildWindow()
    {
        WindowSetup setup;
        setup.settingsPath = settingsPath();
        hooks.install(setup.desktop);
        window = std::make_unique<MainWindow>(std::move(setup));
    }
    Options& options() { return window->options(); }
    bool linkTestRunning() { return window->engine().linkTestRunning(); }
    bool traceRunning() { return window->engine().traceRunning(); }
    bool pollRunning() { return window->engine().pollRunning(); }
    // Puts a host in the HostBox as the user would pick it from the list.
    void rememberHost(const std::string& host) { window->state().rememberHost(host); }
    // Puts the window in the mode asked for and shows it.
    void showInMode(bool advanced)
    {
        if (options().advanced() != advanced)
            window->runCommand(cmd::kAdvanced);
        window->show();
        pumpEvents();
    }
    void openWindow(bool advanced)
    {
        buildWindow();
        showInMode(advanced);
    }

    // Runs a command as the toolbar or a menu would.
    // Gives a command as the user would and waits while it waits on the network (Ping, a trace's
    // start or abort); the window serves its events meanwhile.
    void command(int id)
    {
        window->runCommand(id);
        pumpUntil([&] { return !window->commandRunning(); }, std::chrono::seconds(60));
    }

    // The program's own threads before the first window: the route emulator and the watchdog.
    int baseThreads() const { return m_baseThreads; }

    Watchdog watchdog;
    WindowTestHooks hooks;  // before the window, which calls them

private:
    MainWindowUnderTest m_app;  // after the watchdog: the window goes first

protected:
    std::unique_ptr<MainWindow>& window = m_app.window;

private:
    int m_baseThreads = 0;
};

}  // namespace tarvelin::test
