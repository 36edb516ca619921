// How the Link Test's thread reaches the UI thread for a question to the user: a posted call.
// Nothing else waits for the UI thread; workers write the window's state instead. Once the UI
// shuts down, later and still queued calls are dropped, so a worker never waits for a UI thread
// that is gone.
#pragma once

#include <functional>

namespace tarvelin::ui {

bool isUiThread();

// Queues fn to run on the UI thread later (a posted message); dropped after shut-down.
void postToUi(std::function<void()> fn);

// Called on the UI thread when the main window goes: drops queued and new calls.
void shutDownUi();
bool uiShuttingDown();
// Called when a main window is built: calls are served again after an earlier window's
// shut-down. Calls queued before that shut-down stay dropped.
void startUi();
// Tests that build several windows in one process start serving again (the same as startUi).
void resetUiForTests();

}  // namespace tarvelin::ui
