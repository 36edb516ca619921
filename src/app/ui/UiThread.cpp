// Cross-thread calls onto the UI thread.
#include "app/ui/UiThread.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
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

// One pending call. Shared between the caller and the posted event, so either may go first.
struct PendingCall {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool ran = false;
    std::exception_ptr error;
};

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
    // The event runs on the UI thread, where shut-down is also decided: if it finds the UI shut
    // down, the caller has been (or will be) released and fn's captures may be gone, so it
    // does not touch fn at all.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [pending, &fn, generation] {
            bool ran = false;
            if (serving(generation)) {
                ran = true;
                try {
                    fn();
                } catch (...) {
                    pending->error = std::current_exception();
                }
            }
            {
                std::lock_guard lock(pending->mutex);
                pending->finished = true;
                pending->ran = ran;
            }
            pending->done.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(pending->mutex);
    while (!pending->finished) {
        pending->done.wait_for(lock, std::chrono::milliseconds(20));
        if (!pending->finished && !serving(generation))
            return false;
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
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [fn = std::move(fn), generation] {
            if (serving(generation))
                fn();
        },
        Qt::QueuedConnection);
}

void waitServing(const std::function<bool()>& condition)
{
    const bool onUi = isUiThread() && QCoreApplication::instance() != nullptr;
    while (!condition()) {
        if (onUi)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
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
