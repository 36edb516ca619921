// A WHOIS server for the tests: listens on a loopback port inside the test network, reads and
// records each query line, then runs a script of the test's own for the connection (answer,
// close at once, stay silent, trickle, reset). Every wait is bounded, and it stops by itself.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvelin::test {

// One accepted connection, as the script sees it.
class WhoisConnection final {
public:
    WhoisConnection(int fd, int stopFd) : m_fd(fd), m_stopFd(stopFd) {}

    // Reads up to the end of the query line (CR LF), the client closing, or 5 s.
    std::string readQuery()
    {
        std::string query;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (query.find("\r\n") == std::string::npos) {
            if (!waitReadable(end))
                break;
            char buffer[512];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            query.append(buffer, static_cast<size_t>(n));
        }
        return query;
    }

    // Sends all of text; false once the client has gone.
    bool send(const std::string& text)
    {
        size_t sent = 0;
        while (sent < text.size()) {
            const ssize_t n = ::send(m_fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    // Sleeps for the pause, or less when the server stops; false when it stopped.
    bool pause(std::chrono::milliseconds length)
    {
        pollfd stop{m_stopFd, POLLIN, 0};
        return ::poll(&stop, 1, static_cast<int>(length.count())) == 0;
    }

    // Stays connected without sending until the client closes, the server stops, or 20 s.
    void holdUntilClientCloses()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (waitReadable(end)) {
            char buffer[512];
            if (::recv(m_fd, buffer, sizeof buffer, 0) <= 0)
                return;
        }
    }

    // Closes with a reset instead of an orderly close.
    void reset()
    {
        linger hard{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }

private:
    bool waitReadable(std::chrono::steady_clock::time_point end)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        return ::poll(fds, 2, static_cast<int>(left.count())) > 0 && fds[1].revents == 0;
    }

    int m_fd;
    int m_stopFd;
};

class WhoisTestServer final {
public:
    // Runs after the query line has been read (and recorded); gets the line.
    using Script = std::function<void(WhoisConnection&, const std::string& query)>;

    // Listens on 127.0.0.1:port and runs script for every connection, one after another.
    WhoisTestServer(uint16_t port, Script script) : m_script(std::move(script))
    {
        m_stopFd = ::eventfd(0, EFD_CLOEXEC);
        m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
            ::listen(m_listenFd, 8) < 0) {
            ADD_FAILURE() << "test WHOIS server cannot listen on port " << port << ": "
                          << std::strerror(errno);
            return;
        }
        m_thread = std::thread([this] { serve(); });
    }

    ~WhoisTestServer()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_stopFd, &one, sizeof one);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listenFd);
        ::close(m_stopFd);
    }

    WhoisTestServer(const WhoisTestServer&) = delete;
    WhoisTestServer& operator=(const WhoisTestServer&) = delete;

    // The query lines received so far, one per connection that sent one.
    std::vector<std::string> queries()
    {
        std::lock_guard lock(m_mutex);
        return m_queries;
    }
    int connections() const { return m_connections.load(); }

private:
    void serve()
    {
        for (;;) {
            pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
            if (::poll(fds, 2, 30000) <= 0 || fds[1].revents != 0)
                return;
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            timeval limit{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            ++m_connections;
            WhoisConnection connection(fd, m_stopFd);
            const std::string query = connection.readQuery();
            {
                std::lock_guard lock(m_mutex);
                m_queries.push_back(query);
            }
            m_script(connection, query);
            ::close(fd);
        }
    }

    Script m_script;
    int m_stopFd = -1;
    int m_listenFd = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_queries;
    std::atomic<int> m_connections{0};
};

// The script of a server that answers every query with reply.
inline WhoisTestServer::Script answer(std::string reply)
{
    return [reply = std::move(reply)](WhoisConnection& c, const std::string&) { c.send(reply); };
}

}  // namespace tarvelin::test
