// DesktopNotifier: the alerts as the desktop's notifications (the freedesktop notification
// service on the session bus, through QtDBus). A raised alert shows a critical notification; its
// clearing replaces it (replaces_id) with a normal one; a withdrawn alert's notification is
// closed. The calls run on a thread of the notifier's own, started when there is something to send
// and ended when it is sent, so the probing threads never wait for the bus; no bus, no
// notification service or one that hangs is a quiet fallback: the notices are dropped.
// Needs a QCoreApplication (the window's or the console's) while it lives.
#pragma once

#include "monitor/AlertNotifier.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tarvelin {

class DesktopNotifier final : public AlertNotifier {
public:
    // busAddress: a D-Bus address ("unix:path=..."); empty: the session bus of the environment.
    // callLimit: how long one call may wait for the service's answer (on the notifier's thread).
    explicit DesktopNotifier(std::string busAddress = {},
                             std::chrono::milliseconds callLimit = std::chrono::milliseconds(2000));
    // Sends what is queued for at most one call's limit more (a withdrawn alert's closing), drops
    // the rest and ends its thread.
    ~DesktopNotifier() override;
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    // Queues the notice and returns at once. When the bus lags far behind, the oldest notices
    // beyond kMaxQueued are dropped.
    void notify(const AlertNotice& notice) override;

    // Waits until every notice queued so far has been sent or dropped; false when limit passed
    // first.
    bool waitUntilSent(std::chrono::milliseconds limit);

    static constexpr size_t kMaxQueued = 64;

private:
    struct Memory;
    class Bus;
    void run();

    const std::string m_address;
    const std::chrono::milliseconds m_callLimit;
    std::unique_ptr<Memory> m_memory;  // the sending threads' one after the other
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<AlertNotice> m_queue;
    bool m_sending = false;   // a thread is at work on the queue
    bool m_stopping = false;
    std::optional<std::chrono::steady_clock::time_point> m_giveUp;  // once stopping
    std::thread m_thread;     // the one at work, or the last one, done
};

// The notification's body for a notice, in the window's language: "Atlantic (203.0.113.10) is
// losing probes: 3 in a row". Plain text; markup: escaped for a server that reads markup.
std::string notificationBody(const AlertNotice& notice, bool markup);

}  // namespace tarvelin
