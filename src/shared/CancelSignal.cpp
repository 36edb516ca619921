// CancelSignal over an eventfd: one descriptor that poll() reports readable once fired.
#include "shared/CancelSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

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

void CancelSignal::reset()
{
    m_fired.store(false, std::memory_order_release);
    if (m_fd >= 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(m_fd, &count, sizeof count);  // drains it
    }
}

}  // namespace tarvelin
