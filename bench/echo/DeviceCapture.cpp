// Echo requests and replies stamped by the kernel where they cross the emulator's TUN device.
#include "DeviceCapture.h"

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarvelin::bench {

namespace {

// Joins two bytes in network order whatever the host's byte order: 0x12 0x34 gives 0x1234.
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

std::array<uint8_t, 16> mapped(const uint8_t* v4)
{
    std::array<uint8_t, 16> a{};
    a[10] = a[11] = 0xff;
    std::memcpy(a.data() + 12, v4, 4);
    return a;
}

}  // namespace

// Each failure return leaves m_fd at -1, which is what ok() tests, with the reason in m_error and
// no thread started.
DeviceCapture::DeviceCapture(const std::string& device)
{
    const unsigned index = if_nametoindex(device.c_str());
    if (index == 0) {
        m_error = device + ": " + std::strerror(errno);
        return;
    }
    // Every protocol: outgoing packets reach only the taps that take all of them.
    const int fd = socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ALL));
    if (fd < 0) {
        m_error = std::string("packet socket: ") + std::strerror(errno);
        return;
    }
    sockaddr_ll where{};
    where.sll_family = AF_PACKET;
    where.sll_protocol = htons(ETH_P_ALL);
    where.sll_ifindex = int(index);
    const int on = 1;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0) {
        m_error = std::string("packet socket set-up: ") + std::strerror(errno);
        close(fd);
        return;
    }
    // Both descriptors are in place before the thread starts, because run() reads them without the
    // lock.
    m_fd = fd;
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread([this] { run(); });
}

DeviceCapture::~DeviceCapture()
{
    // The thread is joined before either descriptor is closed, since run() polls both and a closed
    // number could be reused under it.
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        if (write(m_wake, &one, sizeof one) < 0) {
            // The thread is then ended by closing the socket below; nothing else to do.
        }
        m_thread.join();
    }
    if (m_wake >= 0)
        close(m_wake);
    if (m_fd >= 0)
        close(m_fd);
}

void DeviceCapture::clear()
{
    // m_order keeps counting across a clear; only the relative order of the echoes matters. A late
    // reply to a forgotten request finds no entry and is dropped.
    std::lock_guard lock(m_mutex);
    m_echoes.clear();
}

std::vector<double> DeviceCapture::roundTrips(const std::string& destination, size_t expected)
{
    Address address{};
    uint8_t v4[4] = {};
    if (inet_pton(AF_INET, destination.c_str(), v4) == 1)
        address = mapped(v4);
    else
        inet_pton(AF_INET6, destination.c_str(), address.data());
    // A deadline rather than a failure: on time-out the result is simply shorter than expected, so
    // callers must compare its size.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::vector<double> times = answered(address);
    while (times.size() < expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        times = answered(address);
    }
    return times;
}

std::vector<double> DeviceCapture::answered(const Address& destination)
{
    // The map iterates by destination, identifier and sequence, so sending order is restored by
    // sorting on the order number; it differs for each echo, so the time never decides.
    std::vector<std::pair<uint64_t, double>> ordered;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [key, echo] : m_echoes)
            if (std::get<0>(key) == destination && echo.answeredNs >= 0)
                ordered.emplace_back(echo.order, double(echo.answeredNs - echo.sentNs) / 1000.0);
    }
    std::sort(ordered.begin(), ordered.end());
    std::vector<double> times;
    for (const auto& [order, us] : ordered)
        times.push_back(us);
    return times;
}

void DeviceCapture::run()
{
    std::vector<uint8_t> buffer(65536);
    for (;;) {
        // Rebuilt on each pass so that revents starts at zero: a poll interrupted by a signal then
        // fails both tests below and loops.
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        // Tested before the socket, so steady traffic cannot delay the stop.
        if (fds[1].revents & POLLIN)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        sockaddr_ll from{};
        alignas(cmsghdr) char control[256];
        iovec iov{buffer.data(), buffer.size()};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        // Must not block here: the wake-up is noticed only in poll().
        const ssize_t n = recvmsg(m_fd, &msg, MSG_DONTWAIT);
        // 28 bytes are a 20-byte IPv4 header and an 8-byte ICMP header; a failed read (-1) is
        // dropped here too.
        if (n < 28)
            continue;
        int64_t stampNs = -1;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec t;
                // Copied out because the control data need not be aligned for a timespec.
                std::memcpy(&t, CMSG_DATA(c), sizeof t);
                stampNs = int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
            }
        }
        if (stampNs < 0)
            continue;
        // A SOCK_DGRAM packet socket delivers no link-layer header, so the buffer starts at the IP
        // header.
        const uint8_t* ip = buffer.data();
        const uint8_t* icmp = nullptr;
        Address source{}, destination{};
        uint8_t requestType = 8, replyType = 0;
        if ((ip[0] >> 4) == 6) {
            // A bare ICMPv6 echo (the probers add no extension headers).
            if (size_t(n) < 40 + 8 || ip[6] != 58)
                continue;
            icmp = ip + 40;
            std::memcpy(source.data(), ip + 8, 16);
            std::memcpy(destination.data(), ip + 24, 16);
            requestType = 128;
            replyType = 129;
        } else {
            // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes, and options make
            // it longer, as 0x46 gives 24.
            const size_t ihl = size_t(ip[0] & 0x0f) * 4;
            if ((ip[0] >> 4) != 4 || ip[9] != 1 || size_t(n) < ihl + 8)
                continue;
            icmp = ip + ihl;
            source = mapped(ip + 12);
            destination = mapped(ip + 16);
        }
        const uint16_t identifier = get16(icmp + 4);
        const uint16_t sequence = get16(icmp + 6);
        std::lock_guard lock(m_mutex);
        // Outgoing is seen from the kernel: requests leave through the device towards the
        // emulator, and replies come in from it.
        if (icmp[0] == requestType && from.sll_pkttype == PACKET_OUTGOING) {
            // A request that repeats a key replaces the earlier entry, with a new stamp, a new
            // order number and no answer yet.
            m_echoes[{destination, identifier, sequence}] = Echo{stampNs, -1, m_order++};
        } else if (icmp[0] == replyType && from.sll_pkttype != PACKET_OUTGOING) {
            // The reply's source is the request's destination, hence the lookup by source. Only
            // the first reply sets the time; duplicates leave it alone.
            const auto it = m_echoes.find({source, identifier, sequence});
            if (it != m_echoes.end() && it->second.answeredNs < 0)
                it->second.answeredNs = stampNs;
        }
    }
}

}  // namespace tarvelin::bench
