// ReportWindow: the window state of a run without a window. Keeps the values as WindowState
// does, and lets the report's thread wait for the next change and learn a trace's completion
// code, which a window shows only as a status text.
#pragma once

#include "app/WindowState.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace tarvelin {

class ReportWindow final : public WindowState {
public:
    ReportWindow();
    // Ends a trace still running while this object can take its completion, then stops listening.
    ~ReportWindow() override;

    // Counts the changes so far; waitForChange returns once the count differs from seen or
    // after at most limit.
    uint64_t changes() const;
    void waitForChange(uint64_t seen, std::chrono::milliseconds limit) const;

    // The completion code of the last trace, once its worker has reported it.
    std::optional<uint16_t> completion() const;
    void forgetCompletion();

    void postCompletion(uint16_t code) override;

private:
    void changed();

    mutable std::mutex m_waitMutex;
    mutable std::condition_variable m_changed;
    uint64_t m_changes = 0;                 // raised by every change of the state or the results
    std::optional<uint16_t> m_completion;   // the last trace's code, set before the state's own
};

}  // namespace tarvelin
