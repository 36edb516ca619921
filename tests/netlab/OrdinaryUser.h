// OrdinaryUser: the calling thread, and the threads it starts, run as an ordinary user (uid and
// gid 65534, nobody / nogroup) without capabilities for the object's lifetime, inside the test
// network: what a player's Tarvelin may do without privileges. Root stays the saved id, so the
// thread takes its ids back at the end. Raw system calls, as the C library's set*id() functions
// would change every thread of the process.
#pragma once

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace tarvelin::netlab {

class OrdinaryUser final {
public:
    static constexpr unsigned kUser = 65534;

    OrdinaryUser()
    {
        if (::getresuid(&m_uid[0], &m_uid[1], &m_uid[2]) != 0 || ::getresgid(&m_gid[0], &m_gid[1], &m_gid[2]) != 0)
            return;
        const int n = ::getgroups(0, nullptr);
        m_groups.resize(size_t(std::max(n, 0)));
        if (n < 0 || ::getgroups(n, m_groups.data()) != n)
            return;
        m_dropped = ::syscall(SYS_setgroups, 0, nullptr) == 0 &&
                    ::syscall(SYS_setresgid, kUser, kUser, m_gid[2]) == 0 &&
                    ::syscall(SYS_setresuid, kUser, kUser, m_uid[2]) == 0;
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;
    ~OrdinaryUser()
    {
        // The effective uid first: back to root it brings the capabilities that the rest needs.
        EXPECT_EQ(::syscall(SYS_setresuid, m_uid[0], m_uid[1], m_uid[2]), 0);
        EXPECT_EQ(::syscall(SYS_setresgid, m_gid[0], m_gid[1], m_gid[2]), 0);
        EXPECT_EQ(::syscall(SYS_setgroups, m_groups.size(), m_groups.data()), 0);
    }

    // Whether the thread now runs as kUser without CAP_NET_RAW.
    bool dropped() const
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        return m_dropped && ::geteuid() == kUser && ::getegid() == kUser &&
               ::syscall(SYS_capget, &header, data) == 0 &&
               (data[CAP_NET_RAW / 32].effective & (1u << (CAP_NET_RAW % 32))) == 0;
    }

private:
    uid_t m_uid[3] = {};
    gid_t m_gid[3] = {};
    std::vector<gid_t> m_groups;
    bool m_dropped = false;
};

}  // namespace tarvelin::netlab
