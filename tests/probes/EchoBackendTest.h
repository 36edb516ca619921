// A fixture for tests that send echoes: the test network must be up, and each test runs once
// with the datagram backend and once with the raw backend.
#pragma once

#include "netlab/NetLabTest.h"
#include "engine/Engine.h"
#include "probes/EchoProbe.h"
#include "probes/EchoSocket.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>
#include <thread>

namespace tarvelin::test {

class EchoBackendTest : public netlab::LabTest, public ::testing::WithParamInterface<EchoBackend> {
protected:
    EchoBackend backend() const { return GetParam(); }
    // What a probe of this run is handed: the run's backend, the system's resolver.
    ProbeContext context() const { return {GetParam(), nullptr}; }
    EngineSeams seams() const
    {
        EngineSeams s;
        s.backend = GetParam();
        return s;
    }
};

inline std::string backendName(const ::testing::TestParamInfo<EchoBackend>& info)
{
    switch (info.param) {
    case EchoBackend::Datagram: return "Datagram";
    case EchoBackend::Raw: return "Raw";
    case EchoBackend::Automatic: return "Automatic";
    }
    return "Unknown";
}

// How the echo facility is taken away for a test: no datagram ICMP sockets for any group
// (PingGroupRange("1 0")) and no CAP_NET_RAW for the thread (withoutRawCapability).
// Sets ping_group_range for the test's time and puts the lab's value back after.
class PingGroupRange final {
public:
    explicit PingGroupRange(const char* range) { write(range); }
    ~PingGroupRange() { write("0 2147483647"); }

private:
    static void write(const char* range)
    {
        const int fd = open("/proc/sys/net/ipv4/ping_group_range", O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_GT(::write(fd, range, strlen(range)), 0);
        close(fd);
    }
};

// Runs fn on a thread of its own without CAP_NET_RAW (capabilities belong to a thread).
template <typename Fn>
void withoutRawCapability(Fn fn)
{
    std::thread t([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
        data[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
        ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
        fn();
    });
    t.join();
}

// The same for both families as well: each test runs with both backends over IPv4 and over IPv6,
// against the lab's IPv4 scenario or its IPv6 twin (netlab::sixOf). at() gives a lab IPv4
// address in the family of the run.
struct EchoCase {
    EchoBackend backend;
    bool v6;
};

class EchoFamilyTest : public netlab::LabTest, public ::testing::WithParamInterface<EchoCase> {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        if (IsSkipped())
            return;
        if (v6() && !netlab::ipv6Available())
            GTEST_SKIP() << "the test network has no IPv6: " << netlab::ipv6UnavailableReason();
    }

    bool v6() const { return GetParam().v6; }
    EchoBackend backend() const { return GetParam().backend; }
    ProbeContext context() const { return {GetParam().backend, nullptr}; }
    EngineSeams seams() const
    {
        EngineSeams s;
        s.backend = GetParam().backend;
        return s;
    }
    std::string at(std::string_view v4) const { return v6() ? netlab::sixOf(v4) : std::string(v4); }
    netlab::Scenario family(const netlab::Scenario& s) const { return v6() ? netlab::sixOf(s) : s; }
    // Loopback of the run's family.
    const char* loopback() const { return v6() ? "::1" : "127.0.0.1"; }
};

inline std::string echoCaseName(const ::testing::TestParamInfo<EchoCase>& info)
{
    const char* backend = info.param.backend == EchoBackend::Raw ? "Raw" : "Datagram";
    return std::string(backend) + (info.param.v6 ? "V6" : "V4");
}

#define TARVELIN_INSTANTIATE_FOR_BOTH_FAMILIES(Fixture)                                           \
    INSTANTIATE_TEST_SUITE_P(                                                                     \
        Backends, Fixture,                                                                        \
        ::testing::Values(::tarvelin::test::EchoCase{::tarvelin::EchoBackend::Datagram, false},   \
                          ::tarvelin::test::EchoCase{::tarvelin::EchoBackend::Raw, false},        \
                          ::tarvelin::test::EchoCase{::tarvelin::EchoBackend::Datagram, true},    \
                          ::tarvelin::test::EchoCase{::tarvelin::EchoBackend::Raw, true}),        \
        ::tarvelin::test::echoCaseName)

#define TARVELIN_INSTANTIATE_FOR_BOTH_BACKENDS(Fixture)                                     \
    INSTANTIATE_TEST_SUITE_P(Backends, Fixture,                                          \
                             ::testing::Values(::tarvelin::EchoBackend::Datagram,        \
                                               ::tarvelin::EchoBackend::Raw),            \
                             ::tarvelin::test::backendName)

}  // namespace tarvelin::test
