// The Link Test: grades the link to the chosen server and, on a poor grade, runs the extended
// diagnostics. Runs on a thread of its own, one test at a time.
#pragma once

#include "linktest/Diagnosis.h"

#include <chrono>
#include <string>

namespace tarvelin {

class WindowPort;

// What the Link Test asks the UI thread to show, waiting for the answer.
class LinkTestDialogs {
public:
    virtual ~LinkTestDialogs() = default;
    // Warning: OK with the warning icon, for a test that could not run.
    enum class Box { Ok, YesNoInformation, Warning };
    // Returns true for Yes (and for OK).
    virtual bool messageBox(const std::string& caption, const std::string& text, Box kind) = 0;
    // The Extended Link Diagnostics Results dialog over the report, with the diagnosis of the
    // route (all of its hops); returns when it closes.
    virtual void showResults(const std::string& report, const Diagnosis& diagnosis) = 0;
    // True once the widgets are going away; every wait of the test ends then.
    virtual bool shuttingDown() const { return false; }
};

// Starts a Link Test unless one runs; returns at once. False when one was already running.
// window and dialogs must stay valid until the test has ended (EndLinkTest makes sure).
bool startLinkTest(WindowPort& window, LinkTestDialogs& dialogs);
bool linkTestRunning();
// Asks a running test to stop (the user pressed Stop Test); returns at once, false when none
// runs. The test ends within its current wait, gives back the user's settings and the controls,
// and says "Link Test stopped".
bool stopLinkTest();
// Asks a running test to end and waits for its thread (the program is closing). On the UI
// thread the wait keeps serving the test's requests to the window.
void endLinkTest();
// True from EndLinkTest or StopLinkTest until the next start: the dialogs stop waiting for the
// user.
bool linkTestCancelRequested();

// Tests: caps every wait of the test (echo counts, the trace) at limit, so that the bounded
// ends can be reached quickly; zero restores the bounds the settings give.
void setLinkTestWaitLimitForTests(std::chrono::milliseconds limit);

}  // namespace tarvelin
