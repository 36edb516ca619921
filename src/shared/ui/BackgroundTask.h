// A command that waits on the network (Ping, DNS lookup, Who is, the start or abort of a trace)
// runs here on a worker thread of its own, so the window keeps repainting and answering while
// it waits. The wait cursor stays up over the application while it runs; the continuation runs
// on the UI thread once the work is done. One task at a time.
#pragma once

#include "shared/CancelSignal.h"

#include <QObject>

#include <functional>
#include <memory>
#include <thread>

namespace tarvelin {

class BackgroundTask final : public QObject {
    Q_OBJECT
public:
    explicit BackgroundTask(QObject* parent = nullptr);
    // Cancels the work and waits for its thread (the network waits wake at the cancel); the
    // continuation does not run.
    ~BackgroundTask() override;

    // Runs work(cancel) on a worker thread, then finished() on the UI thread. False (and nothing
    // runs) while an earlier task has not finished.
    bool start(std::function<void(const CancelSignal& cancel)> work, std::function<void()> finished = {});
    bool running() const { return m_running; }
    // Asks the running work to end at once; its continuation still runs.
    void cancel() { m_cancel.fire(); }

signals:
    // On the UI thread once the work is done, before the continuation: the window shows what
    // the work wrote before anything else happens.
    void workDone();
    // After the continuation, on the UI thread.
    void ended();

private:
    void finish();

    // This task as the posted finish() finds it: null once the task is gone (UI thread only).
    std::shared_ptr<BackgroundTask*> m_self = std::make_shared<BackgroundTask*>(this);
    CancelSignal m_cancel;
    std::thread m_thread;
    std::function<void()> m_finished;
    bool m_running = false;  // UI thread only
};

}  // namespace tarvelin
