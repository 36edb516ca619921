// Building the test network: the namespaces, the lab's own name-service files, the TUN device
// with its routes, and the Lab that ties the emulator and the hosts file together.
#include "netlab/NetLab.h"

#include "netlab/RouteEmulator.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/if_tun.h>
#include <net/if.h>
#include <net/route.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvelin::netlab {

namespace {

// Routed into the emulator: the three documentation ranges.
constexpr const char* kRanges[] = {"192.0.2.0", "198.51.100.0", "203.0.113.0"};

std::string errnoText(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// Closes a descriptor on every path.
class Fd final {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

bool writeWhole(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

std::string writeFile(const char* path, const std::string& text)
{
    Fd fd(open(path, O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (fd.get() < 0 || !writeWhole(fd.get(), text))
        return errnoText(path);
    return {};
}

std::string readFile(const char* path)
{
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Lays a file of the lab's own over target, inside the private mount namespace. The backing file
// is unlinked at once: the mount keeps it alive, and nothing is left behind in /tmp.
std::string bindFile(const char* target, const std::string& content)
{
    char path[] = "/tmp/tarvelin-netlab-XXXXXX";
    Fd fd(mkstemp(path));
    if (fd.get() < 0)
        return errnoText("mkstemp");
    std::string why;
    if (fchmod(fd.get(), 0644) != 0 || !writeWhole(fd.get(), content))
        why = errnoText(path);
    else if (mount(path, target, nullptr, MS_BIND, nullptr) != 0)
        why = errnoText(target);
    unlink(path);
    return why;
}

// The machine's nsswitch.conf with the hosts line replaced, so the other databases keep working.
std::string labNsswitch()
{
    std::istringstream in(readFile("/etc/nsswitch.conf"));
    std::string out, line;
    while (std::getline(in, line))
        if (line.rfind("hosts:", 0) != 0)
            out += line + "\n";
    return out + "hosts: files\n";
}

std::string baseHosts()
{
    std::string text = "127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n";
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) == 0 && name[0] != '\0')
        text += std::string("127.0.1.1\t") + name + "\n";
    return text;
}

std::string setFlags(int sock, const char* device, short flags)
{
    ifreq req{};
    std::strncpy(req.ifr_name, device, IFNAMSIZ - 1);
    if (ioctl(sock, SIOCGIFFLAGS, &req) != 0)
        return errnoText(device);
    req.ifr_flags = short(req.ifr_flags | flags);
    if (ioctl(sock, SIOCSIFFLAGS, &req) != 0)
        return errnoText(device);
    return {};
}

void setSockaddr(sockaddr* target, const std::string_view dotted)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    inet_pton(AF_INET, std::string(dotted).c_str(), &in.sin_addr);
    std::memcpy(target, &in, sizeof in);
}

// Makes the TUN device, gives it the lab's address and routes the documentation ranges into it.
std::string makeTun(int& tunFd)
{
    Fd tun(open("/dev/net/tun", O_RDWR | O_CLOEXEC | O_NONBLOCK));
    if (tun.get() < 0)
        return errnoText("/dev/net/tun");
    ifreq req{};
    req.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(req.ifr_name, kTunName.data(), IFNAMSIZ - 1);
    if (ioctl(tun.get(), TUNSETIFF, &req) != 0)
        return errnoText("TUNSETIFF");

    Fd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (sock.get() < 0)
        return errnoText("socket");
    ifreq addr{};
    std::strncpy(addr.ifr_name, kTunName.data(), IFNAMSIZ - 1);
    setSockaddr(&addr.ifr_addr, kLocalAddress);
    if (ioctl(sock.get(), SIOCSIFADDR, &addr) != 0)
        return errnoText("SIOCSIFADDR");
    setSockaddr(&addr.ifr_netmask, "255.255.255.255");
    if (ioctl(sock.get(), SIOCSIFNETMASK, &addr) != 0)
        return errnoText("SIOCSIFNETMASK");
    // A large MTU keeps big echoes whole, so the emulator never has to reassemble fragments.
    ifreq mtu{};
    std::strncpy(mtu.ifr_name, kTunName.data(), IFNAMSIZ - 1);
    mtu.ifr_mtu = 65535;
    if (ioctl(sock.get(), SIOCSIFMTU, &mtu) != 0)
        return errnoText("SIOCSIFMTU");
    if (auto why = setFlags(sock.get(), kTunName.data(), IFF_UP | IFF_RUNNING); !why.empty())
        return why;

    for (const char* range : kRanges) {
        rtentry route{};
        setSockaddr(&route.rt_dst, range);
        setSockaddr(&route.rt_genmask, "255.255.255.0");
        route.rt_flags = RTF_UP;
        std::string device(kTunName);
        route.rt_dev = device.data();
        if (ioctl(sock.get(), SIOCADDRT, &route) != 0)
            return errnoText("SIOCADDRT");
    }
    tunFd = tun.release();
    return {};
}

std::string build(std::unique_ptr<Lab>& made)
{
    if (geteuid() != 0)
        return "the test network needs root: it makes a network namespace of its own";
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
        return errnoText("unshare(CLONE_NEWNET | CLONE_NEWNS)");
    // Our mounts must not leak back into the machine's namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return errnoText("making / private");

    Fd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (sock.get() < 0)
        return errnoText("socket");
    if (auto why = setFlags(sock.get(), "lo", IFF_UP | IFF_RUNNING); !why.empty())
        return why;
    // Datagram ICMP sockets for every group, as desktop distributions allow them for users.
    if (auto why = writeFile("/proc/sys/net/ipv4/ping_group_range", "0 2147483647\n"); !why.empty())
        return why;
    // Answers come from many addresses over one device; no source check should drop them.
    writeFile("/proc/sys/net/ipv4/conf/all/rp_filter", "0\n");
    writeFile("/proc/sys/net/ipv4/conf/default/rp_filter", "0\n");

    if (auto why = bindFile("/etc/hosts", baseHosts()); !why.empty())
        return why;
    if (auto why = bindFile("/etc/nsswitch.conf", labNsswitch()); !why.empty())
        return why;
    // With "hosts: files" no DNS server is asked; should anything still read resolv.conf, it
    // finds a server on loopback where nothing listens, which fails at once.
    bindFile("/etc/resolv.conf", "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n");
    // A running nscd would answer lookups from the machine's view; hide its socket.
    struct stat st{};
    for (const char* dir : {"/run/nscd", "/var/run/nscd"})
        if (stat(dir, &st) == 0 && S_ISDIR(st.st_mode))
            mount("tmpfs", dir, "tmpfs", 0, "size=16k");

    int tunFd = -1;
    if (auto why = makeTun(tunFd); !why.empty())
        return why;
    made = std::make_unique<Lab>(tunFd);
    return {};
}

struct Outcome {
    bool entered = false;
    std::string reason;
    std::unique_ptr<Lab> lab;
};
Outcome& outcome()
{
    static Outcome o;
    return o;
}

uint32_t addressOf(std::string_view dotted)
{
    in_addr a{};
    if (inet_pton(AF_INET, std::string(dotted).c_str(), &a) != 1)
        return 0;
    return a.s_addr;
}

std::string hostsText(const Scenario& scenario)
{
    std::string text = baseHosts();
    auto line = [&](const std::string& address, const std::vector<std::string>& names) {
        std::string joined;
        for (const auto& n : names)
            if (!n.empty())
                joined += (joined.empty() ? "" : " ") + n;
        if (!joined.empty())
            text += address + "\t" + joined + "\n";
    };
    for (const auto& route : scenario.routes) {
        for (const auto& hop : route.hops)
            line(hop.address, hop.names);
        line(route.destination.address, route.destination.names);
    }
    for (const auto& entry : scenario.hosts)
        line(entry.address, entry.names);
    return text;
}

uint16_t icmpChecksum(const uint8_t* data, size_t size)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += uint32_t(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += uint32_t(data[size - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return uint16_t(~sum);
}

struct RawAnswer {
    int type = -1;
    int code = -1;
    uint32_t from = 0;
};

RawAnswer rawEcho(uint32_t destination, int ttl, int timeoutMs)
{
    Fd sock(socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (sock.get() < 0)
        return {};
    setsockopt(sock.get(), IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    static std::atomic<uint16_t> sequence{0};
    const uint16_t id = uint16_t(0xC0DE ^ getpid());
    const uint16_t seq = ++sequence;
    uint8_t request[16] = {8, 0, 0, 0, uint8_t(id >> 8), uint8_t(id), uint8_t(seq >> 8), uint8_t(seq),
                           'n', 'e', 't', 'l', 'a', 'b', '!', '!'};
    const uint16_t sum = icmpChecksum(request, sizeof request);
    request[2] = uint8_t(sum >> 8);
    request[3] = uint8_t(sum);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = destination;
    if (sendto(sock.get(), request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
        return {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    uint8_t reply[1500];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return {};
        pollfd pfd{sock.get(), POLLIN, 0};
        if (poll(&pfd, 1, int(left)) <= 0)
            continue;
        ssize_t n = recv(sock.get(), reply, sizeof reply, 0);
        if (n < 28)
            continue;
        const size_t ihl = size_t(reply[0] & 0x0f) * 4;
        if (size_t(n) < ihl + 8)
            continue;
        const uint8_t* icmp = reply + ihl;
        uint32_t from;
        std::memcpy(&from, reply + 12, 4);
        const uint8_t* echo = icmp;  // where id and sequence are: ours or the quoted one
        if (icmp[0] == 11 || icmp[0] == 3) {
            const uint8_t* inner = icmp + 8;
            if (size_t(n) < ihl + 8 + 28)
                continue;
            echo = inner + size_t(inner[0] & 0x0f) * 4;
        } else if (icmp[0] != 0) {
            continue;
        }
        if (echo[4] == uint8_t(id >> 8) && echo[5] == uint8_t(id) && echo[6] == uint8_t(seq >> 8) &&
            echo[7] == uint8_t(seq))
            return {icmp[0], icmp[1], from};
    }
}

}  // namespace

Node router(std::string address, std::string name, double delayMs, Loss loss)
{
    Node n;
    n.address = std::move(address);
    if (!name.empty())
        n.names.push_back(std::move(name));
    n.delayMs = delayMs;
    n.loss = std::move(loss);
    n.answer = Answer::timeExceeded();
    return n;
}

Node silentRouter(std::string address, std::string name)
{
    Node n = router(std::move(address), std::move(name));
    n.answer = Answer::silent();
    n.answersPing = false;
    return n;
}

Node host(std::string address, std::string name, double delayMs, Loss loss)
{
    Node n = router(std::move(address), std::move(name), delayMs, std::move(loss));
    n.answer = Answer::echoReply();
    return n;
}

Node silentHost(std::string address, std::string name)
{
    Node n = host(std::move(address), std::move(name));
    n.answer = Answer::silent();
    return n;
}

Lab::Lab(int tunFd) : m_emulator(std::make_unique<RouteEmulator>(tunFd)) {}
Lab::~Lab() = default;

void Lab::setScenario(const Scenario& scenario)
{
    m_emulator->setScenario(scenario);
    // Written in place: /etc/hosts is our bind mount, and glibc reads it afresh per lookup.
    writeFile("/etc/hosts", hostsText(scenario));
    m_scenario = scenario;
}

void Lab::resetCounters() { m_emulator->resetCounters(); }
uint32_t Lab::requestsAt(std::string_view a) const { return m_emulator->requestsAt(addressOf(a)); }
uint32_t Lab::requestsTo(std::string_view a) const { return m_emulator->requestsTo(addressOf(a)); }
uint32_t Lab::totalRequests() const { return m_emulator->totalRequests(); }

std::string Lab::selfCheck()
{
    std::string problems;
    auto problem = [&](const std::string& text) { problems += (problems.empty() ? "" : "; ") + text; };

    if (rawEcho(addressOf("127.0.0.1"), 64, 1000).type != 0)
        problem("loopback does not answer echoes");
    for (const auto& route : m_scenario.routes) {
        const Node& dest = route.destination;
        if (dest.answer.kind == Answer::Kind::EchoReply && !dest.loss.drops(1) &&
            rawEcho(addressOf(dest.address), 64, 1000 + int(dest.delayMs)).type != 0)
            problem(dest.address + " does not answer echoes");
        if (!route.hops.empty()) {
            const Node& first = route.hops.front();
            if (first.answer.kind == Answer::Kind::IcmpError && !first.loss.drops(1)) {
                RawAnswer a = rawEcho(addressOf(dest.address), 1, 1000 + int(first.delayMs));
                if (a.type != first.answer.type || a.from != addressOf(first.address))
                    problem(first.address + " does not answer at TTL 1 on the way to " + dest.address);
            }
        }
        auto names = [&](const Node& node) {
            if (node.names.empty())
                return;
            addrinfo hints{};
            hints.ai_family = AF_INET;
            addrinfo* found = nullptr;
            if (getaddrinfo(node.names.front().c_str(), nullptr, &hints, &found) != 0) {
                problem(node.names.front() + " does not resolve");
                return;
            }
            const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
            if (in->sin_addr.s_addr != addressOf(node.address))
                problem(node.names.front() + " resolves elsewhere");
            freeaddrinfo(found);
        };
        for (const auto& hop : route.hops)
            names(hop);
        names(dest);
    }
    m_emulator->resetCounters();
    return problems;
}

EchoAnswer sendEcho(std::string_view destination, int ttl, int timeoutMs)
{
    RawAnswer a = rawEcho(addressOf(destination), ttl, timeoutMs);
    EchoAnswer out;
    out.type = a.type;
    out.code = a.code;
    if (a.type >= 0) {
        char text[INET_ADDRSTRLEN] = {};
        in_addr in{};
        in.s_addr = a.from;
        inet_ntop(AF_INET, &in, text, sizeof text);
        out.from = text;
    }
    return out;
}

std::string enter()
{
    Outcome& o = outcome();
    if (!o.entered) {
        o.entered = true;
        o.reason = build(o.lab);
        if (!o.reason.empty())
            o.lab.reset();
    }
    return o.reason;
}

bool available() { return outcome().lab != nullptr; }
const std::string& unavailableReason() { return outcome().reason; }
Lab& lab() { return *outcome().lab; }

}  // namespace tarvelin::netlab
