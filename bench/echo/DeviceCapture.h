// The round trips as the emulated route really made them: a packet socket on the emulator's TUN
// device stamps every echo request on its way in and every echo reply on its way out (kernel
// stamps), and pairs them by destination, identifier and sequence number; ICMP and ICMPv6 alike. This is the true delay
// a prober's figure is held against: the emulator's nominal delay plus its own wake-ups.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace tarvelin::bench {

class DeviceCapture final {
public:
    // Opens the packet socket on the device and starts the reading thread. ok() tells whether it
    // could (root, the device present).
    explicit DeviceCapture(const std::string& device);
    ~DeviceCapture();
    DeviceCapture(const DeviceCapture&) = delete;
    DeviceCapture& operator=(const DeviceCapture&) = delete;

    bool ok() const { return m_fd >= 0; }
    const std::string& error() const { return m_error; }

    // Forgets every echo seen so far.
    void clear();
    // Round trips (microseconds) of the echoes answered since the last clear() to one
    // destination (either family), in the order the requests were sent. Waits up to a second for
    // `expected` answers: the reading thread may lag behind a prober that has already ended.
    std::vector<double> roundTrips(const std::string& destination, size_t expected);

private:
    void run();
    using Address = std::array<uint8_t, 16>;  // IPv4 as IPv4-mapped
    std::vector<double> answered(const Address& destination);

    struct Echo {
        int64_t sentNs = 0;
        int64_t answeredNs = -1;  // -1: no reply yet
        uint64_t order = 0;
    };
    using Key = std::tuple<Address, uint16_t, uint16_t>;  // destination, identifier, sequence

    int m_fd = -1;
    int m_wake = -1;
    std::string m_error;
    std::mutex m_mutex;
    std::map<Key, Echo> m_echoes;
    uint64_t m_order = 0;
    std::thread m_thread;
};

}  // namespace tarvelin::bench
