// CancelSignal: a one-shot "stop waiting" flag that a blocking network wait can poll() on beside
// its socket, so Stop Poll, Abort Trace and closing the window end a wait at once instead of
// sitting out the time-out. One side fires it (any thread); the waiting side adds fd() to its
// poll set and checks fired(). reset() arms it again for the next operation.
#pragma once

#include <atomic>
#include <chrono>

namespace tarvelin {

class CancelSignal final {
public:
    CancelSignal();
    ~CancelSignal();
    CancelSignal(const CancelSignal&) = delete;
    CancelSignal& operator=(const CancelSignal&) = delete;

    // Wakes every wait on fd() and makes fired() true until reset(). Any thread, any number of
    // times.
    void fire();
    bool fired() const { return m_fired.load(std::memory_order_acquire); }
    // Arms the signal again (the owner, between operations; no wait may be running on it).
    void reset();
    // Readable (POLLIN) once fired; -1 when no descriptor could be had (then only fired() tells).
    int fd() const { return m_fd; }
    // Sleeps for duration unless the signal fires first; true when it has fired.
    bool waitFor(std::chrono::milliseconds duration) const;

private:
    int m_fd = -1;                  // eventfd, readable while fired
    std::atomic<bool> m_fired{false};
};

}  // namespace tarvelin
