// The Link Test without a window (`--link-test SERVER`): the engine's Link Test, whose questions
// are answered from the command line (or a terminal prompt) and whose results become text. It
// never opens a mail program and never saves settings.
#pragma once

#include "engine/Engine.h"
#include "results/ResultRow.h"

#include <atomic>
#include <cstdint>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tarvelin {

struct ConsoleLinkTestResult;

struct ConsoleLinkTestRequest {
    std::string hostBoxText;  // as the HostBox would hold it (a game server entry or a host)
    AddressFamily family = AddressFamily::Automatic;  // the user's choice of family
    ProbeKind probe;          // the game server's port when its entry names one, else ICMP echo
    bool extended = false;    // run the extended diagnostics on a poor grade without asking
    std::chrono::seconds duration{0};  // the basic test's length: 0 the quick test (30 echoes)
    // Asks the user the question (on a terminal); null: nobody to ask, the answer is No.
    std::function<bool(const std::string& question)> ask;
    // Told the grade as soon as the basic test has it, before any question is asked.
    std::function<void(const ConsoleLinkTestResult& graded)> graded;
    // A short line on what the test does now ("echo 12 of 30"), for a progress display.
    std::function<void(const std::string& line)> progress;
};

struct ConsoleLinkTestResult {
    bool graded = false;          // the basic test ended with a grade
    int rating = 7;               // 0 excellent .. 6 extremely poor, 7 no reply
    std::string ratingName;
    std::string verdict;          // "Link to X is Y: its figures."
    uint32_t failure = 0;         // the Ping's outcome when the test could not start
    std::string failureText;      // its message
    bool extendedRun = false;     // the extended diagnostics ran to the results
    std::string host;             // the host the test names in its results (from the HostBox)
    std::vector<ResultRow> weakHosts;  // what the results dialog lists, in route order
    std::vector<std::string> weakHostFindings;  // each weak host's finding, as its column shows it
    std::string finding;          // the finding sentence above the dialog's list
    std::string reportBody;       // the diagnostic report's body, CR LF as the mail has it
    bool interrupted = false;     // Ctrl-C ended it
    std::string lastStatus;       // the status line at the end
    ProbeKind probe;              // what the test's probes sent
};

// Runs the test on an engine of its own; stop (Ctrl-C) stops it within its current wait.
ConsoleLinkTestResult runConsoleLinkTest(const ConsoleLinkTestRequest& request, const std::atomic<bool>& stop,
                                         const EngineSeams& seams = {});

// The text of a result for standard output: the grade and the verdict, then the extended
// diagnostics and the report's body when they ran. The two parts alone: the grade is printed as
// soon as it is known, the diagnostics at the end.
std::string formatLinkTestResult(const ConsoleLinkTestResult& result);
std::string formatLinkTestGrade(const ConsoleLinkTestResult& result);
std::string formatLinkTestDiagnostics(const ConsoleLinkTestResult& result);

// Exit code and the one-line error for standard error (empty when none).
struct LinkTestOutcome {
    int exitCode = 0;
    std::string error;
};
LinkTestOutcome consoleLinkTestOutcome(const ConsoleLinkTestResult& result);

}  // namespace tarvelin
