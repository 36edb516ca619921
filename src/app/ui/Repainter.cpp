// Repaints: the widgets follow the state, at most every kRepaintMs, and not while unseen.
#include "app/ui/Repainter.h"

#include "shared/ui/UiThread.h"

#include <QTimer>
#include <QWidget>

namespace tarvelin {

namespace {

// The shortest time between two repaints. A change after a quiet spell shows at once; a stream
// of them (polling at full speed) is shown 10 times a second: figures that change faster cannot
// be read anyway, and painting the list is most of what a shown window costs while it polls,
// beside a game.
constexpr int kRepaintMs = 100;

}  // namespace

Repainter::Repainter(QWidget* window, std::function<void()> paint)
    : QObject(window), m_window(window), m_paint(std::move(paint)), m_notice(std::make_shared<Notice>())
{
    m_notice->repainter = this;
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Repainter::schedule);
    m_sinceRepaint.start();
}

Repainter::~Repainter()
{
    const std::lock_guard lock(m_notice->mutex);
    m_notice->repainter = nullptr;
}

std::function<void()> Repainter::notifier()
{
    return [notice = m_notice] {
        if (notice->pending.exchange(true))
            return;  // a repaint is on its way and will see this change too
        // Through the UI thread's own queue, whose hand-over the thread checker can follow; the
        // repainter is looked up when the call runs, so one gone by then is left alone.
        ui::postToUi([notice] {
            const std::lock_guard lock(notice->mutex);
            if (Repainter* repainter = notice->repainter)
                repainter->schedule();
        });
    };
}

void Repainter::schedule()
{
    if (m_timer->isActive())
        return;
    if (!seen()) {
        // The notice stays pending, so writers post nothing more until the window is back.
        m_repaintWhenShown = true;
        return;
    }
    const qint64 since = m_sinceRepaint.elapsed();
    if (since >= kRepaintMs)
        repaint();
    else
        m_timer->start(static_cast<int>(kRepaintMs - since));
}

bool Repainter::seen() const { return m_window->isVisible() && !m_window->isMinimized(); }

void Repainter::shown()
{
    if (seen() && std::exchange(m_repaintWhenShown, false))
        repaintNow();
}

void Repainter::repaintNow()
{
    m_timer->stop();
    repaint();
}

void Repainter::repaint()
{
    // Cleared before reading: a change from now on posts the next repaint.
    m_notice->pending.store(false);
    m_repaintWhenShown = false;
    m_sinceRepaint.restart();
    m_paint();
}

}  // namespace tarvelin
