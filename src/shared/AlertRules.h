// AlertRules: when the monitor's alerts about a watched host are raised and cleared. A value, as
// ProbeSettings is: the settings file and the Options dialog keep it, the command line may go
// over it for a run, and the alerts are handed it.
#pragma once

#include <cstdint>

namespace tarvelin {

struct AlertRules {
    // A probe is bad when it is lost or answered this late or later; 0: only losses are bad.
    uint32_t slowMs = 200;
    int badInARow = 3;        // bad probes in a row that raise the alert of a bad spell
    int goodInARow = 5;       // good probes in a row that clear it
    // The loss alert: raised when the probes lost, out of the last lossWindow, reach this share
    // (at least one probe); cleared when at most half as many are. 0: no loss alert.
    int lossPercent = 5;
    int lossWindow = 100;

    friend bool operator==(const AlertRules&, const AlertRules&) = default;
};

// The rules' numbers one by one, for the settings file, the Options dialog and the command line.
enum class AlertField { SlowMs, BadInARow, GoodInARow, LossPercent, LossWindow };
inline constexpr AlertField kAlertFields[] = {AlertField::SlowMs, AlertField::BadInARow, AlertField::GoodInARow,
                                              AlertField::LossPercent, AlertField::LossWindow};

inline uint32_t alertValue(const AlertRules& rules, AlertField field)
{
    switch (field) {
    case AlertField::SlowMs:
        return rules.slowMs;
    case AlertField::BadInARow:
        return static_cast<uint32_t>(rules.badInARow);
    case AlertField::GoodInARow:
        return static_cast<uint32_t>(rules.goodInARow);
    case AlertField::LossPercent:
        return static_cast<uint32_t>(rules.lossPercent);
    case AlertField::LossWindow:
        return static_cast<uint32_t>(rules.lossWindow);
    }
    return 0;
}

inline void setAlertValue(AlertRules& rules, AlertField field, uint32_t value)
{
    switch (field) {
    case AlertField::SlowMs:
        rules.slowMs = value;
        return;
    case AlertField::BadInARow:
        rules.badInARow = static_cast<int>(value);
        return;
    case AlertField::GoodInARow:
        rules.goodInARow = static_cast<int>(value);
        return;
    case AlertField::LossPercent:
        rules.lossPercent = static_cast<int>(value);
        return;
    case AlertField::LossWindow:
        rules.lossWindow = static_cast<int>(value);
        return;
    }
}

// Lost probes of a window that raise the loss alert: lossPercent of lossWindow, rounded up, at
// least one. 0 when the loss alert is off.
inline int lossAlertRaiseCount(const AlertRules& rules)
{
    if (rules.lossPercent <= 0 || rules.lossWindow <= 0)
        return 0;
    const int count = (rules.lossPercent * rules.lossWindow + 99) / 100;
    return count < 1 ? 1 : count;
}

// Lost probes of a window at or under which a raised loss alert clears: half the raise count.
inline int lossAlertClearCount(const AlertRules& rules) { return lossAlertRaiseCount(rules) / 2; }

}  // namespace tarvelin
