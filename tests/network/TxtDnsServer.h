// A DNS server for the tests and benchmarks: answers TXT queries over UDP from a table of its
// own (NXDOMAIN for names it does not have), or stays silent, or answers what a responder of the
// test's own makes (hostile answers). Inside the test network it listens on 127.0.0.1:53, where
// the lab's resolv.conf sends the system's resolver. Answers can be held back by a delay without
// holding back the queries behind them. It stops by itself when destroyed.
#pragma once

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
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

// A query as the server read it.
struct DnsQuery {
    uint16_t id = 0;
    uint16_t flags = 0;
    std::string name;               // as sent, dots between the labels, no final dot
    uint16_t type = 0;
    uint16_t qclass = 0;
    std::vector<uint8_t> question;  // the question section's bytes, to echo
};

// The answer messages a server sends.
namespace dns {

inline void put16(std::vector<uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// The query a resolver would send for a TXT record of name (id 0x1234, recursion desired).
inline DnsQuery queryFor(const std::string& name, uint16_t type = 16)
{
    DnsQuery query;
    query.id = 0x1234;
    query.flags = 0x0100;
    query.name = name;
    query.type = type;
    query.qclass = 1;
    size_t at = 0;
    while (at <= name.size()) {
        const size_t dot = std::min(name.find('.', at), name.size());
        query.question.push_back(static_cast<uint8_t>(dot - at));
        query.question.insert(query.question.end(), name.begin() + static_cast<long>(at),
                              name.begin() + static_cast<long>(dot));
        at = dot + 1;
    }
    query.question.push_back(0);
    put16(query.question, type);
    put16(query.question, 1);
    return query;
}

// A header and the echoed question; answers counted by `answers`.
inline std::vector<uint8_t> header(const DnsQuery& query, int rcode, unsigned answers)
{
    std::vector<uint8_t> out;
    put16(out, query.id);
    // QR, AA, RD as asked, RA, the rcode.
    put16(out, 0x8000u | 0x0400u | (query.flags & 0x0100u) | 0x0080u | unsigned(rcode & 0x0f));
    put16(out, 1);
    put16(out, answers);
    put16(out, 0);
    put16(out, 0);
    out.insert(out.end(), query.question.begin(), query.question.end());
    return out;
}

// One answer record of the question's name (a pointer to it) with raw record data.
inline void appendRecord(std::vector<uint8_t>& out, uint16_t type, const std::vector<uint8_t>& rdata,
                         std::optional<uint16_t> rdlength = std::nullopt)
{
    put16(out, 0xc00c);
    put16(out, type);
    put16(out, 1);  // IN
    put16(out, 0);
    put16(out, 300);  // TTL
    put16(out, rdlength.value_or(static_cast<uint16_t>(rdata.size())));
    out.insert(out.end(), rdata.begin(), rdata.end());
}

// TXT record data: the text in character strings of at most 255 bytes.
inline std::vector<uint8_t> txtData(const std::string& text)
{
    std::vector<uint8_t> data;
    size_t at = 0;
    do {
        const size_t part = std::min<size_t>(255, text.size() - at);
        data.push_back(static_cast<uint8_t>(part));
        data.insert(data.end(), text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(at + part));
        at += part;
    } while (at < text.size());
    return data;
}

// A well-formed answer: these TXT records, or NXDOMAIN when there are none.
inline std::vector<uint8_t> txtAnswer(const DnsQuery& query, const std::vector<std::string>& records)
{
    if (records.empty())
        return header(query, 3, 0);
    auto out = header(query, 0, static_cast<unsigned>(records.size()));
    for (const auto& record : records)
        appendRecord(out, 16, txtData(record));
    return out;
}

}  // namespace dns

class TxtDnsServer final {
public:
    // Makes the answer to a query; empty: no answer at all.
    using Responder = std::function<std::vector<uint8_t>(const DnsQuery&)>;

    // Answers from the table (see setRecord). Listens on address:port (UDP).
    explicit TxtDnsServer(std::string address = "127.0.0.1", uint16_t port = 53)
    {
        m_stopFd = ::eventfd(0, EFD_CLOEXEC);
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            m_error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
            return;
        }
        m_thread = std::thread([this] { serve(); });
    }

    ~TxtDnsServer()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_stopFd, &one, sizeof one);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_fd);
        ::close(m_stopFd);
    }

    TxtDnsServer(const TxtDnsServer&) = delete;
    TxtDnsServer& operator=(const TxtDnsServer&) = delete;

    // Empty when the server is listening, else why not.
    const std::string& error() const { return m_error; }

    // The TXT records of name (any letter case; no final dot).
    void setRecord(const std::string& name, std::vector<std::string> records)
    {
        std::lock_guard lock(m_mutex);
        m_table[lowered(name)] = std::move(records);
    }
    // Answers with what responder makes instead of the table.
    void setResponder(Responder responder)
    {
        std::lock_guard lock(m_mutex);
        m_responder = std::move(responder);
    }
    // Reads every query and answers none.
    void setSilent(bool silent) { m_silent = silent; }
    // Every answer goes out this long after its query came (later queries are not held up).
    void setDelay(std::chrono::milliseconds delay) { m_delayMs = static_cast<int>(delay.count()); }

    // The names asked so far, in order.
    std::vector<std::string> queries() const
    {
        std::lock_guard lock(m_mutex);
        return m_queries;
    }
    size_t queryCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_queries.size();
    }

private:
    struct Pending {
        std::chrono::steady_clock::time_point due;
        sockaddr_in to;
        std::vector<uint8_t> message;
    };

    static std::string lowered(std::string text)
    {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    static std::optional<DnsQuery> parse(const uint8_t* data, size_t size)
    {
        if (size < 12)
            return std::nullopt;
        DnsQuery query;
        query.id = static_cast<uint16_t>(data[0] << 8 | data[1]);
        query.flags = static_cast<uint16_t>(data[2] << 8 | data[3]);
        if ((data[4] << 8 | data[5]) != 1)
            return std::nullopt;
        size_t at = 12;
        while (at < size && data[at] != 0) {
            const size_t label = data[at];
            if (label > 63 || at + 1 + label >= size)
                return std::nullopt;
            if (!query.name.empty())
                query.name += '.';
            query.name.append(reinterpret_cast<const char*>(data + at + 1), label);
            at += 1 + label;
        }
        if (at + 5 > size)
            return std::nullopt;
        query.type = static_cast<uint16_t>(data[at + 1] << 8 | data[at + 2]);
        query.qclass = static_cast<uint16_t>(data[at + 3] << 8 | data[at + 4]);
        query.question.assign(data + 12, data + at + 5);
        return query;
    }

    std::vector<uint8_t> answerTo(const DnsQuery& query)
    {
        std::lock_guard lock(m_mutex);
        if (m_responder)
            return m_responder(query);
        if (query.type != 16)
            return dns::header(query, 0, 0);
        const auto it = m_table.find(lowered(query.name));
        return dns::txtAnswer(query, it == m_table.end() ? std::vector<std::string>{} : it->second);
    }

    void serve()
    {
        std::vector<Pending> pending;
        for (;;) {
            int waitMs = 30000;
            const auto now = std::chrono::steady_clock::now();
            for (const auto& p : pending)
                waitMs = std::min<int>(
                    waitMs,
                    std::max<int>(0, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(p.due - now).count())));
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
            const int ready = ::poll(fds, 2, waitMs);
            if (ready < 0 && errno != EINTR)
                return;
            if (fds[1].revents != 0)
                return;
            if (ready == 0 && pending.empty())
                return;  // nothing for 30 s: the test has long gone
            if (fds[0].revents & POLLIN) {
                uint8_t buffer[4096];
                sockaddr_in from{};
                socklen_t fromSize = sizeof from;
                const ssize_t n = ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
                if (n > 0) {
                    if (auto query = parse(buffer, static_cast<size_t>(n))) {
                        {
                            std::lock_guard lock(m_mutex);
                            m_queries.push_back(query->name);
                        }
                        if (!m_silent) {
                            auto message = answerTo(*query);
                            if (!message.empty())
                                pending.push_back({std::chrono::steady_clock::now() +
                                                       std::chrono::milliseconds(m_delayMs.load()),
                                                   from, std::move(message)});
                        }
                    }
                }
            }
            const auto sendNow = std::chrono::steady_clock::now();
            for (auto it = pending.begin(); it != pending.end();) {
                if (it->due > sendNow) {
                    ++it;
                    continue;
                }
                ::sendto(m_fd, it->message.data(), it->message.size(), 0, reinterpret_cast<const sockaddr*>(&it->to),
                         sizeof it->to);
                it = pending.erase(it);
            }
        }
    }

    int m_fd = -1;
    int m_stopFd = -1;
    std::string m_error;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<std::string>> m_table;
    Responder m_responder;
    std::vector<std::string> m_queries;
    std::atomic<bool> m_silent{false};
    std::atomic<int> m_delayMs{0};
};

}  // namespace tarvelin::test
