// The alerts' lines for standard error, and the queue that keeps them for the writing thread.
#include "monitor/AlertNotifier.h"

namespace tarvelin {

// Words each alert notice as one line and queues it for a writer to collect. The wording is done
// before the mutex is taken, so notify() holds the lock only for the push, and take() empties the
// whole queue at once, oldest line first.
std::string AlertNotice::text() const
{
    const std::string host = address.text();
    const std::string limit = " the limit " + std::to_string(rules.slowMs) + " ms";
    switch (kind) {
    case AlertKind::BadSpell:
        if (change == AlertChange::Raised) {
            std::string line = "alert: " + host + ": " + std::to_string(count) + " bad probes in a row (";
            if (lost > 0)
                line += std::to_string(lost) + " lost";
            // With 3 bad probes, 1 lost, worstMs 250 and slowMs 200, the brackets hold "1 lost,
            // answers up to 250 ms, the limit 200 ms".
            if (worstMs > 0)
                line += std::string(lost > 0 ? ", " : "") + "answers up to " + std::to_string(worstMs) + " ms," + limit;
            return line + ")";
        }
        if (change == AlertChange::Cleared)
            return "cleared: " + host + " answered " + std::to_string(count) + " probes in a row" +
                   (rules.slowMs > 0 ? " within " + std::to_string(rules.slowMs) + " ms" : "");
        return {};
    case AlertKind::Loss:
        if (change == AlertChange::Raised)
            return "alert: " + host + ": " + std::to_string(lost) + " of the last " + std::to_string(count) +
                   " probes lost (the limit " + std::to_string(rules.lossPercent) + " %)";
        if (change == AlertChange::Cleared)
            return "cleared: " + host + " lost " + std::to_string(lost) + " of the last " + std::to_string(count) +
                   " probes";
        return {};
    }
    return {};
}

void AlertLines::notify(const AlertNotice& notice)
{
    std::string line = notice.text();
    // A withdrawn alert has no text, so it neither queues a blank line nor wakes the writer.
    if (line.empty())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_lines.push_back(std::move(line));
    }
    m_told.notify_all();
}

std::vector<std::string> AlertLines::take(std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_mutex);
    // Lines already queued return at once; a timeout gives an empty vector.
    m_told.wait_for(lock, wait, [this] { return !m_lines.empty(); });
    std::vector<std::string> lines(std::make_move_iterator(m_lines.begin()), std::make_move_iterator(m_lines.end()));
    // Cleared under the same lock as the move, so no line told in between is lost.
    m_lines.clear();
    return lines;
}

}  // namespace tarvelin
