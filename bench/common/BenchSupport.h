// What the benchmarks share: starting the emulated route, running a subject as a child process
// (this program again, or a peer such as ping) with its output, CPU time and peak memory,
// medians, and the rows of the one summary table that bench/run.sh prints at the end.
#pragma once

#include "netlab/NetLab.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tarvelin::bench {

using Clock = std::chrono::steady_clock;

inline double cpuMicros(const rusage& ru)
{
    auto us = [](const timeval& tv) { return double(tv.tv_sec) * 1e6 + double(tv.tv_usec); };
    return us(ru.ru_utime) + us(ru.ru_stime);
}

inline rusage usage(int who)
{
    rusage ru{};
    getrusage(who, &ru);
    return ru;
}

// CLOCK_MONOTONIC in nanoseconds: comparable between this process and its children.
inline int64_t monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The route emulator is the reference every subject is measured against, so on this shared
// machine its thread gets the real-time class: a busy processor must not add its own wait to
// the delays. The subjects themselves run at normal priority. Right after netlab::enter() the
// emulator's is the only thread besides the main one.
inline void raiseEmulatorThread()
{
    const pid_t self = getpid();
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return;
    for (dirent* e; (e = readdir(tasks)) != nullptr;) {
        const pid_t tid = pid_t(std::atoi(e->d_name));
        if (tid <= 0 || tid == self)
            continue;
        sched_param param{};
        param.sched_priority = 50;
        if (sched_setscheduler(tid, SCHED_FIFO, &param) != 0) {
            std::fprintf(stderr, "note: the emulator thread keeps normal priority (%s)\n", std::strerror(errno));
            setpriority(PRIO_PROCESS, id_t(tid), -20);
        }
    }
    closedir(tasks);
}

// Builds the emulated route in a namespace of this process's own and checks it. Call first thing
// in main(), before any thread exists. The answers' timers get a slack of 1 ns instead of the
// default 50 us, so the emulator keeps its delays as exactly as the machine allows; children
// inherit the same slack, whichever subject they run. Returns "" when the route is up.
inline std::string enterLab(const netlab::Scenario& scenario)
{
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    if (std::string why = netlab::enter(); !why.empty())
        return "the emulated route needs root: " + why;
    raiseEmulatorThread();
    netlab::lab().setScenario(scenario);
    if (std::string problem = netlab::lab().selfCheck(); !problem.empty())
        return "emulated route not working: " + problem;
    // Peers may leave helpers behind (mtr's packet process); they are reaped and counted here.
    prctl(PR_SET_CHILD_SUBREAPER, 1UL, 0UL, 0UL, 0UL);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return {};
}

struct ChildResult {
    bool ok = false;          // ran and exited with status 0
    std::string output;       // standard output and standard error, interleaved
    double cpuUs = 0;         // the child and every descendant reaped meanwhile
    long maxRssKb = 0;        // the child itself
    double wallMs = 0;        // from just before the start to the end
    int64_t startNs = 0;      // monotonicNs() just before the start
};

// Reaps whatever descendants were left to this process, so their CPU counts too.
inline void reapOrphans()
{
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid < 0)  // ECHILD: none left
            return;
        if (pid == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Runs args (searched on PATH; "/proc/self/exe" is this program) and waits for it.
inline ChildResult runChild(const std::vector<std::string>& args)
{
    ChildResult result;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        std::perror("pipe");
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const rusage before = usage(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    result.startNs = monotonicNs();
    pid_t pid = 0;
    const int spawnError = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawnError != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawnError));
        close(pipeFds[0]);
        return result;
    }
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        result.output.append(buffer, size_t(n));
    }
    close(pipeFds[0]);
    int status = 0;
    rusage own{};
    while (wait4(pid, &status, 0, &own) < 0 && errno == EINTR) {
    }
    result.wallMs = msSince(start);
    reapOrphans();
    const rusage after = usage(RUSAGE_CHILDREN);
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.cpuUs = cpuMicros(after) - cpuMicros(before);
    result.maxRssKb = own.ru_maxrss;
    return result;
}

// Runs this program again with the given arguments.
inline ChildResult runSelf(std::vector<std::string> args)
{
    args.insert(args.begin(), "/proc/self/exe");
    return runChild(args);
}

// ---- CPU time read from /proc, for peers that leave helpers of their own ----

// A process's CPU time from /proc/<pid>/stat, in microseconds: its own (utime + stime) and that
// of its children it has waited for (cutime + cstime). Readable until the process is reaped.
// /proc/<pid>/stat counts in clock ticks (10 ms here), a tenth of a peer's whole figure; a
// single-threaded process's own time is taken from /proc/<pid>/schedstat instead, which the
// scheduler keeps in nanoseconds (a process of several threads keeps the ticks: schedstat would
// miss the threads that ended).
struct ProcCpu {
    double ownUs = 0;
    double waitedChildrenUs = 0;
    int threads = 0;  // threads it has now (0 for a zombie)
};

inline std::optional<ProcCpu> readProcCpu(pid_t pid)
{
    const std::string base = "/proc/" + std::to_string(pid);
    std::ifstream in(base + "/stat");
    std::string text;
    if (!std::getline(in, text))
        return std::nullopt;
    // The name in parentheses may hold blanks; the fields after it start with the state (3).
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(close + 1));
    std::vector<double> f;  // f[i] is field i + 3
    for (std::string field; f.size() < 18 && fields >> field;)
        f.push_back(std::atof(field.c_str()));
    if (f.size() < 18)
        return std::nullopt;
    const double usPerTick = 1e6 / double(sysconf(_SC_CLK_TCK));
    ProcCpu cpu{(f[11] + f[12]) * usPerTick, (f[13] + f[14]) * usPerTick, int(f[17])};
    const bool singleThread = f[17] <= 1;  // field 20, num_threads (0 for a zombie)
    std::ifstream sched(base + "/schedstat");
    double runNs = 0;
    if (singleThread && sched >> runNs)
        cpu.ownUs = runNs / 1000.0;
    return cpu;
}

// The pids of a process's children (all its threads'), as /proc lists them.
inline std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    const std::string base = "/proc/" + std::to_string(pid) + "/task/";
    DIR* tasks = opendir(base.c_str());
    if (tasks == nullptr)
        return children;
    for (dirent* e; (e = readdir(tasks)) != nullptr;) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream in(base + e->d_name + "/children");
        for (pid_t child; in >> child;)
            children.push_back(child);
    }
    closedir(tasks);
    return children;
}

// Runs args like runChild, and takes the CPU time of the process and of every descendant from
// /proc instead of from the rusage of reaped children: the descendants are read every 10 ms
// while they live (their last reading counts), the process itself once it has ended and before
// it is reaped, with what it collected of its own children. cpuUs is then the process and its
// helpers alone, whatever else this program reaps. With stopAfter the process is sent SIGTERM
// that long after its start (a monitor, which runs until it is stopped).
inline ChildResult runWatched(const std::vector<std::string>& args,
                              std::optional<std::chrono::milliseconds> stopAfter = std::nullopt)
{
    ChildResult result;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("pipe");
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    result.startNs = monotonicNs();
    pid_t pid = 0;
    const int spawnError = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawnError != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawnError));
        close(pipeFds[0]);
        return result;
    }
    std::map<pid_t, double> descendants;  // last reading of each, own and waited-for children
    auto readDescendants = [&](pid_t parent, auto& self) -> void {
        for (const pid_t child : childrenOf(parent)) {
            if (const auto cpu = readProcCpu(child))
                descendants[child] = cpu->ownUs + cpu->waitedChildrenUs;
            self(child, self);
        }
    };
    char buffer[4096];
    auto drain = [&] {
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            result.output.append(buffer, size_t(n));
    };
    bool stopSent = false;
    int mostThreads = 1;
    for (;;) {
        if (const auto alive = readProcCpu(pid))
            mostThreads = std::max(mostThreads, alive->threads);
        readDescendants(pid, readDescendants);
        drain();
        if (stopAfter && !stopSent && Clock::now() - start >= *stopAfter) {
            kill(pid, SIGTERM);
            stopSent = true;
        }
        siginfo_t info{};
        if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            break;
        pollfd entry{pipeFds[0], POLLIN, 0};
        poll(&entry, 1, 10);
    }
    const std::optional<ProcCpu> own = readProcCpu(pid);  // a zombie still has its figures
    int status = 0;
    rusage ru{};
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    result.wallMs = msSince(start);
    drain();
    close(pipeFds[0]);
    reapOrphans();
    double helpers = 0;
    for (const auto& [child, us] : descendants)
        helpers += us;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The helpers' own readings are finer than what the process collected of them in ticks;
    // a helper too short-lived to be read leaves only the ticks.
    // A zombie's /proc figures are its main thread's alone; wait4's account of the process has
    // every thread's (and its waited-for children's), so a process that ran several threads
    // counts by that.
    if (own) {
        const double ownUs = mostThreads > 1 ? cpuMicros(ru) - own->waitedChildrenUs : own->ownUs;
        result.cpuUs = ownUs + (descendants.empty() ? own->waitedChildrenUs : helpers);
    }
    result.maxRssKb = ru.ru_maxrss;
    return result;
}

// The spread of a set of figures: (largest - smallest) / median.
inline double spread(const std::vector<double>& values)
{
    if (values.empty())
        return 0;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    const double m = median(values);
    return m > 0 ? (*high - *low) / m : 0;
}

// key=value lines of a child's output.
inline std::map<std::string, std::string> keyValues(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

inline double numberOf(const std::map<std::string, std::string>& values, const std::string& key)
{
    const auto it = values.find(key);
    return it == values.end() ? 0.0 : std::atof(it->second.c_str());
}

// The route the report and monitor benchmarks share: 29 routers 192.0.2.1-.29 named
// rN.<domain>, then the destination 203.0.113.30 (game.<domain>), every node answering in 1 ms.
inline constexpr const char* kThirtyNodeDestination = "203.0.113.30";
inline netlab::Scenario thirtyNodeRoute(const std::string& domain)
{
    netlab::Scenario s;
    std::vector<netlab::Node> routers;
    for (int hop = 1; hop <= 29; ++hop)
        routers.push_back(netlab::router("192.0.2." + std::to_string(hop), "r" + std::to_string(hop) + "." + domain, 1));
    s.routes.push_back({netlab::host(kThirtyNodeDestination, "game." + domain, 1), routers});
    return s;
}

// A child that failed: say which and show what it said, then leave.
[[noreturn]] inline void failed(const std::string& what, const ChildResult& child)
{
    std::fprintf(stderr, "%s failed:\n%s\n", what.c_str(), child.output.c_str());
    std::exit(1);
}

// "--in-lab COMMAND ARGS...": runs one command on the emulated routes and shows what it printed,
// to look at a peer's behaviour by hand.
inline bool inLabCommand(int argc, char** argv)
{
    return argc >= 3 && std::strcmp(argv[1], "--in-lab") == 0;
}

inline int runInLab(int argc, char** argv)
{
    const ChildResult child = runChild(std::vector<std::string>(argv + 2, argv + argc));
    std::printf("%s(exit %s, %.1f ms wall, %.0f us CPU, %ld KiB peak)\n", child.output.c_str(),
                child.ok ? "0" : "non-zero", child.wallMs, child.cpuUs, child.maxRssKb);
    return child.ok ? 0 : 1;
}

// A driver's numeric options, "--name N" pairs with positive values.
struct IntOption {
    const char* name;  // e.g. "--runs"
    int* value;        // where the number goes
    int minimum = 1;   // a smaller number is raised to this
};

// Reads the options; false on an unknown name or a value that is not a positive number. An
// "--in-lab" command line has no options to read.
inline bool parseIntOptions(int argc, char** argv, std::initializer_list<IntOption> options)
{
    for (int i = 1; i < argc && !inLabCommand(argc, argv); i += 2) {
        const int value = i + 1 < argc ? std::atoi(argv[i + 1]) : 0;
        const IntOption* option = nullptr;
        for (const IntOption& o : options)
            if (std::strcmp(argv[i], o.name) == 0)
                option = &o;
        if (value <= 0 || option == nullptr)
            return false;
        *option->value = std::max(option->minimum, value);
    }
    return true;
}

// Enters the lab with the driver's routes and runs an "--in-lab" command there. Returns the exit
// code when the driver is done (the lab could not be made, or the command ran), -1 to go on.
inline int enterLabForDriver(int argc, char** argv, const netlab::Scenario& scenario)
{
    if (const std::string why = enterLab(scenario); !why.empty()) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    return inLabCommand(argc, argv) ? runInLab(argc, argv) : -1;
}

// One row of the summary table: appended, tab-separated, to the file that bench/run.sh names in
// TARVELIN_BENCH_TABLE (nothing when it is unset), and printed here as well.
struct TableRow {
    std::string measure;    // what was measured
    std::string tarvelin;   // Tarvelin's figure
    std::string reference;  // the peer's or the design's figure it is held against
    std::string ratio;      // Tarvelin against the reference
    std::string target;     // the figure to reach
    bool met = false;
    bool judged = true;     // false: shown for comparison only
};

inline void addTableRow(const TableRow& row)
{
    const char* verdict = !row.judged ? "-" : row.met ? "met" : "MISSED";
    std::printf("  %-44s %-18s %-26s %-10s %-18s %s\n", row.measure.c_str(), row.tarvelin.c_str(),
                row.reference.c_str(), row.ratio.c_str(), row.target.c_str(), verdict);
    std::fflush(stdout);
    const char* path = std::getenv("TARVELIN_BENCH_TABLE");
    if (path == nullptr || *path == '\0')
        return;
    if (FILE* table = std::fopen(path, "a")) {
        std::fprintf(table, "%s\t%s\t%s\t%s\t%s\t%s\n", row.measure.c_str(), row.tarvelin.c_str(),
                     row.reference.c_str(), row.ratio.c_str(), row.target.c_str(), verdict);
        std::fclose(table);
    }
}

inline std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

}  // namespace tarvelin::bench
