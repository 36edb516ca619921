// WindowState: the window's values behind one lock, and the trace rows and completion.
#include "app/WindowState.h"

#include "shared/CommandIds.h"
#include "shared/HostList.h"
#include "shared/RowText.h"
#include "commands/HostCommand.h"

#include <algorithm>
#include <utility>

namespace tarvelin {

WindowState::WindowState() = default;

WindowState::~WindowState() { dropTrace(); }

void WindowState::setListener(std::function<void()> listener)
{
    std::lock_guard lock(m_mutex);
    m_listener = listener;
    m_results.setListener(std::move(listener));
}

template <class F>
void WindowState::change(F&& fn)
{
    std::unique_lock lock(m_mutex);
    ++m_depth;
    fn();
    m_changed = true;
    leave(lock);
}

void WindowState::batch(const std::function<void()>& fn)
{
    std::unique_lock lock(m_mutex);
    ++m_depth;
    try {
        fn();
    } catch (...) {
        leave(lock);
        throw;
    }
    leave(lock);
}

void WindowState::leave(std::unique_lock<std::recursive_mutex>& lock)
{
    if (--m_depth > 0)
        return;
    const bool changed = std::exchange(m_changed, false);
    std::vector<std::shared_ptr<TraceRequest>> retired = std::move(m_retired);
    m_retired.clear();
    std::function<void()> listener = m_listener;
    lock.unlock();
    retired.clear();  // aborts and joins their workers, which may need the lock
    if (changed && listener)
        listener();
}

WindowState::View WindowState::view() const
{
    std::lock_guard lock(m_mutex);
    View v = m_view;
    v.traceRunning = m_trace && !m_traceCompleted;
    return v;
}

void WindowState::setHostBoxText(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_hostBoxText = cutText(text);
}

std::string WindowState::hostBoxText()
{
    std::lock_guard lock(m_mutex);
    return m_hostBoxText;
}

void WindowState::rememberHost(const std::string& text)
{
    change([&] {
        tarvelin::rememberHost(m_view.hostEntries, cutText(text));
        m_hostBoxText = m_view.hostEntries.front().text;
        m_view.hostSelected = 0;
        ++m_view.hostListVersion;
    });
}

bool WindowState::forgetHost(size_t index)
{
    bool removed = false;
    change([&] {
        removed = tarvelin::forgetHost(m_view.hostEntries, index);
        if (removed) {
            m_view.hostSelected = -1;
            ++m_view.hostListVersion;
        }
    });
    return removed;
}

std::vector<HostEntry> WindowState::hostEntries()
{
    std::lock_guard lock(m_mutex);
    return m_view.hostEntries;
}

void WindowState::appendHostEntry(const HostEntry& entry)
{
    change([&] {
        m_view.hostEntries.push_back({cutText(entry.text), entry.tag});
        m_view.hostSelected = -1;
        ++m_view.hostListVersion;
    });
}

void WindowState::setHostBoxEnabled(bool on)
{
    change([&] { m_view.hostBoxEnabled = on; });
}

void WindowState::setResultListEnabled(bool on)
{
    change([&] { m_view.resultListEnabled = on; });
}

void WindowState::setStatusText(const std::string& text)
{
    change([&] {
        m_view.statusText = text;
        ++m_view.statusVersion;
    });
}

std::string WindowState::statusText()
{
    std::lock_guard lock(m_mutex);
    return m_view.statusText;
}

void WindowState::enableButton(int command, bool on)
{
    change([&] { m_view.buttonEnabled[command] = on; });
}

bool WindowState::isButtonEnabled(int command)
{
    // Only the window's buttons have a state; any other id names no button.
    const bool known = command == cmd::kWebSite ||
                       std::find(std::begin(cmd::kCommandButtons), std::end(cmd::kCommandButtons), command) !=
                           std::end(cmd::kCommandButtons);
    if (!known)
        return false;
    std::lock_guard lock(m_mutex);
    const auto it = m_view.buttonEnabled.find(command);
    return it == m_view.buttonEnabled.end() || it->second;
}

void WindowState::setButtonImage(int command, int image)
{
    change([&] { m_view.buttonImage[command] = image; });
}

void WindowState::enableCommandButtons(bool on)
{
    change([&] {
        for (int command : cmd::kCommandButtons)
            m_view.buttonEnabled[command] = on;
    });
}

void WindowState::enableMenuItem(int command, bool on)
{
    change([&] { m_view.menuItemEnabled[command] = on; });
}

void WindowState::setProgressRange(uint16_t maximum)
{
    change([&] {
        m_view.progressMaximum = maximum;
        m_view.progressPosition = std::clamp(m_view.progressPosition, 0, int(maximum));
    });
}

void WindowState::setProgressPosition(int position)
{
    // A position beyond the range stops at its end instead of being ignored.
    change([&] { m_view.progressPosition = std::clamp(position, 0, int(m_view.progressMaximum)); });
}

void WindowState::setCurrentTrace(std::unique_ptr<TraceRequest> trace)
{
    if (!trace)
        return;
    change([&] {
        if (m_trace)
            m_retired.push_back(std::move(m_trace));
        m_trace = std::move(trace);
        m_traceCompleted = false;
        if (m_earlyCompletions > 0) {
            // Its completion has been handled already: the trace is over.
            --m_earlyCompletions;
            m_traceCompleted = true;
        }
    });
}

bool WindowState::traceRunning()
{
    std::lock_guard lock(m_mutex);
    return m_trace && !m_traceCompleted;
}

void WindowState::abortTrace()
{
    std::shared_ptr<TraceRequest> trace;
    {
        std::lock_guard lock(m_mutex);
        trace = m_trace;
    }
    if (trace)
        tarvelin::abortTrace(*trace);  // the worker posts its completion on the way out
}

void WindowState::dropTrace()
{
    std::shared_ptr<TraceRequest> trace;
    {
        std::lock_guard lock(m_mutex);
        trace = std::move(m_trace);
        m_traceCompleted = false;
    }
    trace.reset();  // aborts the worker if it still runs and joins it
}

void WindowState::deliverHop(const HopReport& hop) { onTraceHop(*this, hop); }

void WindowState::postCompletion(uint16_t code)
{
    batch([&] {
        onTraceCompletion(*this, code);
        if (m_trace && !m_traceCompleted)
            m_traceCompleted = true;
        else
            ++m_earlyCompletions;
    });
}

}  // namespace tarvelin
