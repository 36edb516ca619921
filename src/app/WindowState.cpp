// WindowState: the window's values behind one lock.
#include "app/WindowState.h"

#include "app/CommandIds.h"
#include "shared/OutsideText.h"

#include <algorithm>
#include <utility>

namespace tarvelin {

// Holds the window's values behind one recursive mutex and tells a single listener when they may
// have changed. Most setters go through change(), which edits the state under the lock; batch()
// groups several such calls, and leave() closes both. A depth counter, guarded by the same mutex,
// makes nested calls count as one change, so the listener runs once, after the outermost call has
// released the lock. Readers get copies, which later changes do not touch.
WindowState::WindowState() = default;

WindowState::~WindowState() = default;

void WindowState::setListener(std::function<void()> listener)
{
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

// Marks the state changed whatever fn did, so the listener is called even when a setter stores the
// value already there.
template <class F>
void WindowState::change(F&& fn)
{
    std::unique_lock lock(m_mutex);
    ++m_depth;
    fn();
    m_changed = true;
    leave(lock);
}

// Holds the lock throughout fn, so no other thread sees or alters a half-applied group. Setters
// called inside fn lock again on the same thread, which needs the recursive mutex. Three setters
// inside give one listener call; none give no call.
void WindowState::batch(const std::function<void()>& fn)
{
    std::unique_lock lock(m_mutex);
    ++m_depth;
    try {
        fn();
    } catch (...) {
        // Without this the depth would stay above zero and no later change would reach the
        // listener.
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
    std::function<void()> listener = m_listener;
    // Flag and listener are taken before unlocking, as other threads may change both afterwards.
    // The listener runs unlocked, so it can wait for another thread that needs this state.
    lock.unlock();
    if (changed && listener)
        listener();
}

WindowState::View WindowState::view() const
{
    std::lock_guard lock(m_mutex);
    return m_view;
}

void WindowState::touch()
{
    change([] {});
}

void WindowState::setHostBoxText(const std::string& text)
{
    // Bypasses change(), so new edit text does not call the listener.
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
        m_view.hostEntries.push_back({cutText(entry.text), entry.tag, entry.probe});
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
    // A button nobody has switched yet counts as enabled.
    return it == m_view.buttonEnabled.end() || it->second;
}

void WindowState::setButtonImage(int command, int image)
{
    change([&] { m_view.buttonImage[command] = image; });
}

int WindowState::buttonImage(int command)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_view.buttonImage.find(command);
    return it == m_view.buttonImage.end() ? -1 : it->second;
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
        // Shrinking the range pulls the position along: 80 of 100 becomes 50 when the maximum
        // drops to 50.
        m_view.progressPosition = std::clamp(m_view.progressPosition, 0, int(maximum));
    });
}

void WindowState::setProgressPosition(int position)
{
    // A position beyond the range stops at its end instead of being ignored.
    change([&] { m_view.progressPosition = std::clamp(position, 0, int(m_view.progressMaximum)); });
}

}  // namespace tarvelin
