// HTTP exchanges over plain sockets for the metrics tests.
#include "Http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarvelin::test {

namespace {

using Clock = std::chrono::steady_clock;

// Turns a literal IP address and port into the socket address connectTo() opens, the first step of
// each exchange here. httpGet() builds a request, httpExchange() connects, sends it and collects
// the answer under one deadline, and each step that fails shows up as -1, false or an HttpAnswer
// field left at its default. IPv4 is tried first, then IPv6; a host name such as localhost matches
// neither and gives false, since nothing is resolved. length must match the family, because
// connect() is handed exactly that many bytes of the larger storage.
bool socketAddress(const std::string& address, uint16_t port, sockaddr_storage& out, socklen_t& length)
{
    out = {};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length = sizeof *v4;
        return true;
    }
    if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        length = sizeof *v6;
        return true;
    }
    return false;
}

}  // namespace

int connectTo(const std::string& address, uint16_t port)
{
    sockaddr_storage to{};
    socklen_t length = 0;
    if (!socketAddress(address, port, to, length))
        return -1;
    // Close-on-exec keeps the descriptor out of programs started meanwhile; a copy held there
    // would keep the connection open after close() here.
    const int fd = socket(to.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

HttpAnswer httpExchange(const std::string& address, uint16_t port, const std::string& request,
                        std::chrono::milliseconds limit)
{
    HttpAnswer answer;
    // Taken before the connect, so connecting counts towards both ms and the limit.
    const auto start = Clock::now();
    const auto deadline = start + limit;
    const int fd = connectTo(address, port);
    if (fd < 0)
        return answer;
    size_t sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return, where SIGPIPE
        // would by default end the whole test program.
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A failed send ends only the sending: the server may have answered before it stopped
        // reading, so the loop below still runs.
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    std::string received;
    char buffer[16384];
    for (;;) {
        // Recomputed each round, so interrupted polls and trickling data cannot extend the limit.
        // The cast truncates: 0.6 ms left counts as 0 and ends the wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // errno is looked at only when n is negative. A reset counts as the server's close
            // too; a timeout leaves the loop earlier, with complete still false.
            answer.complete = n == 0 || errno == ECONNRESET;
            break;
        }
        received.append(buffer, size_t(n));
    }
    close(fd);
    answer.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const size_t end = received.find("\r\n\r\n");
    // Without a blank line end is npos, so all that came goes into head and body stays empty.
    answer.head = received.substr(0, end);
    if (end != std::string::npos)
        answer.body = received.substr(end + 4);
    // "HTTP/1.1 " is 9 characters, so the code starts at index 9 and atoi() stops at the blank
    // after it: "HTTP/1.1 404 Not Found" gives 404.
    if (received.starts_with("HTTP/1.") && received.size() > 12)
        answer.status = std::atoi(received.c_str() + 9);
    return answer;
}

HttpAnswer httpGet(uint16_t port, const std::string& path, std::chrono::milliseconds limit, const std::string& address)
{
    // A colon marks an IPv6 address, which needs brackets to keep its colons apart from the
    // port's: ::1 and 9100 give [::1]:9100.
    const std::string host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
    return httpExchange(address, port,
                        "GET " + path + " HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port) +
                            "\r\nUser-Agent: tarvelin-test\r\nAccept: text/plain\r\nConnection: close\r\n\r\n",
                        limit);
}

std::string urlEncoded(const std::string& text)
{
    std::string out;
    // Unsigned, because isalnum() is undefined for negative values and a plain char may be
    // negative for bytes from 0x80 up. The byte 0xE9 becomes %E9.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

uint16_t freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // The port stays 0, which makes bind() pick a free one; getsockname() then reads back which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

}  // namespace tarvelin::test
