// What the monitor's alerts tell: a notice when an alert about a watched host is raised, cleared
// or withdrawn, and who hears of it (AlertNotifier: standard error, the desktop's notifications).
#pragma once

#include "shared/AlertRules.h"
#include "shared/IpAddress.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace tarvelin {

enum class AlertKind : uint8_t {
    BadSpell,  // bad probes in a row (lost or late), cleared by good ones in a row
    Loss,      // the share of probes lost over the last few (AlertRules::lossWindow)
};

enum class AlertChange : uint8_t {
    Raised,
    Cleared,
    Withdrawn,  // watching ended while it was raised: nothing is known of it any more
};

struct AlertNotice {
    AlertChange change = AlertChange::Raised;
    AlertKind kind = AlertKind::BadSpell;
    std::string target;   // the watched host as the user named it
    IpAddress address;    // its address, as probed
    int64_t timeMs = 0;   // when the probe that changed it went out, ms since the epoch (UTC)
    AlertRules rules;     // what it was judged by
    // A bad spell raised: its probes, of them lost, and its slowest answer in ms (0: none).
    // A bad spell cleared: the good probes in a row.
    // The loss alert: its window's probes so far (count), of them lost.
    int count = 0;
    int lost = 0;
    uint32_t worstMs = 0;

    // The line standard error gets, without "tarvelin: " in front ("alert: 203.0.113.10: 3 bad
    // probes in a row (3 lost)"); empty for a withdrawn alert, of which nothing new is known.
    std::string text() const;

    friend bool operator==(const AlertNotice&, const AlertNotice&) = default;
};

// Who hears of the alerts. Told on the probing threads, in the order of each host's probes: an
// implementation only takes note and returns at once; it never waits for a terminal, a bus or
// a desktop.
class AlertNotifier {
public:
    virtual ~AlertNotifier() = default;
    virtual void notify(const AlertNotice& notice) = 0;
};

// Keeps the notices' lines for standard error until the thread that writes there takes them:
// the probing threads never wait on a full pipe (a slow journal).
class AlertLines final : public AlertNotifier {
public:
    void notify(const AlertNotice& notice) override;
    // The lines told since the last call, oldest first; when there are none, waits up to wait
    // for the first.
    std::vector<std::string> take(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

private:
    std::mutex m_mutex;
    std::condition_variable m_told;
    std::deque<std::string> m_lines;
};

// Tells each of several notifiers, in order.
class AlertFanOut final : public AlertNotifier {
public:
    explicit AlertFanOut(std::vector<AlertNotifier*> notifiers) : m_notifiers(std::move(notifiers)) {}
    void notify(const AlertNotice& notice) override
    {
        for (AlertNotifier* notifier : m_notifiers)
            notifier->notify(notice);
    }

private:
    std::vector<AlertNotifier*> m_notifiers;
};

}  // namespace tarvelin
