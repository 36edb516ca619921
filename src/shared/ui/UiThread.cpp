// Posted calls onto the UI thread.
#include "shared/ui/UiThread.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <deque>
#include <mutex>

namespace tarvelin::ui {

namespace {

std::atomic<bool> g_shuttingDown{false};
// Counts shut-downs. A queued call runs only in the serving period it was queued in: after a
// shut-down its caller has been released and what fn refers to may be gone, even if a new
// window has started serving since.
std::atomic<unsigned> g_generation{0};

bool serving(unsigned generation)
{
    return !g_shuttingDown.load(std::memory_order_acquire) &&
           g_generation.load(std::memory_order_acquire) == generation;
}

// Jobs for the UI thread. They travel through this queue, whose lock orders their hand-over for
// every thread (and visibly so for ThreadSanitizer, which cannot see Qt's own locks); the event
// posted for them carries nothing.
struct JobQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
};

JobQueue& jobQueue()
{
    static JobQueue queue;
    return queue;
}

void runQueuedJobs()
{
    JobQueue& queue = jobQueue();
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.jobs.empty())
                return;
            job = std::move(queue.jobs.front());
            queue.jobs.pop_front();
        }
        job();
    }
}

void enqueue(std::function<void()> job)
{
    {
        std::lock_guard lock(jobQueue().mutex);
        jobQueue().jobs.push_back(std::move(job));
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), &runQueuedJobs, Qt::QueuedConnection);
}

}  // namespace

bool isUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

bool uiShuttingDown() { return g_shuttingDown.load(std::memory_order_acquire); }

void postToUi(std::function<void()> fn)
{
    const unsigned generation = g_generation.load(std::memory_order_acquire);
    if (uiShuttingDown() || QCoreApplication::instance() == nullptr)
        return;
    enqueue([fn = std::move(fn), generation] {
        if (serving(generation))
            fn();
    });
}

void shutDownUi()
{
    if (!g_shuttingDown.exchange(true, std::memory_order_acq_rel))
        g_generation.fetch_add(1, std::memory_order_acq_rel);
}

void startUi() { g_shuttingDown.store(false, std::memory_order_release); }

void resetUiForTests() { startUi(); }

}  // namespace tarvelin::ui
