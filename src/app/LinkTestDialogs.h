// What the window shows the user during a Link Test, and waits for: its message boxes and the
// results dialog. The window's implementation runs them on the UI thread (LinkTestUi); a test
// hands in its own.
#pragma once

#include "diagnosis/Diagnosis.h"
#include "results/ResultRow.h"

#include <string>
#include <vector>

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
    // The Extended Link Diagnostics Results dialog over the report, listing the weak hosts, with
    // the diagnosis of the whole route; returns when it closes (or at once when giveUp fires).
    virtual void showResults(const std::string& report, const Diagnosis& diagnosis,
                             const std::vector<ResultRow>& weakHosts, const CancelSignal& giveUp) = 0;
};

}  // namespace tarvelin
