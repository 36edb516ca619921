// Footprint benchmark: start-up to the first painted window, CPU while idle, and peak resident
// memory idle and while polling 30 rows, each held against a bare Qt Widgets window (a
// QMainWindow with an empty list) measured in the same run.
//
// Every figure belongs to one fresh child process inside the route's namespace: this program
// again, as the main window (--child-* main) or as the bare window (--child-* bare). Both are
// the same executable, so loading and linking cost them the same; both windows get the same
// size on Qt's offscreen platform. Medians over several runs.
#include "../common/BenchSupport.h"
#include "../common/GuiSupport.h"

#include "shared/Options.h"

#include <QMainWindow>
#include <QTimer>
#include <QTreeWidget>

namespace tarvelin::bench {

namespace {

constexpr int kPollRows = 30;

std::string rowAddress(int row) { return "203.0.113." + std::to_string(101 + row); }

netlab::Scenario scenario()
{
    netlab::Scenario s;
    for (int row = 0; row < kPollRows; ++row)
        s.routes.push_back({netlab::host(rowAddress(row), "", 1), {}});
    return s;
}

// ---- Children ----

// The window a subject shows: the main window, or the bare one.
class Subject final {
public:
    explicit Subject(bool main)
    {
        if (main) {
            m_main = std::make_unique<MainWindowUnderTest>();
            m_window = &**m_main;
        } else {
            m_bare = std::make_unique<QMainWindow>();
            m_bare->setCentralWidget(new QTreeWidget);  // owned by the window
            m_window = m_bare.get();
        }
        m_window->resize(kWindowWidth, kWindowHeight);
    }
    QWidget* window() { return m_window; }
    MainWindow& main() { return **m_main; }

private:
    std::unique_ptr<MainWindowUnderTest> m_main;
    std::unique_ptr<QMainWindow> m_bare;
    QWidget* m_window = nullptr;
};

// Ends the event loop once the window's first paint is done: the first paint event of any of
// its widgets, then everything else that paint pass brings (the zero timer runs after it).
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QWidget* window) : m_window(window) { QCoreApplication::instance()->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            m_seen = true;
            QTimer::singleShot(0, [this] {
                paintedNs = monotonicNs();
                QCoreApplication::quit();
            });
        }
        return false;
    }
    int64_t paintedNs = 0;

private:
    QWidget* m_window;
    bool m_seen = false;
};

// Start-up, with the moments between: the application object made, the window built, shown,
// and its first paint done.
int childStartup(bool main)
{
    const int64_t entered = monotonicNs();
    const auto app = makeApplication("footprint_startup");
    const int64_t applied = monotonicNs();
    Subject subject(main);
    const int64_t built = monotonicNs();
    FirstPaint watcher(subject.window());
    subject.window()->show();
    QTimer::singleShot(30000, [] { QCoreApplication::exit(1); });  // no paint: give up
    const int code = app->exec();
    std::printf("main_ns=%lld\napplication_ns=%lld\nbuilt_ns=%lld\npainted_ns=%lld\n", static_cast<long long>(entered),
                static_cast<long long>(applied), static_cast<long long>(built),
                static_cast<long long>(watcher.paintedNs));
    return code;
}

// The window shown and left alone: CPU and wake-ups over `seconds` after a settling second,
// then the peak resident memory. In the background another window (the game, say) is active,
// as when the program runs beside the game; in front the window is active and a focused text
// field blinks its caret.
int childIdle(bool main, bool background, int seconds)
{
    const auto app = makeApplication("footprint_idle");
    Subject subject(main);
    subject.window()->show();
    QWidget game;
    if (background) {
        game.resize(200, 100);
        game.show();
        game.activateWindow();
    } else {
        subject.window()->activateWindow();
    }
    serveUntil([&] { return subject.window()->isActiveWindow() != background; }, 5000);
    serveUntil([] { return false; }, 1000);
    const rusage before = usage(RUSAGE_SELF);
    rusage after{};
    bool active = false;
    // Read before quitting: the quit closes the window, and closing is not idling.
    QTimer::singleShot(seconds * 1000, [&] {
        after = usage(RUSAGE_SELF);
        active = subject.window()->isActiveWindow();
        QCoreApplication::quit();
    });
    app->exec();
    const long switches = (after.ru_nvcsw + after.ru_nivcsw) - (before.ru_nvcsw + before.ru_nivcsw);
    std::printf("cpu_us=%.0f\nswitches=%ld\nmaxrss_kb=%ld\nactive=%d\n", cpuMicros(after) - cpuMicros(before), switches,
                after.ru_maxrss, active ? 1 : 0);
    return 0;
}

// The main window polling 30 rows (one 1 ms host each) until every row has `visits` visits.
int childPolling(uint32_t visits)
{
    const auto app = makeApplication("footprint_polling");
    Subject subject(true);
    MainWindow& window = subject.main();
    window.options().set(OptionId::PingPause, 0);
    window.options().set(OptionId::MaxTimeout, 1500);
    window.options().set(OptionId::PingBuff, 56);
    window.show();
    for (int row = 0; row < kPollRows; ++row) {
        const std::string number = std::to_string(row + 1);
        test::addShownRow(window, "host" + number + " \t" + rowAddress(row) + " \t" + number + "\t1ms", 0);
    }
    window.runCommand(cmd::kPoll);
    const bool done = serveUntil([&] { return sentCount(window, kPollRows - 1) >= visits; }, 120000);
    window.runCommand(cmd::kPoll);
    std::printf("maxrss_kb=%ld\n", usage(RUSAGE_SELF).ru_maxrss);
    return done ? 0 : 1;
}

// ---- Driver ----

// The phases of one start, ms from the start of the process: main() entered, the application
// object made, the window built, the first paint done.
struct Startup {
    double main = 0, application = 0, built = 0, painted = 0;
};

Startup startup(bool main)
{
    const ChildResult c = runSelf({"--child-startup", main ? "main" : "bare"});
    const auto values = keyValues(c.output);
    if (!c.ok || numberOf(values, "painted_ns") <= 0)
        failed(main ? "the main window's start-up" : "the bare window's start-up", c);
    auto at = [&](const char* key) { return (numberOf(values, key) - double(c.startNs)) / 1e6; };
    return {at("main_ns"), at("application_ns"), at("built_ns"), at("painted_ns")};
}

struct Startups {
    std::vector<double> main, application, built, painted;
    void add(const Startup& s)
    {
        main.push_back(s.main);
        application.push_back(s.application);
        built.push_back(s.built);
        painted.push_back(s.painted);
    }
    // "main() 12, application 20, built 25, painted 40" in medians.
    std::string phases() const
    {
        return format("main() %.0f, QApplication ", median(main)) + format("%.0f, window built ", median(application)) +
               format("%.0f, painted ", median(built)) + format("%.0f ms", median(painted));
    }
};

struct Idle {
    std::vector<double> cpuUs, switches, rssKb;
};

void idleRun(bool main, bool background, int seconds, Idle& into)
{
    const ChildResult c =
        runSelf({"--child-idle", main ? "main" : "bare", background ? "background" : "front", std::to_string(seconds)});
    if (!c.ok)
        failed(main ? "the idle main window" : "the idle bare window", c);
    const auto values = keyValues(c.output);
    into.cpuUs.push_back(numberOf(values, "cpu_us"));
    into.switches.push_back(numberOf(values, "switches"));
    into.rssKb.push_back(numberOf(values, "maxrss_kb"));
}

// " 12 13 14": the runs' figures, rounded.
std::string joined(const std::vector<double>& values)
{
    std::string text;
    for (double v : values)
        text += format(" %.0f", v);
    return text;
}

// ---- Wake-ups per thread, read from outside ----

// What one thread of a process did: its name and its voluntary context switches (each time it
// went to sleep and was woken again).
struct ThreadSample {
    std::string name;
    long wakeups = 0;
};

std::map<pid_t, ThreadSample> sampleThreads(pid_t pid)
{
    std::map<pid_t, ThreadSample> threads;
    const std::string base = "/proc/" + std::to_string(pid) + "/task/";
    DIR* tasks = opendir(base.c_str());
    if (tasks == nullptr)
        return threads;
    for (dirent* e; (e = readdir(tasks)) != nullptr;) {
        if (e->d_name[0] == '.')
            continue;
        ThreadSample sample;
        std::ifstream comm(base + e->d_name + "/comm");
        std::getline(comm, sample.name);
        std::ifstream status(base + e->d_name + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                sample.wakeups = std::atol(line.c_str() + line.find(':') + 1);
        threads[pid_t(std::atoi(e->d_name))] = sample;
    }
    closedir(tasks);
    return threads;
}

// An idle window's wake-ups over `seconds`, by kind of thread: the UI (main) thread, the
// program's own threads (named like the process: std::thread leaves the name as it is) and the
// others (Qt's and the libraries', which name theirs).
struct ThreadWakeups {
    long ui = 0, own = 0, others = 0;
    int ownThreads = 0;
    std::string otherNames;  // "name: n, ..."
};

// program: a footprint_bench (this one or an earlier build's); its idle child runs behind
// another window and is sampled from here, after it had time to settle.
ThreadWakeups idleThreads(const std::string& program, bool main, int seconds)
{
    const int settleMs = 3000;
    std::vector<std::string> args = {program, "--child-idle", main ? "main" : "bare", "background",
                                     std::to_string(seconds + 4)};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(error));
        std::exit(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const auto before = sampleThreads(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto after = sampleThreads(pid);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || after.count(pid) == 0) {
        std::fprintf(stderr, "the idle window of %s did not run through\n", program.c_str());
        std::exit(1);
    }
    ThreadWakeups w;
    const std::string processName = after.at(pid).name;
    for (const auto& [tid, sample] : after) {
        const auto earlier = before.find(tid);
        const long n = sample.wakeups - (earlier == before.end() ? 0 : earlier->second.wakeups);
        if (tid == pid) {
            w.ui += n;
        } else if (sample.name == processName) {
            w.own += n;
            ++w.ownThreads;
        } else {
            w.others += n;
            w.otherNames += (w.otherNames.empty() ? "" : ", ") + sample.name + ": " + std::to_string(n);
        }
    }
    return w;
}

void measureThreads(const std::string& beforeProgram, int seconds)
{
    std::printf("\n  wake-ups over %d s idle, behind another window, per thread (voluntary context switches):\n",
                seconds);
    const ThreadWakeups bare = idleThreads("/proc/self/exe", false, seconds);
    const ThreadWakeups after = idleThreads("/proc/self/exe", true, seconds);
    auto show = [](const char* who, const ThreadWakeups& w) {
        std::printf("    %-22s UI thread %ld, own threads %ld (%d threads), other threads %ld (%s)\n", who, w.ui,
                    w.own, w.ownThreads, w.others, w.otherNames.empty() ? "none" : w.otherNames.c_str());
    };
    show("bare window", bare);
    show("main window", after);
    std::optional<ThreadWakeups> before;
    if (!beforeProgram.empty()) {
        before = idleThreads(beforeProgram, true, seconds);
        show("main window, before", *before);
    }
    std::printf("\n");
    const std::string span = format(" in %.0f s", seconds);
    auto ownRow = [&](const char* what, const ThreadWakeups& w) {
        addTableRow({what, format("%.0f", double(w.own)) + span + format(" (%.0f threads)", w.ownThreads),
                     "bare window: no own threads", "-", "0", w.own == 0});
    };
    ownRow("Idle wake-ups, own threads, behind the game", after);
    if (before)
        ownRow("Idle wake-ups, own threads, before", *before);
    auto totalRow = [&](const char* what, const ThreadWakeups& w) {
        const double total = double(w.ui + w.own + w.others), bareTotal = double(bare.ui + bare.own + bare.others);
        addTableRow({what, format("%.0f", total) + span, format("bare window %.0f", bareTotal),
                     bareTotal > 0 ? format("%.2fx", total / bareTotal) : "-", "-", false, false});
    };
    totalRow("Idle wake-ups, whole process, behind the game", after);
    if (before)
        totalRow("Idle wake-ups, whole process, before", *before);
}

int usageError(const char* self)
{
    std::fprintf(stderr,
                 "usage: %s [--startup-runs N] [--runs N] [--idle-seconds N] [--visits PER_ROW] [--thread-seconds N]\n"
                 "          [--before PROGRAM]   (an earlier build's footprint_bench, for the idle threads)\n"
                 "       %s --in-lab COMMAND [ARGS...]   (runs a command on the emulated routes)\n",
                 self, self);
    return 2;
}

int runDriver(int argc, char** argv)
{
    int startupRuns = 11, runs = 3, idleSeconds = 3, visits = 20, threadSeconds = 10;
    std::string beforeProgram;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && i + 1 < argc && std::strcmp(argv[i], "--before") == 0 && !inLabCommand(argc, argv))
            beforeProgram = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    if (!parseIntOptions(int(rest.size()), rest.data(),
                         {{"--startup-runs", &startupRuns}, {"--runs", &runs}, {"--idle-seconds", &idleSeconds},
                          {"--visits", &visits}, {"--thread-seconds", &threadSeconds}}))
        return usageError(argv[0]);
    if (const int done = enterLabForDriver(argc, argv, scenario()); done >= 0)
        return done;

    std::printf("\nFootprint against a bare QMainWindow with an empty list, %dx%d, offscreen\n", kWindowWidth,
                kWindowHeight);
    // One start of each first, so both find the same warm caches (fonts, libraries).
    startup(true);
    startup(false);
    Startups mainStart, bareStart;
    std::vector<double> startRatio;
    for (int run = 0; run < startupRuns; ++run) {
        mainStart.add(startup(true));
        bareStart.add(startup(false));
        startRatio.push_back(mainStart.painted.back() / bareStart.painted.back());
    }
    std::printf("  start-up to the first painted window, ms: main%s; bare%s\n", joined(mainStart.painted).c_str(),
                joined(bareStart.painted).c_str());
    std::printf("  medians from the process's start: main window: %s\n"
                "                                     bare window: %s\n",
                mainStart.phases().c_str(), bareStart.phases().c_str());

    Idle mainIdle, mainBehind, bareIdle;
    std::vector<double> polling, idleRatio, pollRatio;
    for (int run = 0; run < runs; ++run) {
        idleRun(true, false, idleSeconds, mainIdle);
        idleRun(true, true, idleSeconds, mainBehind);
        idleRun(false, false, idleSeconds, bareIdle);
        const ChildResult p = runSelf({"--child-polling", std::to_string(visits)});
        if (!p.ok)
            failed("the polling main window", p);
        polling.push_back(numberOf(keyValues(p.output), "maxrss_kb"));
        idleRatio.push_back(mainIdle.rssKb.back() / bareIdle.rssKb.back());
        pollRatio.push_back(polling.back() / bareIdle.rssKb.back());
    }
    auto perSecond = [&](const std::vector<double>& values) { return median(values) / idleSeconds; };
    std::printf("  idle over %d s, CPU and wake-ups per second: main window active %.0f us, %.1f; behind another\n"
                "  window %.0f us, %.1f; bare window active %.0f us, %.1f\n",
                idleSeconds, perSecond(mainIdle.cpuUs), perSecond(mainIdle.switches), perSecond(mainBehind.cpuUs),
                perSecond(mainBehind.switches), perSecond(bareIdle.cpuUs), perSecond(bareIdle.switches));
    std::printf("  peak resident: main idle %.1f MiB, polling %d rows %.1f MiB, bare %.1f MiB\n\n",
                median(mainIdle.rssKb) / 1024, kPollRows, median(polling) / 1024, median(bareIdle.rssKb) / 1024);

    addTableRow({"Start-up to first paint", format("%.0f ms", median(mainStart.painted)),
                 format("bare window %.0f ms", median(bareStart.painted)), format("%.2fx", median(startRatio)),
                 "<= 1.5x",
                 median(startRatio) <= 1.5});
    // Below 0.1 % of one processor nothing shows in a system monitor: that is "no measurable CPU".
    const std::string bareCpu = format("bare window %.0f us/s", perSecond(bareIdle.cpuUs));
    addTableRow({"CPU idle, window active", format("%.0f us/s", perSecond(mainIdle.cpuUs)), bareCpu,
                 format("%.2f%% CPU", perSecond(mainIdle.cpuUs) / 1e4), "< 0.1% CPU",
                 perSecond(mainIdle.cpuUs) < 1000});
    addTableRow({"CPU idle, behind the game's window", format("%.0f us/s", perSecond(mainBehind.cpuUs)), bareCpu,
                 format("%.2f%% CPU", perSecond(mainBehind.cpuUs) / 1e4), "< 0.1% CPU",
                 perSecond(mainBehind.cpuUs) < 1000});
    addTableRow({"Peak memory, idle", format("%.1f MiB", median(mainIdle.rssKb) / 1024),
                 format("bare window %.1f MiB", median(bareIdle.rssKb) / 1024), format("%.2fx", median(idleRatio)),
                 "<= 1.4x", median(idleRatio) <= 1.4});
    addTableRow({"Peak memory, polling 30 rows", format("%.1f MiB", median(polling) / 1024),
                 format("bare window %.1f MiB", median(bareIdle.rssKb) / 1024), format("%.2fx", median(pollRatio)),
                 "<= 1.4x", median(pollRatio) <= 1.4});
    measureThreads(beforeProgram, threadSeconds);
    return 0;
}

}  // namespace

}  // namespace tarvelin::bench

int main(int argc, char** argv)
{
    using namespace tarvelin::bench;
    const auto isMain = [&](int i) { return std::strcmp(argv[i], "main") == 0; };
    if (argc == 3 && std::strcmp(argv[1], "--child-startup") == 0)
        return childStartup(isMain(2));
    if (argc == 5 && std::strcmp(argv[1], "--child-idle") == 0)
        return childIdle(isMain(2), std::strcmp(argv[3], "background") == 0, std::max(1, std::atoi(argv[4])));
    if (argc == 3 && std::strcmp(argv[1], "--child-polling") == 0)
        return childPolling(uint32_t(std::max(1, std::atoi(argv[2]))));
    return runDriver(argc, argv);
}
