// The one way for other threads to reach widgets: run a call on the UI thread and wait for it.
// Called on the UI thread, a call runs directly (a blocking cross-thread call from the UI thread
// to itself would deadlock). Once the UI shuts down, waiting callers are released and later
// calls are dropped, so a worker never waits for a UI thread that is gone.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace tarvelin::ui {

bool isUiThread();

// Runs fn on the UI thread and waits for it. Returns false when fn did not run because the UI
// is shutting down. An exception thrown by fn is rethrown to the caller.
bool callOnUi(const std::function<void()>& fn);

// The same for a call with a result; a neutral value (R{}) when the UI is shutting down.
template <class F>
auto callOnUiFor(F&& fn) -> std::invoke_result_t<F>
{
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>) {
        callOnUi(std::forward<F>(fn));
    } else {
        std::optional<R> result;
        callOnUi([&] { result.emplace(fn()); });
        return result ? std::move(*result) : R{};
    }
}

// Queues fn to run on the UI thread later (a posted message); dropped after shut-down.
void postToUi(std::function<void()> fn);

// Waits until condition() holds. On the UI thread the wait serves the pending cross-thread
// calls and posted events (never user input) so that a worker blocked in a call can get on.
void waitServing(const std::function<bool()>& condition);

// Called on the UI thread when the main window goes: releases waiting callers, drops new calls.
void shutDownUi();
bool uiShuttingDown();
// Called when a main window is built: calls are served again after an earlier window's
// shut-down. Calls queued before that shut-down stay dropped.
void startUi();
// Tests that build several windows in one process start serving again (the same as startUi).
void resetUiForTests();

}  // namespace tarvelin::ui
