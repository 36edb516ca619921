// The route emulator: a thread that reads the IPv4 and IPv6 packets the kernel routes into a TUN
// device and answers echo requests (ICMP or ICMPv6), UDP datagrams and TCP SYNs as the scenario's
// routers and destinations would.
#pragma once

#include "netlab/NetLab.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace tarvelin::netlab {

class RouteEmulator final {
public:
    // Takes ownership of tunFd (an IFF_TUN | IFF_NO_PI device) and starts the thread.
    explicit RouteEmulator(int tunFd);
    ~RouteEmulator();
    RouteEmulator(const RouteEmulator&) = delete;
    RouteEmulator& operator=(const RouteEmulator&) = delete;

    void setScenario(const Scenario& scenario);  // also zeroes the counters
    void resetCounters();
    uint32_t requestsAt(const Address& address) const;
    uint32_t requestsTo(const Address& address) const;
    uint32_t totalRequests() const;
    uint32_t limitedAt(const Address& address) const;

private:
    using Clock = std::chrono::steady_clock;

    struct CompiledNode {
        Address address{};
        Clock::duration delay{};
        Loss loss;
        Loss slow;                    // these requests wait slowDelay instead of delay
        Clock::duration slowDelay{};
        Answer answer;
        bool answersPing = true;
        Node::OwnEchoes ownEchoes;
        std::map<uint16_t, PortState> udpPorts;
        std::map<uint16_t, PortState> tcpPorts;
        RateLimit icmpLimit;
    };
    // A node's ICMP rate limit in use.
    struct Bucket {
        double tokens = 0;
        Clock::time_point filled;
    };
    struct CompiledRoute {
        CompiledNode destination;
        std::vector<CompiledNode> hops;
        Decoy decoy = Decoy::None;
        Answer decoyError;
    };
    struct Pending {
        Clock::time_point due;
        uint64_t order = 0;  // keeps answers of equal due time in the order they were made
        std::vector<uint8_t> packet;
        bool operator>(const Pending& other) const
        {
            return due != other.due ? due > other.due : order > other.order;
        }
    };

    void run();
    void handlePacket(const uint8_t* data, size_t size, Clock::time_point now);
    void schedule(Clock::time_point due, std::vector<uint8_t> packet);
    // Whether the node's rate limit lets one more ICMP error go now (and takes it).
    bool takeToken(const CompiledNode& node, Clock::time_point now);

    int m_fd = -1;    // the TUN device
    int m_wake = -1;  // eventfd that ends the thread's wait
    std::atomic<bool> m_stop{false};

    mutable std::mutex m_mutex;                        // guards everything below but m_pending
    std::vector<CompiledRoute> m_routes;
    std::map<Address, size_t> m_routeByDestination;   // address -> route index
    std::map<Address, std::pair<size_t, size_t>> m_routeByHop;  // address -> (route, hop)
    std::map<Address, uint32_t> m_seenAt;
    std::map<Address, uint32_t> m_seenTo;
    std::map<Address, Bucket> m_buckets;
    std::map<Address, uint32_t> m_limited;
    uint32_t m_total = 0;

    // Answers waiting for their time; the emulator thread's alone.
    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> m_pending;
    uint64_t m_order = 0;
    uint16_t m_ipId = 1;

    std::thread m_thread;  // last: starts once everything above is ready
};

}  // namespace tarvelin::netlab
