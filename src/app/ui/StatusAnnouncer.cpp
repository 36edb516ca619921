// The status line's text for assistive tools, with polling texts held back to one per interval.
#include "app/ui/StatusAnnouncer.h"

#include <QAccessible>
#include <QLabel>

namespace tarvelin {

StatusAnnouncer::StatusAnnouncer(QLabel* label, std::function<void(const QString&)> heard)
    : QObject(label), m_label(label), m_heard(std::move(heard))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { announce(m_pending, false); });
    // A label without an accessible name reads its text, and announces every change of it
    // itself; a name of its own keeps the announcements in our hands.
    m_announced = label->text();
    label->setAccessibleName(m_announced);
    label->setAccessibleDescription(QString());
}

void StatusAnnouncer::setText(const QString& text, bool urgent)
{
    m_label->setText(text);
    if (urgent) {
        m_timer.stop();
        m_pending.clear();
        announce(text, true);
        return;
    }
    m_pending = text;
    if (m_timer.isActive())
        return;  // the timer brings the latest text
    const auto since = std::chrono::steady_clock::now() - m_lastAnnounced;
    if (!m_everAnnounced || since >= m_interval) {
        announce(text, false);
        return;
    }
    m_timer.start(std::chrono::duration_cast<std::chrono::milliseconds>(m_interval - since) +
                  std::chrono::milliseconds(1));
}

void StatusAnnouncer::announce(QString text, bool again)
{
    m_pending.clear();
    m_lastAnnounced = std::chrono::steady_clock::now();
    m_everAnnounced = true;
    // A command's text is worth hearing again (a second Ping that succeeds); a polling text that
    // did not change is not.
    if (text == m_announced && !again)
        return;
    m_announced = text;
    m_label->setAccessibleName(text);
    QAccessibleEvent event(m_label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    if (m_heard)
        m_heard(text);
}

}  // namespace tarvelin
