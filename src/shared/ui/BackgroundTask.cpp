// The worker thread of a waiting command and its hand-back to the UI thread.
#include "shared/ui/BackgroundTask.h"

#include "shared/ui/UiThread.h"

#include <QCursor>
#include <QGuiApplication>

namespace tarvelin {

BackgroundTask::BackgroundTask(QObject* parent) : QObject(parent) {}

BackgroundTask::~BackgroundTask()
{
    *m_self = nullptr;  // a finish() posted meanwhile finds nobody
    m_cancel.fire();
    if (m_thread.joinable())
        m_thread.join();
    if (m_running)
        QGuiApplication::restoreOverrideCursor();
}

bool BackgroundTask::start(std::function<void(const CancelSignal& cancel)> work, std::function<void()> finished)
{
    if (m_running)
        return false;
    if (m_thread.joinable())
        m_thread.join();  // an earlier task whose finish() has run: its thread is at its end
    m_cancel.reset();
    m_finished = std::move(finished);
    m_running = true;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_thread = std::thread([this, work = std::move(work)] {
        try {
            work(m_cancel);
        } catch (...) {
            // A command that failed inside has already said so on the status line, or says
            // nothing; the window goes on either way.
        }
        // Through the UI thread's own queue (a hand-over the thread checker can follow). The
        // task may be gone when the call runs: it looks itself up first.
        ui::postToUi([self = m_self] {
            if (*self)
                (*self)->finish();
        });
    });
    return true;
}

void BackgroundTask::finish()
{
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
    QGuiApplication::restoreOverrideCursor();
    emit workDone();
    if (auto finished = std::exchange(m_finished, {}))
        finished();
    emit ended();
}

}  // namespace tarvelin
