// Starting and ending a test's own session bus.
#include "support/SessionBus.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvelin::test {

SessionBus::SessionBus()
{
    const char* daemon = "/usr/bin/dbus-daemon";
    if (::access(daemon, X_OK) != 0) {
        m_error = "dbus-daemon is not installed (Debian: dbus)";
        return;
    }
    int fd[2];
    if (::pipe2(fd, O_CLOEXEC) != 0) {
        m_error = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    const std::string printAddress = "--print-address=" + std::to_string(fd[1]);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The address goes to the pipe's write end, kept open across exec.
        ::fcntl(fd[1], F_SETFD, 0);
        const int devNull = ::open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            ::dup2(devNull, STDIN_FILENO);
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);  // its notes on a container's limits are noise
        }
        ::execl(daemon, daemon, "--session", "--nofork", "--nopidfile", printAddress.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fd[1]);
    if (pid < 0) {
        ::close(fd[0]);
        m_error = std::string("fork: ") + std::strerror(errno);
        return;
    }
    m_pid = pid;
    // One line: the address. A daemon that cannot start closes the pipe instead.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = ::read(fd[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd[0]);
    if (const size_t end = line.find('\n'); end != std::string::npos)
        m_address = line.substr(0, end);
    else
        m_error = "dbus-daemon --session printed no address";
}

SessionBus::~SessionBus()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace tarvelin::test
