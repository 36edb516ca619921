// What the window shows the user during a Link Test, and waits for: its message boxes and the
// results dialog. The window's implementation runs them on the UI thread (LinkTestUi); a test
// hands in its own.
#pragma once

#include "engine/LinkTestRun.h"

#include <string>

namespace tarvelin {

class CancelSignal;

class LinkTestDialogs {
public:
    virtual ~LinkTestDialogs() = default;
    // OK with the warning icon is for a test that could not run.
    enum class Box { Ok, YesNoInformation, Warning };
    // Returns true for Yes (and for OK); false at once when giveUp fires.
    virtual bool messageBox(const std::string& caption, const std::string& text, Box kind,
                            const CancelSignal& giveUp) = 0;
    // The Extended Link Diagnostics Results dialog: the weak hosts, the diagnosis of the whole
    // route, the report; returns when it closes (or at once when giveUp fires).
    virtual void showResults(const LinkTestResults& results, const CancelSignal& giveUp) = 0;
};

}  // namespace tarvelin
