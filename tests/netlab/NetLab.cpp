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

// Routed into the emulator: the three documentation ranges, and IPv6's.
constexpr const char* kRanges[] = {"192.0.2.0", "198.51.100.0", "203.0.113.0"};
constexpr const char* kRange6 = "2001:db8::";
// Addresses made by sixOf start with the same 32 bits; the two must change together or the route
// misses them.
constexpr uint32_t kRange6Length = 32;

// The IPv6 half of the lab, set up after the IPv4 one; empty reason when it is up.
std::string& ipv6Reason()
{
    // Starts non-empty so that IPv6 counts as unavailable until build stores the result of
    // makeTun6. If an IPv4 step fails first, this text stays.
    static std::string reason = "the test network was not built";
    return reason;
}

std::string errnoText(const char* what)
{
    // Reads errno, so it has to be called straight after the failing call, before anything else
    // can change it.
    return std::string(what) + ": " + std::strerror(errno);
}

// Closes a descriptor on every path.
class Fd final {
public:
    // Owns the descriptor it is given; -1 means it owns nothing. A failed open can therefore be
    // wrapped directly and tested with get().
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Hands ownership to the caller; the destructor then finds -1 and closes nothing.
    int release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// write may take only part of the text, so the loop goes on from the first unwritten byte. An
// interrupted call is repeated; any other failure ends it with false.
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
    // There is no O_CREAT, so the file must exist already. Truncating in place also keeps the
    // inode, which a bind mount such as the lab's /etc/hosts depends on.
    Fd fd(open(path, O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (fd.get() < 0 || !writeWhole(fd.get(), text))
        return errnoText(path);
    return {};
}

std::string readFile(const char* path)
{
    // A file that cannot be opened reads as empty text; labNsswitch then consists of the hosts
    // line alone.
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Lays a file of the lab's own over target, inside the private mount namespace. The backing file
// is unlinked at once: the mount keeps it alive, and nothing is left behind in /tmp.
std::string bindFile(const char* target, const std::string& content)
{
    // A writable array, because mkstemp replaces the X characters in place and the later calls
    // need the resulting name.
    char path[] = "/tmp/tarvelin-netlab-XXXXXX";
    Fd fd(mkstemp(path));
    if (fd.get() < 0)
        return errnoText("mkstemp");
    std::string why;
    // mkstemp creates the file with mode 0600; 0644 lets processes of other users read it once it
    // lies over the target.
    if (fchmod(fd.get(), 0644) != 0 || !writeWhole(fd.get(), content))
        why = errnoText(path);
    else if (mount(path, target, nullptr, MS_BIND, nullptr) != 0)
        why = errnoText(target);
    // The reason has been built by now, so unlink cannot spoil the errno it reports.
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

// Both the first hosts file and each scenario's start with these lines, so localhost and the
// machine's own name keep resolving whichever scenario is set.
std::string baseHosts()
{
    std::string text = "127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n";
    // The extra byte is never offered to gethostname, so the name stays terminated even if it is
    // cut short.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) == 0 && name[0] != '\0')
        text += std::string("127.0.1.1\t") + name + "\n";
    return text;
}

std::string setFlags(int sock, const char* device, short flags)
{
    // The request is zeroed and at most IFNAMSIZ - 1 characters are copied, so the device name is
    // always terminated.
    ifreq req{};
    std::strncpy(req.ifr_name, device, IFNAMSIZ - 1);
    if (ioctl(sock, SIOCGIFFLAGS, &req) != 0)
        return errnoText(device);
    // The new flags are added to those just read; writing them alone would clear whatever the
    // device already had.
    req.ifr_flags = short(req.ifr_flags | flags);
    if (ioctl(sock, SIOCSIFFLAGS, &req) != 0)
        return errnoText(device);
    return {};
}

// Fills a generic sockaddr with an IPv4 address; sockaddr_in has the same size on Linux, so the
// copy fits. The string copy gives inet_pton the terminator a string_view does not promise.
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
    // With IFF_NO_PI each packet starts directly at its IP header, without the four bytes of
    // packet information TUN otherwise puts in front.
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
    // ifr_addr and ifr_netmask share one union, so the address must have been handed to the kernel
    // before the mask overwrites it. The mask covers just the one address, leaving the ranges to
    // the explicit routes below.
    setSockaddr(&addr.ifr_netmask, "255.255.255.255");
    if (ioctl(sock.get(), SIOCSIFNETMASK, &addr) != 0)
        return errnoText("SIOCSIFNETMASK");
    // A large MTU keeps big echoes whole, so the emulator never has to reassemble fragments.
    ifreq mtu{};
    std::strncpy(mtu.ifr_name, kTunName.data(), IFNAMSIZ - 1);
    mtu.ifr_mtu = 65535;
    if (ioctl(sock.get(), SIOCSIFMTU, &mtu) != 0)
        return errnoText("SIOCSIFMTU");
    // The device has to be up before the routes are added, since the kernel refuses a route over a
    // device that is down.
    if (auto why = setFlags(sock.get(), kTunName.data(), IFF_UP | IFF_RUNNING); !why.empty())
        return why;

    for (const char* range : kRanges) {
        rtentry route{};
        setSockaddr(&route.rt_dst, range);
        setSockaddr(&route.rt_genmask, "255.255.255.0");
        route.rt_flags = RTF_UP;
        // rt_dev is a pointer to non-const characters, so it gets a local copy that lives until
        // the ioctl has read it.
        std::string device(kTunName);
        route.rt_dev = device.data();
        if (ioctl(sock.get(), SIOCADDRT, &route) != 0)
            return errnoText("SIOCADDRT");
    }
    // Released only after the last step: on an earlier return the Fd closes the descriptor, and
    // the device, not being persistent, goes with it.
    tunFd = tun.release();
    return {};
}

// Gives the TUN device its IPv6 address and routes 2001:db8::/32 into it. A kernel without IPv6
// leaves the lab IPv4 only: the reason says why.
std::string makeTun6()
{
    if (access("/proc/sys/net/ipv6", F_OK) != 0)
        return "the kernel has no IPv6";
    const std::string conf = std::string("/proc/sys/net/ipv6/conf/") + std::string(kTunName) + "/";
    // These settings are written without checking the result; whether IPv6 works is decided by the
    // socket, address and route calls that follow.
    writeFile((conf + "disable_ipv6").c_str(), "0\n");
    writeFile("/proc/sys/net/ipv6/conf/lo/disable_ipv6", "0\n");
    // The address is usable at once: no duplicate detection (nobody else is on the device), and
    // no router solicitations to wake the emulator for nothing.
    writeFile((conf + "accept_dad").c_str(), "0\n");
    writeFile((conf + "router_solicitations").c_str(), "0\n");

    Fd sock(socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (sock.get() < 0)
        return errnoText("socket(AF_INET6)");
    // The IPv6 requests name the device by its index, where the IPv4 ones use its name.
    const unsigned index = if_nametoindex(std::string(kTunName).c_str());
    if (index == 0)
        return errnoText("if_nametoindex");
    // The kernel's in6_ifreq, which glibc does not declare.
    struct {
        // The kernel reads this by layout alone, so the order and sizes of the fields must not
        // change.
        in6_addr addr;
        uint32_t prefixLength;
        int index;
    } address{};
    inet_pton(AF_INET6, std::string(kLocalAddress6).c_str(), &address.addr);
    address.prefixLength = 128;
    address.index = int(index);
    if (ioctl(sock.get(), SIOCSIFADDR, &address) != 0)
        return errnoText("SIOCSIFADDR (IPv6)");
    in6_rtmsg route{};
    inet_pton(AF_INET6, kRange6, &route.rtmsg_dst);
    route.rtmsg_dst_len = kRange6Length;
    route.rtmsg_metric = 1;
    route.rtmsg_flags = RTF_UP;
    route.rtmsg_ifindex = int(index);
    if (ioctl(sock.get(), SIOCADDRT, &route) != 0)
        return errnoText("SIOCADDRT (IPv6)");
    return {};
}

// Returns an empty string on success, otherwise the reason, and sets made only once the IPv4 half
// is complete. unshare moves only the calling thread and what it starts later, so this has to run
// before other threads that need the lab are created.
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
    // The default is copied to devices as they are created, so it has to be written before
    // makeTun.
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
    // Directories that do not exist are passed over; an empty tmpfs covers the others within this
    // mount namespace.
    for (const char* dir : {"/run/nscd", "/var/run/nscd"})
        if (stat(dir, &st) == 0 && S_ISDIR(st.st_mode))
            mount("tmpfs", dir, "tmpfs", 0, "size=16k");

    int tunFd = -1;
    if (auto why = makeTun(tunFd); !why.empty())
        return why;
    made = std::make_unique<Lab>(tunFd);
    // An IPv6 failure is stored but not returned, so the lab still counts as available with IPv4
    // alone. The call follows makeTun because it looks up the device by name.
    ipv6Reason() = makeTun6();
    return {};
}

// Before enter has run, reason is empty and lab is null, so an empty reason alone does not mean
// the lab is there.
struct Outcome {
    bool entered = false;
    std::string reason;
    std::unique_ptr<Lab> lab;
};
Outcome& outcome()
{
    // Built on first use and kept until the process exits, so references to the lab and the reason
    // stay valid between tests.
    static Outcome o;
    return o;
}

// The text an address key stands for.
std::string addressText(const Address& a)
{
    char text[INET6_ADDRSTRLEN] = {};
    static constexpr uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(a.data(), mapped, 12) == 0)
        inet_ntop(AF_INET, a.data() + 12, text, sizeof text);
    else
        inet_ntop(AF_INET6, a.data(), text, sizeof text);
    return text;
}

bool isV6(std::string_view text) { return text.find(':') != std::string_view::npos; }

std::string hostsText(const Scenario& scenario)
{
    std::string text = baseHosts();
    // Puts the names of one address on one line, skipping empty ones. An address left without
    // names gets no line, as a hosts entry needs at least one name.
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

// The Internet checksum: adds up big-endian 16-bit words, folds the carries back in and inverts.
// For ffff and 0002 the sum is 10001, folded to 0002, giving fffd. The checksum field must be zero
// in the input, and an odd last byte counts as the high half of a word.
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

// A type of -1 means no answer: the socket or the send failed, or the time ran out. Callers test
// for that before using from.
struct RawAnswer {
    int type = -1;
    int code = -1;
    Address from{};
};

bool isMappedKey(const Address& a)
{
    static constexpr uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(a.data(), mapped, 12) == 0;
}

// Sends one echo request with the given TTL and waits for the reply or ICMP error that belongs to
// it. The raw socket also receives other ICMP traffic, so whatever does not match is skipped until
// the deadline.
RawAnswer rawEcho(const Address& destination, int ttl, int timeoutMs)
{
    const bool v6 = !isMappedKey(destination);
    Fd sock(v6 ? socket(AF_INET6, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMPV6)
               : socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (sock.get() < 0)
        return {};
    if (v6)
        setsockopt(sock.get(), IPPROTO_IPV6, IPV6_UNICAST_HOPS, &ttl, sizeof ttl);
    else
        setsockopt(sock.get(), IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    // Each call takes a new number, so a late answer to an earlier call is not mistaken for this
    // one's. It wraps after 65536 calls.
    static std::atomic<uint16_t> sequence{0};
    const uint16_t id = uint16_t(0xC0DE ^ getpid());
    const uint16_t seq = ++sequence;
    // An echo request: type (128 for ICMPv6, 8 for ICMP), code, two checksum bytes left zero for
    // now, identifier, sequence number, then eight bytes of payload.
    uint8_t request[16] = {uint8_t(v6 ? 128 : 8), 0, 0, 0, uint8_t(id >> 8), uint8_t(id), uint8_t(seq >> 8), uint8_t(seq),
                           'n', 'e', 't', 'l', 'a', 'b', '!', '!'};
    if (!v6) {  // the kernel fills in the ICMPv6 checksum
        const uint16_t sum = icmpChecksum(request, sizeof request);
        request[2] = uint8_t(sum >> 8);
        request[3] = uint8_t(sum);
    }
    sockaddr_storage to{};
    socklen_t toSize = 0;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&to);
        in6->sin6_family = AF_INET6;
        std::memcpy(&in6->sin6_addr, destination.data(), 16);
        toSize = sizeof(sockaddr_in6);
    } else {
        auto* in = reinterpret_cast<sockaddr_in*>(&to);
        in->sin_family = AF_INET;
        std::memcpy(&in->sin_addr, destination.data() + 12, 4);
        toSize = sizeof(sockaddr_in);
    }
    if (sendto(sock.get(), request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), toSize) < 0)
        return {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    uint8_t reply[1500];
    for (;;) {
        // The remaining time is worked out afresh on each pass, so unrelated packets cannot
        // stretch the wait beyond timeoutMs.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return {};
        pollfd pfd{sock.get(), POLLIN, 0};
        // A time-out or an interrupted poll goes back to the deadline check, which decides whether
        // to stop.
        if (poll(&pfd, 1, int(left)) <= 0)
            continue;
        sockaddr_storage fromAddress{};
        socklen_t fromSize = sizeof fromAddress;
        ssize_t n = recvfrom(sock.get(), reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&fromAddress), &fromSize);
        Address from{};
        const uint8_t* icmp = reply;
        const uint8_t* echo = reply;  // where id and sequence are: ours or the quoted one
        if (v6) {
            // An ICMPv6 socket gets the message without its IPv6 header.
            if (n < 8)
                continue;
            std::memcpy(from.data(), &reinterpret_cast<sockaddr_in6*>(&fromAddress)->sin6_addr, 16);
            if (icmp[0] >= 1 && icmp[0] <= 4) {
                // An ICMPv6 error carries 8 bytes of its own header, then the quoted 40-byte IPv6
                // header and our echo header, 56 bytes at least. Byte 6 of the quoted header is
                // the next header, 58 for ICMPv6, and the quoted echo starts at offset 48.
                if (n < 8 + 40 + 8 || icmp[8 + 6] != 58)
                    continue;
                echo = icmp + 8 + 40;
            } else if (icmp[0] != 129) {
                continue;
            }
        } else {
            if (n < 28)
                continue;
            // An IPv4 raw socket delivers the IP header too. Its length is the low four bits of
            // the first byte in 32-bit words: 0x45 gives 5, so 20 bytes. With options it is
            // longer, hence the second size check.
            const size_t ihl = size_t(reply[0] & 0x0f) * 4;
            if (size_t(n) < ihl + 8)
                continue;
            icmp = reply + ihl;
            // The sender's address, bytes 12 to 15 of the IP header, goes into the mapped form
            // that addressKey produces, so the two can be compared directly.
            from[10] = from[11] = 0xff;
            std::memcpy(from.data() + 12, reply + 12, 4);
            echo = icmp;
            // Time exceeded (11) and destination unreachable (3) quote the packet that caused
            // them, so id and sequence sit behind the quoted IP header. Types other than these and
            // echo reply (0) are skipped, including our own request, which the raw socket sees on
            // loopback.
            if (icmp[0] == 11 || icmp[0] == 3) {
                const uint8_t* inner = icmp + 8;
                if (size_t(n) < ihl + 8 + 28)
                    continue;
                echo = inner + size_t(inner[0] & 0x0f) * 4;
            } else if (icmp[0] != 0) {
                continue;
            }
        }
        if (echo[4] == uint8_t(id >> 8) && echo[5] == uint8_t(id) && echo[6] == uint8_t(seq >> 8) &&
            echo[7] == uint8_t(seq))
            return {icmp[0], icmp[1], from};
    }
}

}  // namespace

// The base for the other node makers: they call it and then change the answer. An empty name
// leaves names empty, so the node gets no hosts line and selfCheck does not look it up.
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
    // Silence towards expiring probes is one setting and pings to the router's own address
    // another, so both are turned off.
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
    // Replaces only the echo reply that host has set; the other settings stay as host made them.
    n.answer = Answer::silent();
    return n;
}

Lab::Lab(int tunFd) : m_emulator(std::make_unique<RouteEmulator>(tunFd)) {}
// Defined here because destroying the unique_ptr needs the full RouteEmulator type.
Lab::~Lab() = default;

void Lab::setScenario(const Scenario& scenario)
{
    m_emulator->setScenario(scenario);
    // Written in place: /etc/hosts is our bind mount, and glibc reads it afresh per lookup.
    writeFile("/etc/hosts", hostsText(scenario));
    // Kept for selfCheck, which walks the routes of the scenario set last.
    m_scenario = scenario;
}

void Lab::resetCounters() { m_emulator->resetCounters(); }
uint32_t Lab::requestsAt(std::string_view a) const { return m_emulator->requestsAt(addressKey(a)); }
uint32_t Lab::requestsTo(std::string_view a) const { return m_emulator->requestsTo(addressKey(a)); }
uint32_t Lab::totalRequests() const { return m_emulator->totalRequests(); }
uint32_t Lab::limitedAt(std::string_view a) const { return m_emulator->limitedAt(addressKey(a)); }

// Probes the current scenario from outside the emulator and returns the problems joined by "; ",
// or an empty string. It sends real echoes and resets the counters at the end, so counts from
// before the call are lost.
std::string Lab::selfCheck()
{
    std::string problems;
    auto problem = [&](const std::string& text) { problems += (problems.empty() ? "" : "; ") + text; };

    if (rawEcho(addressKey("127.0.0.1"), 64, 1000).type != 0)
        problem("loopback does not answer echoes");
    if (ipv6Available() && rawEcho(addressKey("::1"), 64, 1000).type != 129)
        problem("IPv6 loopback does not answer echoes");
    for (const auto& route : m_scenario.routes) {
        const Node& dest = route.destination;
        const bool v6 = isV6(dest.address);
        // One problem per IPv6 route says enough; probing it and resolving its names would only
        // add more failures.
        if (v6 && !ipv6Available()) {
            problem(dest.address + ": the lab has no IPv6 (" + ipv6UnavailableReason() + ")");
            continue;
        }
        // Only a destination meant to reply, and whose loss does not drop(1), is probed. The wait
        // grows with its delay: 250 ms gives 1250 ms. The reply must be type 129 for IPv6 or 0 for
        // IPv4.
        if (dest.answer.kind == Answer::Kind::EchoReply && !dest.loss.drops(1) &&
            rawEcho(addressKey(dest.address), 64, 1000 + int(dest.delayMs)).type != (v6 ? 129 : 0))
            problem(dest.address + " does not answer echoes");
        if (!route.hops.empty()) {
            const Node& first = route.hops.front();
            if (first.answer.kind == Answer::Kind::IcmpError && !first.loss.drops(1)) {
                // A TTL of 1 runs out at the first hop, so the answer has to come from that hop's
                // address and not from the destination.
                RawAnswer a = rawEcho(addressKey(dest.address), 1, 1000 + int(first.delayMs));
                if (a.type < 0 || a.from != addressKey(first.address))
                    problem(first.address + " does not answer at TTL 1 on the way to " + dest.address);
            }
        }
        auto names = [&](const Node& node) {
            if (node.names.empty())
                return;
            addrinfo hints{};
            // Limits the lookup to the node's own family, since in a dual-stack scenario the same
            // name has an address in each.
            hints.ai_family = isV6(node.address) ? AF_INET6 : AF_INET;
            addrinfo* found = nullptr;
            if (getaddrinfo(node.names.front().c_str(), nullptr, &hints, &found) != 0) {
                problem(node.names.front() + " does not resolve");
                return;
            }
            char text[INET6_ADDRSTRLEN] = {};
            if (found->ai_family == AF_INET6)
                inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_addr, text, sizeof text);
            else
                inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
            // Compares keys, not texts, so two spellings of one IPv6 address count as equal. Only
            // the first address found is looked at.
            if (addressKey(text) != addressKey(node.address))
                problem(node.names.front() + " resolves elsewhere");
            freeaddrinfo(found);
        };
        for (const auto& hop : route.hops)
            names(hop);
        names(dest);
    }
    // The probes above were counted like any others; without this a test would start with requests
    // it did not send.
    m_emulator->resetCounters();
    return problems;
}

EchoAnswer sendEcho(std::string_view destination, int ttl, int timeoutMs)
{
    RawAnswer a = rawEcho(addressKey(destination), ttl, timeoutMs);
    EchoAnswer out;
    out.type = a.type;
    out.code = a.code;
    // With no answer, from is left untouched, so an all-zero key is not shown as an address.
    if (a.type >= 0)
        out.from = addressText(a.from);
    return out;
}

// Turns text into the key used for comparing and counting. Dotted IPv4 and its ::ffff: spelling
// give the same key. Text that is neither IPv4 nor IPv6 gives an all-zero key, the same one as
// "::".
Address addressKey(std::string_view text)
{
    Address a{};
    const std::string s(text);
    in_addr v4{};
    if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
        a[10] = a[11] = 0xff;
        std::memcpy(a.data() + 12, &v4, 4);
    } else if (inet_pton(AF_INET6, s.c_str(), a.data()) != 1) {
        a = Address{};
    }
    return a;
}

std::string sixOf(std::string_view v4)
{
    in_addr in{};
    if (inet_pton(AF_INET, std::string(v4).c_str(), &in) != 1)
        return std::string(v4);
    uint8_t bytes[16] = {0x20, 0x01, 0x0d, 0xb8};
    std::memcpy(bytes + 12, &in, 4);
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, bytes, text, sizeof text);
    return text;
}

namespace {

bool inDocumentationRange(std::string_view a)
{
    return a.rfind("192.0.2.", 0) == 0 || a.rfind("198.51.100.", 0) == 0 || a.rfind("203.0.113.", 0) == 0;
}

}  // namespace

// Converts the addresses of the routes but leaves the names alone, so a name leads to the IPv6
// counterpart. Hosts entries outside the documentation ranges, such as loopback ones, keep their
// address.
Scenario sixOf(const Scenario& scenario)
{
    Scenario s = scenario;
    for (Route& route : s.routes) {
        route.destination.address = sixOf(route.destination.address);
        for (Node& hop : route.hops)
            hop.address = sixOf(hop.address);
    }
    for (HostsEntry& entry : s.hosts)
        if (inDocumentationRange(entry.address))
            entry.address = sixOf(entry.address);
    return s;
}

Scenario dualStack(const Scenario& scenario)
{
    Scenario s = scenario;
    const Scenario six = sixOf(scenario);
    s.routes.insert(s.routes.end(), six.routes.begin(), six.routes.end());
    // Entries that sixOf left as IPv4 are already in s, so only the IPv6 ones are added.
    for (const HostsEntry& entry : six.hosts)
        if (isV6(entry.address))
            s.hosts.push_back(entry);
    return s;
}

bool ipv6Available() { return available() && ipv6Reason().empty(); }
const std::string& ipv6UnavailableReason() { return ipv6Reason(); }

std::string enter()
{
    Outcome& o = outcome();
    if (!o.entered) {
        // Set before building, so a failed attempt is not repeated: later calls return the same
        // reason instead of unsharing the namespaces again.
        o.entered = true;
        o.reason = build(o.lab);
        if (!o.reason.empty())
            o.lab.reset();
    }
    return o.reason;
}

// Also false before enter has been called, when unavailableReason is still empty.
bool available() { return outcome().lab != nullptr; }
const std::string& unavailableReason() { return outcome().reason; }
// Valid only while available() is true; otherwise there is no Lab to dereference.
Lab& lab() { return *outcome().lab; }

}  // namespace tarvelin::netlab
