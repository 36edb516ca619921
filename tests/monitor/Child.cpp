// Running promtool and Prometheus for the metrics tests.
#include "Child.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Starts child programs with posix_spawn, either run to completion with their output captured or
// left in the background with a log file, and handles a scratch folder and whole files. Both ways
// of starting build their argument array with argv and reap through waitpid, with waitUntil
// bounding the wait. A foreground run feeds input from a second thread while the calling thread
// collects output. The background process and the folder clean up in their destructors.
extern char** environ;

namespace tarvelin::test {

namespace {

using Clock = std::chrono::steady_clock;

// The pointers lead into the strings of copies, so copies must outlive the result and stay
// unmodified while it is in use.
std::vector<char*> argv(std::vector<std::string>& copies)
{
    std::vector<char*> v;
    for (std::string& a : copies)
        v.push_back(a.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    v.push_back(nullptr);
    return v;
}

// Waits for pid until deadline; true when it exited (status filled).
bool waitUntil(pid_t pid, Clock::time_point deadline, int& status)
{
    for (;;) {
        // WNOHANG returns 0 while the child still runs, so the loop checks at least once even when
        // the deadline has passed.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            return true;
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

CommandResult runCommand(const std::vector<std::string>& args, const std::string& input, std::chrono::seconds limit)
{
    CommandResult result;
    int in[2];
    int out[2];
    // Close-on-exec keeps the parent's pipe ends out of the child; if it inherited in[1], it would
    // never see the end of its own input. The dup2 copies below stay open.
    if (pipe2(in, O_CLOEXEC) != 0)
        return result;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    std::vector<std::string> copies = args;
    std::vector<char*> v = argv(copies);
    pid_t pid = -1;
    // No PATH search takes place: the first argument must be a path to the program.
    const int spawned = posix_spawn(&pid, v[0], &actions, nullptr, v.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // While the parent held this write end, the read loop below could never reach end of file.
    close(out[1]);
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        result.output = "cannot start " + args[0];
        return result;
    }
    // The input in one go from a thread of its own, so that a child that writes a lot before it
    // reads cannot block both sides.
    std::thread writer([fd = in[1], &input] {
        // A child that ends before it has read everything must not take the test with it.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        size_t done = 0;
        while (done < input.size()) {
            const ssize_t n = write(fd, input.data() + done, input.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        // Closing is what tells the child that its input is complete.
        close(fd);
    });
    const auto deadline = Clock::now() + limit;
    char buffer[4096];
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        // Waking every 100 ms lets the deadline be checked even when the child prints nothing.
        const int ready = poll(&p, 1, 100);
        if (ready > 0) {
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            result.output.append(buffer, size_t(n));
        }
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(out[0]);
    writer.join();
    int status = 0;
    waitUntil(pid, Clock::now() + std::chrono::seconds(10), status);
    // A child ended by a signal, or one reaped after the deadline, leaves exitCode at its initial
    // value.
    if (WIFEXITED(status) && Clock::now() <= deadline)
        result.exitCode = WEXITSTATUS(status);
    return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& args, const std::string& logPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Comes after the open of standard output, so both streams share one file offset and do not
    // overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<std::string> copies = args;
    std::vector<char*> v = argv(copies);
    if (posix_spawn(&m_pid, v[0], &actions, nullptr, v.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

bool BackgroundProcess::running()
{
    if (m_pid <= 0 || m_exited)
        return false;
    int status = 0;
    // This also reaps the child, so m_exited must be remembered: the system may reuse the pid, and
    // the destructor must not signal it then.
    if (waitpid(m_pid, &status, WNOHANG) == m_pid)
        m_exited = true;
    return !m_exited;
}

BackgroundProcess::~BackgroundProcess()
{
    if (m_pid <= 0 || m_exited)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    // SIGTERM gets 5 s for an orderly exit before SIGKILL, which gets another 5 s.
    if (!waitUntil(m_pid, Clock::now() + std::chrono::seconds(5), status)) {
        kill(m_pid, SIGKILL);
        waitUntil(m_pid, Clock::now() + std::chrono::seconds(5), status);
    }
}

TemporaryFolder::TemporaryFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvelin-metrics-XXXXXX").string();
    // mkdtemp replaces the X's in place; on failure m_path stays empty and the destructor removes
    // nothing.
    if (mkdtemp(pattern.data()) != nullptr)
        m_path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ignored);
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace tarvelin::test
