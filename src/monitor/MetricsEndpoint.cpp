// The metrics feed's HTTP side: civetweb set up through prometheus-cpp's Exposer, its requests
// sorted before they reach the metrics handler, its threads lowered, its start-up errors kept.
#include "monitor/MetricsEndpoint.h"

#include <CivetServer.h>
#include <civetweb.h>
#include <prometheus/exposer.h>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>
#include <thread>
#include <vector>

namespace tarvelin {

namespace {

constexpr unsigned kCivetwebIpv6 = 8;  // mg_check_feature(): built with IPv6

// What civetweb says while start() sets it up on this thread (why it cannot listen); its messages
// at any other time are dropped: a client's bad request is no news for the monitor's user.
thread_local std::vector<std::string>* t_startMessages = nullptr;

int keepStartMessage(const mg_connection*, const char* message)
{
    if (t_startMessages != nullptr && message != nullptr)
        t_startMessages->emplace_back(message);
    return 1;  // handled: nothing goes to civetweb's own log
}

// Serving the feed is the least urgent work of the program: never before a probe or the game.
// Not SCHED_IDLE: a worker holding the figures' lock could then wait behind any busy thread
// while a probe waits for it.
void* lowerWorker(const mg_context*, int)
{
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    return nullptr;
}

void reply(mg_connection* conn, int status, const char* reason, const char* extraHeaders, const char* type,
           std::string_view body, bool head)
{
    mg_printf(conn,
              "HTTP/1.1 %d %s\r\n%sContent-Type: %s\r\nContent-Length: %zu\r\nCache-Control: no-store\r\n"
              "Connection: close\r\n\r\n",
              status, reason, extraHeaders, type, body.size());
    if (!head)
        mg_write(conn, body.data(), body.size());
}

constexpr std::string_view kIndexPage =
    "<!DOCTYPE html>\n<html><head><title>Tarvelin metrics</title></head>\n"
    "<body><p>Tarvelin's route monitor: <a href=\"/metrics\">/metrics</a></p></body></html>\n";

// Read-only, one page: GET /metrics goes on to the metrics handler (0), everything else is
// answered here (its status).
int sortRequest(mg_connection* conn)
{
    const mg_request_info* request = mg_get_request_info(conn);
    const char* path = request->local_uri != nullptr ? request->local_uri : "";
    const bool get = std::strcmp(request->request_method, "GET") == 0;
    const bool head = std::strcmp(request->request_method, "HEAD") == 0;
    const bool metrics = std::strcmp(path, "/metrics") == 0;
    if (!metrics && std::strcmp(path, "/") != 0) {
        reply(conn, 404, "Not Found", "", "text/plain; charset=utf-8", "Not found: the metrics are at /metrics\n", head);
        return 404;
    }
    if (!get) {
        reply(conn, 405, "Method Not Allowed", "Allow: GET\r\n", "text/plain; charset=utf-8", "Only GET is served here\n",
              head);
        return 405;
    }
    if (metrics)
        return 0;
    reply(conn, 200, "OK", "", "text/html; charset=utf-8", kIndexPage, false);
    return 200;
}

// civetweb's reason from its messages: "cannot bind to 127.0.0.1:9100: 98 (Address already in
// use)" gives "address already in use".
std::string listenFailure(const std::vector<std::string>& messages)
{
    for (const std::string& m : messages) {
        const size_t open = m.rfind('(');
        const size_t close = m.rfind(')');
        if (m.find("bind") != std::string::npos && open != std::string::npos && close != std::string::npos &&
            close > open + 1) {
            std::string reason = m.substr(open + 1, close - open - 1);
            reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
            return reason;
        }
    }
    return messages.empty() ? "the HTTP server did not start" : messages.front();
}

// One short request to the server at listen (loopback for an every-interface address), given up
// after a moment: a server too busy to take it is awake anyway.
void knock(const ListenAddress& listen)
{
    sockaddr_storage to{};
    socklen_t length = 0;
    if (listen.address.isV6()) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&to);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(listen.port);
        std::memcpy(&v6->sin6_addr, listen.address.bytes().data(), 16);
        if (listen.address.isUnspecified())
            v6->sin6_addr = in6addr_loopback;
        length = sizeof *v6;
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&to);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(listen.port);
        v4->sin_addr.s_addr = listen.address.isUnspecified() ? htonl(INADDR_LOOPBACK) : listen.address.v4();
        length = sizeof *v4;
    }
    const int fd = socket(to.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), length) == 0 || errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 50) == 1 && (p.revents & POLLOUT) != 0) {
            static constexpr char kRequest[] = "GET / HTTP/1.0\r\n\r\n";
            (void)send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL);
        }
    }
    close(fd);
}

// civetweb keeps its listening socket to itself: it is found among this process's descriptors as
// the one listening at the port. Its connections then reach civetweb only once their request's
// first bytes are in (TCP_DEFER_ACCEPT), so a connection that never says a word takes no worker
// for the first kDeferSeconds. False when the socket was not found.
bool deferAccept(const ListenAddress& bound)
{
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr)
        return false;
    bool done = false;
    for (dirent* e; !done && (e = readdir(fds)) != nullptr;) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || fd == dirfd(fds))
            continue;
        int listening = 0;
        socklen_t size = sizeof listening;
        if (getsockopt(int(fd), SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || listening == 0)
            continue;
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        if (getsockname(int(fd), reinterpret_cast<sockaddr*>(&local), &length) != 0)
            continue;
        uint16_t port = 0;
        if (local.ss_family == AF_INET && !bound.address.isV6())
            port = ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
        else if (local.ss_family == AF_INET6 && bound.address.isV6())
            port = ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port);
        if (port != bound.port)
            continue;
        const int seconds = MetricsEndpoint::kDeferSeconds;
        done = setsockopt(int(fd), IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, sizeof seconds) == 0;
    }
    closedir(fds);
    return done;
}

}  // namespace

std::string MetricsEndpoint::defaultVersion() { return TARVELIN_VERSION; }

std::unique_ptr<MetricsEndpoint> MetricsEndpoint::start(const ListenAddress& listen, std::string& error,
                                                        std::string version)
{
    const std::string where = "--listen " + listen.text() + ": ";
    if (listen.address.isV6() && mg_check_feature(kCivetwebIpv6) == 0) {
        error = where + "the HTTP server library here (civetweb) was built without IPv6: listen on an IPv4 address "
                        "such as 127.0.0.1:" +
                std::to_string(listen.port);
        return nullptr;
    }
    const std::vector<std::string> options = {
        "listening_ports",    listen.text(),  // civetweb's own syntax, made from checked parts alone
        "num_threads",        std::to_string(kWorkers),
        "connection_queue",   std::to_string(kQueued),
        "request_timeout_ms", std::to_string(kRequestTimeoutMs),
        "enable_keep_alive",  "no",
        "max_request_size",   std::to_string(kMaxRequestBytes),
        "listen_backlog",     std::to_string(kBacklog),
    };
    CivetCallbacks callbacks;
    callbacks.begin_request = sortRequest;
    callbacks.log_message = keepStartMessage;
    callbacks.init_thread = lowerWorker;

    std::unique_ptr<MetricsEndpoint> endpoint(new MetricsEndpoint);
    endpoint->m_metrics = std::make_shared<ProbeMetrics>(std::move(version));
    std::vector<std::string> messages;
    t_startMessages = &messages;
    try {
        endpoint->m_exposer = std::make_unique<prometheus::Exposer>(options, &callbacks);
    } catch (const std::exception&) {
        // CivetServer says only that it has no context; the reason came through the log.
    }
    t_startMessages = nullptr;
    if (!endpoint->m_exposer) {
        error = where + "cannot listen there: " + listenFailure(messages);
        return nullptr;
    }
    endpoint->m_exposer->RegisterCollectable(endpoint->m_metrics);
    endpoint->m_address = listen;
    const std::vector<int> ports = endpoint->m_exposer->GetListeningPorts();
    if (!ports.empty())
        endpoint->m_address.port = static_cast<uint16_t>(ports.front());
    endpoint->m_defersAccept = deferAccept(endpoint->m_address);
    error.clear();
    return endpoint;
}

MetricsEndpoint::~MetricsEndpoint()
{
    if (!m_exposer)
        return;
    // civetweb's accepting thread looks at its stop flag only between waits of two seconds on the
    // listening socket: a request of our own ends the wait, so that stopping takes milliseconds.
    std::atomic<bool> stopped{false};
    std::thread waker([this, &stopped] {
        while (!stopped.load()) {
            knock(m_address);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    m_exposer.reset();
    stopped = true;
    waker.join();
}

}  // namespace tarvelin
