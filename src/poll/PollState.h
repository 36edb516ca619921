// PollState: the four shared words that steer the poll thread. No lock guards them; each is an
// aligned 32-bit atomic, read and written whole.
#pragma once

#include <atomic>
#include <cstdint>

namespace tarvelin {

struct PollState {
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kRunning = 1;

    std::atomic<int32_t> Mode{kIdle};     // idle or running; written by TogglePolling
    std::atomic<int32_t> CurrentRow{0};   // row the poll thread is on; the stop's handshake marker
    std::atomic<int32_t> FirstRow{0};     // first row of the poll range
    std::atomic<int32_t> LastRow{-1};     // last row of the range, -1 = to the end of the list

    bool running() const { return Mode.load() == kRunning; }
};

// The program's one PollState.
PollState& pollState();

}  // namespace tarvelin
