// Repainter: when the window shows what changed. Changes are told from any thread (a notice,
// posted to the UI thread, never awaited); the window repaints at once after a quiet spell, at
// most every 100 ms in a stream of changes, and not at all while it cannot be seen (hidden, or
// minimised behind the game): it catches up when shown again.
#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QTimer;
class QWidget;

namespace tarvelin {

class Repainter final : public QObject {
public:
    // window: whose visibility counts; paint: brings its widgets up to date (UI thread).
    Repainter(QWidget* window, std::function<void()> paint);
    ~Repainter() override;

    // A change notice (any thread): a repaint is due.
    std::function<void()> notifier();
    // Repaints now (UI thread).
    void repaintNow();
    // The window was shown or restored (UI thread): catches up with what changed meanwhile.
    void shown();

private:
    // The notices reach the repainter through this, also while it goes: once repainter is null
    // they are dropped.
    struct Notice {
        std::mutex mutex;
        Repainter* repainter = nullptr;    // guarded by mutex
        std::atomic<bool> pending{false};  // a repaint is posted and has not started yet
    };

    void schedule();
    void repaint();
    bool seen() const;

    QWidget* m_window;
    std::function<void()> m_paint;
    std::shared_ptr<Notice> m_notice;
    QTimer* m_timer = nullptr;
    QElapsedTimer m_sinceRepaint;
    bool m_repaintWhenShown = false;  // changes came while nothing of the window could be seen
};

}  // namespace tarvelin
