// Cross-thread calls onto the UI thread.
#include "app/ui/UiThread.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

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

// One pending call. Shared between the caller and the queued job, so either may go first.
struct PendingCall {
    std::mutex mutex;
    std::condition_variable done;
    bool started = false;    // the UI thread runs fn: the caller waits for its end, whatever happens
    bool abandoned = false;  // the caller gave up before fn started: it never starts
    bool finished = false;
    bool ran = false;
    std::exception_ptr error;
};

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

bool callOnUi(const std::function<void()>& fn)
{
    if (isUiThread()) {
        fn();
        return true;
    }
    const unsigned generation = g_generation.load(std::memory_order_acquire);
    if (uiShuttingDown())
        return false;

    auto pending = std::make_shared<PendingCall>();
    // The job runs on the UI thread, where shut-down is also decided. If it finds the UI shut
    // down, or the caller gone, it does not touch fn at all: fn's captures may be gone.
    enqueue([pending, &fn, generation] {
        {
            std::lock_guard lock(pending->mutex);
            if (pending->abandoned || !serving(generation)) {
                pending->finished = true;
                pending->done.notify_all();
                return;
            }
            pending->started = true;
        }
        try {
            fn();
        } catch (...) {
            std::lock_guard lock(pending->mutex);
            pending->error = std::current_exception();
        }
        {
            std::lock_guard lock(pending->mutex);
            pending->finished = true;
            pending->ran = true;
        }
        pending->done.notify_all();
    });

    std::unique_lock lock(pending->mutex);
    while (!pending->finished) {
        pending->done.wait_for(lock, std::chrono::milliseconds(20));
        if (!pending->finished && !pending->started && !serving(generation)) {
            pending->abandoned = true;
            return false;
        }
    }
    if (pending->error)
        std::rethrow_exception(pending->error);
    return pending->ran;
}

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

void waitServing(const std::function<bool()>& condition)
{
    const bool onUi = isUiThread() && QCoreApplication::instance() != nullptr;
    while (!condition()) {
        if (onUi) {
            // The cross-thread calls are run here directly, not only through their posted event:
            // inside the handler of a posted event (a queued close, say), the GLib dispatcher
            // does not deliver events that were already queued behind it, so a worker's call
            // queued then would never be served and the wait would never end.
            runQueuedJobs();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
        }
        if (condition())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void shutDownUi()
{
    if (!g_shuttingDown.exchange(true, std::memory_order_acq_rel))
        g_generation.fetch_add(1, std::memory_order_acq_rel);
}

void startUi() { g_shuttingDown.store(false, std::memory_order_release); }

void resetUiForTests() { startUi(); }

}  // namespace tarvelin::ui
