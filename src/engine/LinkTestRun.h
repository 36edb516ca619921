// The Link Test as an engine operation: what it is asked to do, what it asks the user, and the
// sequence itself (ping, thirty echoes, the grade; on a poor grade and the user's yes, the trace,
// fifteen echoes per hop, the diagnosis and the report).
#pragma once

#include "diagnosis/Diagnosis.h"
#include "diagnosis/LinkFigures.h"
#include "results/ResultRow.h"
#include "shared/ProbeSettings.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvelin {

class CancelSignal;
class Engine;

inline constexpr int kLinkTestBasicEchoes = 30;  // echoes to the tested host before the grade
inline constexpr int kLinkTestHopEchoes = 15;    // echoes per hop in the extended diagnostics
// A longer basic test sends ten echoes a second for its duration, at most this long.
inline constexpr std::chrono::seconds kLinkTestLongest{300};
inline constexpr std::chrono::milliseconds kLinkTestLongerPace{100};

// The probe settings a Link Test always runs with, whatever the user's are (only the address
// family is the user's).
ProbeSettings linkTestProbeSettings(AddressFamily family = AddressFamily::Automatic);

struct LinkTestRequest {
    std::string host;  // the server's host name or address
    ProbeSettings settings = linkTestProbeSettings();
    // Caps every wait of the test (the basic poll, the trace, the extended poll); 0: the bounds the
    // settings give, which only something gone wrong can reach.
    std::chrono::milliseconds waitLimit{0};
    // The basic test's length: 0 the quick test (thirty echoes); else ten echoes a second for
    // this long (at most kLinkTestLongest), so that lag that comes and goes shows, and the
    // verdict says in how many of its seconds the link was bad.
    std::chrono::seconds duration{0};
};

// The basic test could not start.
struct LinkTestFailure {
    std::string host;
    uint32_t outcome = 0;  // the Ping's StatusCode: 11021 no name, 11023 no echo socket, else no answer
};

// The grade of the basic test.
struct LinkTestVerdict {
    std::string host;        // the tested host as its row names it
    int rating = 7;          // 0 excellent .. 6 extremely poor, 7 no reply
    std::string ratingName;
    std::string remark;      // the rating's remark, may be empty
    bool poor = false;       // below average or worse: the extended diagnostics are offered
    LinkFigures figures;     // the basic test's average, worst, loss and jitter
    // "Link to X is average: 38 ms average, 95 ms worst, 3 % lost, jitter 4.1 ms.  "
    std::string text() const { return verdictText(host, ratingName, figures); }
    // On a poor grade, which figure made it so ("What made it poor: the loss (12 % lost)."); else empty.
    std::string cause() const { return gradeCauseText(rating, ratingName, figures); }
};

// What the extended diagnostics found.
struct LinkTestResults {
    std::string host;                  // the host the test was asked to test
    std::string report;                // the diagnostic report, "hop figure|recipient|body"
    Diagnosis diagnosis;               // of the whole route
    std::vector<ResultRow> weakHosts;  // the hosts rated below average or worse, route order
};

// The user's side of a Link Test. Called on the test's thread; a call may wait for the user,
// and must give up as soon as giveUp fires (the test was stopped or the program is closing).
class LinkTestAnswers {
public:
    virtual ~LinkTestAnswers() = default;
    // The basic test could not start.
    virtual void cannotStart(const LinkTestFailure& failure, const CancelSignal& giveUp) = 0;
    // The grade. True asks for the extended diagnostics, which run only on a poor grade.
    virtual bool verdict(const LinkTestVerdict& verdict, const CancelSignal& giveUp) = 0;
    // The extended diagnostics' results; returns when the user is done with them.
    virtual void results(const LinkTestResults& results, const CancelSignal& giveUp) = 0;
};

}  // namespace tarvelin
