// Makes a status line readable by assistive tools: what the label shows becomes its accessible
// name, and a new text is announced with the accessibility event for a changed name. Command
// texts are announced at once; the polling texts, which change with every row visited, at most
// once per interval so that they do not flood a screen reader.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

class QLabel;

namespace tarvelin {

class StatusAnnouncer final : public QObject {
public:
    // Shortest time between two announcements of polling texts.
    static constexpr std::chrono::milliseconds kPollingInterval{3000};

    // Announces for label; a child of label, so it goes with it. The label's accessible name is
    // set to what it shows now. heard: called with every text announced, beside the
    // accessibility event (which Qt delivers only through a platform's accessibility bridge).
    explicit StatusAnnouncer(QLabel* label, std::function<void(const QString&)> heard = {});

    // Shows text on the label at once. urgent (a command's text): the accessible name follows
    // and is announced now; a pending polling text is dropped, it is older. Not urgent (a polling
    // text): announced now when the last announcement is an interval old, else the latest such
    // text is announced by a single-shot timer when the interval is over.
    void setText(const QString& text, bool urgent);

    // The interval for polling texts (tests use a short one).
    void setPollingInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    // The text the accessible name now holds, and whether a polling text waits for its turn.
    QString announcedText() const { return m_announced; }
    bool hasPending() const { return m_timer.isActive(); }

private:
    void announce(QString text, bool again);  // a copy: the text may be m_pending, which it clears

    QLabel* m_label;                                 // the status line's label (the parent)
    std::function<void(const QString&)> m_heard;     // told of every announcement, may be empty
    QTimer m_timer;                                  // single shot: delivers m_pending
    QString m_pending;                               // latest polling text not yet announced
    QString m_announced;                             // what assistive tools were last told
    std::chrono::milliseconds m_interval = kPollingInterval;
    std::chrono::steady_clock::time_point m_lastAnnounced{};  // epoch: nothing announced yet
    bool m_everAnnounced = false;
};

}  // namespace tarvelin
