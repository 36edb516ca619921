// ReportWindow: change counting and the trace's completion code.
#include "report/ReportWindow.h"

namespace tarvelin {

ReportWindow::ReportWindow()
{
    setListener([this] { changed(); });
}

ReportWindow::~ReportWindow()
{
    dropTrace();
    setListener({});
}

void ReportWindow::changed()
{
    {
        std::lock_guard lock(m_waitMutex);
        ++m_changes;
    }
    m_changed.notify_all();
}

uint64_t ReportWindow::changes() const
{
    std::lock_guard lock(m_waitMutex);
    return m_changes;
}

void ReportWindow::waitForChange(uint64_t seen, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_waitMutex);
    m_changed.wait_for(lock, limit, [&] { return m_changes != seen; });
}

std::optional<uint16_t> ReportWindow::completion() const
{
    std::lock_guard lock(m_waitMutex);
    return m_completion;
}

void ReportWindow::forgetCompletion()
{
    std::lock_guard lock(m_waitMutex);
    m_completion.reset();
}

void ReportWindow::postCompletion(uint16_t code)
{
    // Kept before the state hears of it: once traceRunning() is false the code is known.
    {
        std::lock_guard lock(m_waitMutex);
        m_completion = code;
    }
    WindowState::postCompletion(code);
}

}  // namespace tarvelin
