// CancelSignal over an eventfd: one descriptor that poll() reports readable once fired.
#include "shared/CancelSignal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace tarvelin {

CancelSignal::CancelSignal() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CancelSignal::~CancelSignal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CancelSignal::fire()
{
    m_fired.store(true, std::memory_order_release);
    if (m_fd >= 0) {
        const uint64_t one = 1;
        // Only fails when the counter would overflow, i.e. it is readable already.
        [[maybe_unused]] const ssize_t n = ::write(m_fd, &one, sizeof one);
    }
}

bool CancelSignal::waitFor(std::chrono::milliseconds duration) const
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + duration;
    while (!fired()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        // Without a descriptor the flag is looked at in short steps.
        const int step = m_fd >= 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : static_cast<int>(std::min<long long>(left, 20));
        pollfd entry{m_fd, POLLIN, 0};
        if (::poll(&entry, m_fd >= 0 ? 1 : 0, step) < 0 && errno != EINTR)
            return fired();
    }
    return true;
}

void CancelSignal::reset()
{
    m_fired.store(false, std::memory_order_release);
    if (m_fd >= 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(m_fd, &count, sizeof count);  // drains it
    }
}

}  // namespace tarvelin
