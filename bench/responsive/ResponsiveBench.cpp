// Responsiveness benchmark: the UI thread's longest stall while the commands that wait on the
// network run (a heartbeat timer on the UI thread records the longest gap between its beats),
// and the time Stop Poll, Abort Trace and Close take with the longest echo time-out against a
// host that never answers.
//
// Every case runs in a child process of its own inside the emulated route's namespace (this
// program again, --child-stall KIND or --child-stop KIND), the real main window shown on the
// offscreen platform. Several runs; the worst and the median over them.
#include "../common/BenchSupport.h"
#include "../common/GuiSupport.h"

#include "shared/Options.h"
#include "shared/ui/HostInfoDialog.h"
#include "probes/Whois.h"
#include "app/ui/WhoisCommand.h"

#include <QApplication>
#include <QComboBox>
#include <QWidget>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace tarvelin::bench {

namespace {

using namespace std::chrono_literals;

// The trace: 12 hops, 4 and 8 silent, short time-outs (as trace_bench).
constexpr const char* kTraceName = "game.trace.netlab.test";
constexpr int kTraceHops = 12;
constexpr uint16_t kTraceTimeoutMs = 250;
// Polling: 30 hosts 1 ms away.
constexpr int kPollRows = 30;
// A host that never answers, behind one router that does (a trace's hop 1).
constexpr const char* kSilentHost = "203.0.113.66";
constexpr const char* kSilentGateway = "192.0.2.200";
// A name only the (silent) DNS server could know.
constexpr const char* kUnknownName = "nowhere.example.org";

// The lab's nsswitch.conf with the hosts line asking DNS alone.
std::string nsswitchAskingDns()
{
    std::ifstream in("/etc/nsswitch.conf");
    std::string out, line;
    while (std::getline(in, line))
        if (line.rfind("hosts:", 0) != 0)
            out += line + "\n";
    return out + "hosts: dns\n";
}

std::string traceRouter(int hop) { return "192.0.2." + std::to_string(hop); }
std::string pollHost(int row) { return row + 1 < kPollRows ? "198.51.100." + std::to_string(row + 1) : "203.0.113.30"; }

netlab::Scenario scenario()
{
    netlab::Scenario s;
    netlab::Route trace;
    trace.destination = netlab::host("203.0.113.12", kTraceName, 35);
    for (int hop = 1; hop < kTraceHops; ++hop) {
        const std::string name = "r" + std::to_string(hop) + ".trace.netlab.test";
        trace.hops.push_back(hop == 4 || hop == 8 ? netlab::silentRouter(traceRouter(hop), name)
                                                  : netlab::router(traceRouter(hop), name, 2.0 * hop));
    }
    s.routes.push_back(trace);
    netlab::Route poll;
    poll.destination = netlab::host(pollHost(kPollRows - 1), "", 1);
    for (int row = 0; row + 1 < kPollRows; ++row)
        poll.hops.push_back(netlab::router(pollHost(row), "", 1));
    s.routes.push_back(poll);
    netlab::Route silent;
    silent.destination = netlab::silentHost(kSilentHost);
    silent.hops.push_back(netlab::router(kSilentGateway, "", 1));
    s.routes.push_back(silent);
    return s;
}

// ---- Children ----

// Closes any box a command opens (a failure told in a box), as a user would, and counts them.
class BoxCloser final {
public:
    BoxCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->close();
                ++m_closed;
            }
        });
        m_timer.start(50);
    }
    int closed() const { return m_closed; }

private:
    QTimer m_timer;
    int m_closed = 0;
};

// One of the lab's own files (laid over /etc in its private mount namespace, unlinked, so the
// machine's are never touched), rewritten while this lives.
class RewrittenFile final {
public:
    RewrittenFile(const char* target, const std::string& content) : m_target(target)
    {
        struct stat st{};
        if (stat(target, &st) != 0 || st.st_nlink != 0)
            return;  // not the lab's own file: left alone
        std::ifstream in(target);
        std::stringstream old;
        old << in.rdbuf();
        m_saved = old.str();
        m_rewritten = write(content);
    }
    ~RewrittenFile()
    {
        if (m_rewritten)
            write(m_saved);
    }
    bool rewritten() const { return m_rewritten; }

private:
    bool write(const std::string& content)
    {
        const int fd = ::open(m_target, O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool whole = ::write(fd, content.data(), content.size()) == ssize_t(content.size());
        ::close(fd);
        return whole;
    }

    const char* m_target;
    std::string m_saved;
    bool m_rewritten = false;
};

// A socket on 127.0.0.1:port of the given type that takes what comes and never answers: for
// TCP the kernel completes the connections, nothing ever reads or writes them.
class SilentServer final {
public:
    SilentServer(int type, uint16_t port)
    {
        m_fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_ok = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               (type != SOCK_STREAM || ::listen(m_fd, 8) == 0);
    }
    ~SilentServer() { ::close(m_fd); }
    bool ok() const { return m_ok; }

private:
    int m_fd = -1;
    bool m_ok = false;
};

// Who is asks the silent server of the namespace, and waits 3 s for its reply (30 s by default)
// to keep the run short.
void askSilentServer(WindowSetup& setup)
{
    WhoisOptions limits;
    limits.replyWait = std::chrono::seconds(3);
    setup.whois = WhoisTarget{"127.0.0.1", limits};
}

struct Window {
    std::unique_ptr<QApplication> app = makeApplication("responsive_bench");
    MainWindowUnderTest window{askSilentServer};
    Window()
    {
        window->resize(kWindowWidth, kWindowHeight);
        window->show();
        serveUntil([] { return false; }, 300);  // shown and painted, start-up work done
    }
    void type(const char* host) { window->hostBox()->setEditText(QString::fromLatin1(host)); }
};

// The longest stall of the UI thread while one command runs, from the press to its end.
int childStall(const std::string& kind)
{
    Window w;
    MainWindow& window = *w.window;
    BoxCloser boxes;
    std::unique_ptr<SilentServer> server;
    std::unique_ptr<RewrittenFile> resolv, nsswitch;
    int command = 0;
    int runForMs = 0;  // polling: how long; the others end by themselves
    if (kind == "ping") {
        w.type(kSilentHost);  // default settings: 3 attempts of 1.5 s
        command = cmd::kPing;
    } else if (kind == "dns") {
        server = std::make_unique<SilentServer>(SOCK_DGRAM, 53);
        resolv = std::make_unique<RewrittenFile>("/etc/resolv.conf", "nameserver 127.0.0.1\noptions timeout:3 attempts:1\n");
        nsswitch = std::make_unique<RewrittenFile>("/etc/nsswitch.conf", nsswitchAskingDns());
        if (!server->ok() || !resolv->rewritten() || !nsswitch->rewritten()) {
            std::printf("error=no silent DNS server in the lab\n");
            return 1;
        }
        w.type(kUnknownName);
        command = cmd::kDnsLookup;
    } else if (kind == "whois") {
        server = std::make_unique<SilentServer>(SOCK_STREAM, kWhoisPort);
        if (!server->ok()) {
            std::printf("error=no silent WHOIS server\n");
            return 1;
        }
        w.type("www.example.org");
        command = cmd::kWhois;
    } else if (kind == "trace") {
        window.options().set(OptionId::MaxTimeout, kTraceTimeoutMs);
        w.type(kTraceName);
        command = cmd::kTraceroute;
    } else if (kind == "poll") {
        window.options().set(OptionId::PingPause, 1);
        for (int row = 0; row < kPollRows; ++row) {
            const std::string number = std::to_string(row + 1);
            test::addShownRow(window, "host" + number + " \t" + pollHost(row) + " \t" + number + "\t1ms", 0);
        }
        command = cmd::kPoll;
        runForMs = 3000;
    } else {
        return 2;
    }

    Heartbeat heart;
    serveUntil([] { return false; }, 500);
    heart.beat();
    const double idleMs = heart.longestMs();
    heart.restart();
    const auto start = Clock::now();
    window.runCommand(command);
    const bool ended = serveUntil(
        [&] {
            if (runForMs > 0)
                return msSince(start) >= runForMs;
            return !window.commandRunning() && !window.engine().traceRunning();
        },
        60000);
    const double wallMs = msSince(start);
    heart.beat();
    const double longestMs = heart.longestMs();
    const double ownMs = heart.longestOwnMs();
    const int beats = heart.beats();
    if (runForMs > 0)
        window.runCommand(cmd::kPoll);
    std::printf("longest_ms=%.1f\nown_ms=%.1f\nidle_longest_ms=%.1f\nbeats=%d\nwall_ms=%.0f\nboxes=%d\nstatus=%s\nrows=%d\n",
                longestMs, ownMs, idleMs, beats, wallMs, boxes.closed(), window.statusText().c_str(), window.rowCount());
    return ended ? 0 : 1;
}

// The system call a thread of this process waits in, -1 when it runs or is gone.
long waitingIn(const std::string& tid)
{
    std::ifstream in("/proc/self/task/" + tid + "/syscall");
    std::string first;
    if (!(in >> first) || first == "running")
        return -1;
    return std::atol(first.c_str());
}

bool networkWait(long call)
{
    // poll, select, epoll_wait, pselect6, ppoll, epoll_pwait, epoll_pwait2, recvfrom, recvmsg
    for (long c : {7L, 23L, 232L, 270L, 271L, 281L, 441L, 45L, 47L})
        if (call == c)
            return true;
    return false;
}

// The thread of this program's own (named like the process, not the main thread) that waits on
// the network now; "" when there is none.
std::string threadInNetworkWait()
{
    const std::string self = std::to_string(getpid());
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return {};
    std::ifstream ownComm("/proc/self/comm");
    std::string own;
    std::getline(ownComm, own);
    std::string found;
    for (dirent* e; (e = readdir(tasks)) != nullptr && found.empty();) {
        const std::string tid = e->d_name;
        if (tid[0] == '.' || tid == self)
            continue;
        std::ifstream comm("/proc/self/task/" + tid + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name == own && networkWait(waitingIn(tid)))
            found = tid;
    }
    closedir(tasks);
    return found;
}

// Stop Poll, Abort Trace or Close while an echo to a silent host waits with the longest
// time-out (65535 ms): from the command to the moment its effect is complete.
int childStop(const std::string& kind)
{
    Window w;
    MainWindow& window = *w.window;
    window.options().set(OptionId::MaxTimeout, 65535);
    const bool polling = kind == "poll" || kind == "close-poll";
    if (polling) {
        test::addShownRow(window, std::string("silent \t") + kSilentHost + " \t \t1ms", 0);
        window.runCommand(cmd::kPoll);
    } else {
        w.type(kSilentHost);
        window.runCommand(cmd::kTraceroute);
        // Hop 1 answers; then the trace waits on the silent host.
        if (!serveUntil([&] { return window.rowCount() >= 1 && !window.commandRunning(); }, 10000)) {
            std::printf("error=the trace never reached the silent host\n");
            return 1;
        }
    }
    std::string waiter;
    serveUntil([&] { return !(waiter = threadInNetworkWait()).empty(); }, 5000);
    serveUntil([] { return false; }, 300);  // well inside the wait
    if (waiter.empty() || !networkWait(waitingIn(waiter))) {
        std::printf("error=no thread waits on the network\n");
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(e.path() / "comm"), call(e.path() / "syscall");
            std::string name, what;
            std::getline(comm, name);
            std::getline(call, what);
            std::printf("task %s %s: %s\n", e.path().filename().c_str(), name.c_str(), what.c_str());
        }
        return 1;
    }

    const auto start = Clock::now();
    double returnedMs = 0;  // the command or close() returned to the event loop
    bool done = false;
    if (kind == "poll") {
        // The poll thread leaves the echo wait and goes back to sleep on its own.
        window.runCommand(cmd::kPoll);
        returnedMs = msSince(start);
        done = serveUntil([&] { return !networkWait(waitingIn(waiter)); }, 70000);
    } else if (kind == "trace") {
        window.runCommand(cmd::kTraceroute);
        returnedMs = msSince(start);
        done = serveUntil([&] { return !window.engine().traceRunning() && !window.commandRunning(); }, 70000);
    } else {
        window.close();
        returnedMs = msSince(start);
        done = serveUntil([&] { return !window.isVisible(); }, 70000);
        w.window.reset();  // ends the poll thread and the trace
    }
    const double wallMs = msSince(start);
    std::printf("wall_ms=%.1f\nreturned_ms=%.1f\n", wallMs, returnedMs);
    if (!kind.starts_with("close"))
        std::printf("status=%s\n", window.statusText().c_str());
    return done ? 0 : 1;
}

// ---- Driver ----

struct Case {
    const char* kind;
    const char* what;
};

constexpr Case kStalls[] = {
    {"ping", "Ping, silent host, default settings (3 x 1.5 s)"},
    {"dns", "DNS lookup, resolver never answers (3 s time-out)"},
    {"whois", "Who is, server accepts and never answers (3 s)"},
    {"trace", "trace, 12 hops, 2 silent (250 ms x 3)"},
    {"poll", "30 rows polled at 1 ms pause, 3 s"},
};

constexpr Case kStops[] = {
    {"poll", "Stop Poll"},
    {"trace", "Abort Trace"},
    {"close-poll", "Close while polling"},
    {"close-trace", "Close while tracing"},
};

void measure(int runs)
{
    std::printf("\nThe UI thread's longest stall (a 5 ms heartbeat) while a command runs, and the time "
                "to stop with MaxTimeout 65535 against a silent host; %d runs, worst and median\n",
                runs);
    std::map<std::string, std::vector<double>> stall, own, idle, stop;
    for (int run = 0; run < runs; ++run) {
        for (const Case& c : kStalls) {
            const ChildResult r = runSelf({"--child-stall", c.kind});
            if (!r.ok)
                failed(std::string("stall, ") + c.kind, r);
            auto v = keyValues(r.output);
            stall[c.kind].push_back(numberOf(v, "longest_ms"));
            own[c.kind].push_back(numberOf(v, "own_ms"));
            idle[c.kind].push_back(numberOf(v, "idle_longest_ms"));
            std::printf("  run %d %-6s longest gap %6.1f ms (without run-queue waits %.1f; idle before: %.1f ms), "
                        "%4.0f beats in %5.0f ms, boxes %s, status \"%s\"\n",
                        run + 1, c.kind, stall[c.kind].back(), own[c.kind].back(), idle[c.kind].back(),
                        numberOf(v, "beats"),
                        numberOf(v, "wall_ms"), v["boxes"].c_str(), v["status"].c_str());
        }
        for (const Case& c : kStops) {
            const ChildResult r = runSelf({"--child-stop", c.kind});
            if (!r.ok)
                failed(std::string("stop, ") + c.kind, r);
            auto v = keyValues(r.output);
            stop[c.kind].push_back(numberOf(v, "wall_ms"));
            std::printf("  run %d %-11s done after %6.1f ms (returned after %.1f ms)%s%s\n", run + 1, c.kind,
                        stop[c.kind].back(), numberOf(v, "returned_ms"), v.count("status") ? ", status " : "",
                        v.count("status") ? v["status"].c_str() : "");
        }
    }
    std::printf("\n");
    auto worst = [](const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); };
    for (const Case& c : kStalls) {
        const auto& v = stall[c.kind];
        addTableRow({std::string("UI stall: ") + c.what, format("%.1f ms worst", worst(v)),
                     format("median %.1f ms", median(v)) + format(", idle %.1f ms", median(idle[c.kind])), "-",
                     "<= 50 ms", worst(v) <= 50});
        const auto& o = own[c.kind];
        addTableRow({std::string("  the same, run-queue waits taken out"), format("%.1f ms worst", worst(o)),
                     format("median %.1f ms", median(o)), "-", "<= 50 ms", worst(o) <= 50});
    }
    for (const Case& c : kStops) {
        const auto& v = stop[c.kind];
        addTableRow({std::string(c.what) + ", MaxTimeout 65535, silent host", format("%.1f ms worst", worst(v)),
                     format("median %.1f ms", median(v)), "-", "<= 200 ms", worst(v) <= 200});
    }
}

int usageError(const char* self)
{
    std::fprintf(stderr, "usage: %s [--runs N]\n"
                         "       %s --in-lab COMMAND [ARGS...]   (runs a command on the emulated routes)\n",
                 self, self);
    return 2;
}

int runDriver(int argc, char** argv)
{
    int runs = 3;
    if (!parseIntOptions(argc, argv, {{"--runs", &runs}}))
        return usageError(argv[0]);
    if (const int done = enterLabForDriver(argc, argv, scenario()); done >= 0)
        return done;
    measure(runs);
    return 0;
}

}  // namespace

}  // namespace tarvelin::bench

int main(int argc, char** argv)
{
    using namespace tarvelin::bench;
    if (argc == 3 && std::strcmp(argv[1], "--child-stall") == 0)
        return childStall(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--child-stop") == 0)
        return childStop(argv[2]);
    return runDriver(argc, argv);
}
