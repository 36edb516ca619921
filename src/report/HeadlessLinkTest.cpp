// The Link Test's boxes and results dialog answered without widgets.
#include "report/HeadlessLinkTest.h"

#include "linktest/Diagnosis.h"

#include "linktest/DiagnosticReport.h"
#include "linktest/LinkTest.h"
#include "linktest/RatingNames.h"
#include "poll/PollEngine.h"
#include "report/ReportFormat.h"
#include "report/ReportWindow.h"
#include "report/RouteReport.h"
#include "report/RouteReportRunner.h"
#include "results/CellText.h"
#include "results/ResultsTable.h"
#include "shared/CommandIds.h"
#include "shared/HostList.h"
#include "shared/Options.h"
#include "shared/StatusCodes.h"
#include "shared/StringTable.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <thread>

namespace tarvelin {

namespace {

using namespace std::chrono_literals;

// Strips only spaces and line feeds, so a tab or carriage return at the end stays; a text of
// nothing but blanks comes back empty.
std::string withoutTrailingBlanks(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// The test's questions and its results dialog. Called on the Link Test's thread.
class HeadlessDialogs final : public LinkTestDialogs {
public:
    // Both references are kept, not copied, so the window and the request must outlive this
    // object.
    HeadlessDialogs(ReportWindow& window, const HeadlessLinkTestRequest& request)
        : m_window(window), m_request(request)
    {
    }

    // Turns a box into fields of the result and returns the answer to it. The lock is held
    // throughout, also while the request's ask runs, so result() waits until the question is
    // answered.
    bool messageBox(const std::string&, const std::string& text, Box kind) override
    {
        std::lock_guard lock(m_mutex);
        if (kind == Box::Warning) {
            // The basic test could not start; the status line holds the Ping's outcome.
            m_result.failureText = m_window.statusText();
            // The code is worked back from the text just stored, so the status line must be read
            // first.
            m_result.failure = failureOf(m_result.failureText);
            return true;
        }
        // The verdict's box: the tested host's row is still the list's first.
        const std::optional<ResultRow> tested = m_window.results().row(0);
        m_result.graded = true;
        // With no row in the list, -1 goes through normalizedRating like any other icon value.
        m_result.rating = normalizedRating(tested ? tested->icon : -1);
        m_result.ratingName = ratingName(m_result.rating);
        // The verdict is the text's first line; without a line feed, find gives npos and substr
        // takes the whole text.
        m_result.verdict = withoutTrailingBlanks(text.substr(0, text.find('\n')));
        if (kind != Box::YesNoInformation)
            return true;
        // An extended request answers yes without asking; after it, a request without an ask
        // function answers no.
        if (m_request.extended)
            return true;
        if (!m_request.ask)
            return false;
        // Skips the verdict line and the blank lines after it: "Good.\n\nGo on?" asks "Go on?".
        // Without a line feed the search starts at npos and finds nothing, so the whole text is
        // asked.
        const size_t question = text.find_first_not_of('\n', text.find('\n'));
        return m_request.ask(question == std::string::npos ? text : text.substr(question));
    }

    void showResults(const std::string& report, const Diagnosis& diagnosis) override
    {
        std::lock_guard lock(m_mutex);
        m_result.extendedRun = true;
        m_result.reportBody = std::string(parseReport(report).body);
        m_result.weakHosts = m_window.results().rows();  // the list keeps the weak hosts alone now
        m_result.finding = findingSentence(diagnosis);
        // One finding is pushed per weak host, even an empty one, so both lists share their
        // indexes; linkTestText relies on that.
        m_result.weakHostFindings.clear();
        for (const ResultRow& row : m_result.weakHosts)
            m_result.weakHostFindings.push_back(hopFindingText(diagnosis, row.hop, row.address));
    }

    HeadlessLinkTestResult result() const
    {
        std::lock_guard lock(m_mutex);
        return m_result;
    }

private:
    // Compares the status line with the message of each known code. Any other text counts as a
    // timeout, so a change in the wording of statusMessage must reach the status line too.
    static uint32_t failureOf(const std::string& status)
    {
        for (uint32_t code : {kStatusDnsLookupFailed, kStatusGeneralFailure})
            if (status == statusMessage(code))
                return code;
        return kStatusTimedOut;
    }

    ReportWindow& m_window;
    const HeadlessLinkTestRequest& m_request;
    mutable std::mutex m_mutex;
    HeadlessLinkTestResult m_result;
};

// The poll thread and a test that may still run, both ended before the window goes.
class LinkTestThreads final {
public:
    explicit LinkTestThreads(ReportWindow& window) { startPollThread(window); }
    ~LinkTestThreads()
    {
        // The test ends before the poll thread; the other way round, a test still running would be
        // left without it.
        endLinkTest();
        stopPollThread();
    }
    LinkTestThreads(const LinkTestThreads&) = delete;
    LinkTestThreads& operator=(const LinkTestThreads&) = delete;
};

// Simple mode, whatever the settings file says: it is the mode in which the test tells every
// outcome in a box (Advanced mode keeps a good verdict and a failure to the status line).
class SimpleMode final {
public:
    // The old value is saved before the option is overwritten, and the destructor puts it back on
    // every way out.
    SimpleMode() : m_saved(options().get(OptionId::Advanced)) { options().set(OptionId::Advanced, 0); }
    ~SimpleMode() { options().set(OptionId::Advanced, m_saved); }
    SimpleMode(const SimpleMode&) = delete;
    SimpleMode& operator=(const SimpleMode&) = delete;

private:
    uint16_t m_saved;
};

}  // namespace

// Runs the test to its end on the calling thread. The declaration order matters: the threads go
// first, then the option is restored, and the dialogs and window go last, as the threads use both.
HeadlessLinkTestResult runHeadlessLinkTest(const HeadlessLinkTestRequest& request, const std::atomic<bool>& stop)
{
    ReportWindow window;
    window.setHostBoxText(request.hostBoxText);
    HeadlessDialogs dialogs(window, request);
    const SimpleMode simple;
    bool interrupted = false;
    {
        // This inner block joins the test's end to its brace, so the result below is read only
        // after LinkTestThreads has shut everything down.
        LinkTestThreads threads(window);
        if (startLinkTest(window, dialogs)) {
            while (linkTestRunning()) {
                // The stop is passed on once; the loop then keeps waiting until the test itself
                // reports that it has ended.
                if (stop.load() && !interrupted) {
                    stopLinkTest();
                    interrupted = true;
                }
                // The wait is bounded because neither the stop flag nor the end of the test need
                // count as a window change; both are looked at again after 50 ms at the latest.
                const uint64_t seen = window.changes();
                window.waitForChange(seen, 50ms);
            }
        }
    }
    HeadlessLinkTestResult result = dialogs.result();
    result.host = readHostBox(request.hostBoxText);
    result.interrupted = interrupted;
    result.lastStatus = window.statusText();
    return result;
}

namespace {

// Every line made safe for a terminal: the text carries host names from outside.
std::string terminalLines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        // Line feeds are kept away from terminalText and added back here. For "a\nb" the pieces
        // are 0 to 1 and 2 to 3, and the last gets no line feed as the text had none.
        const size_t end = std::min(text.find('\n', at), text.size());
        out += terminalText(text.substr(at, end - at));
        if (end < text.size())
            out += '\n';
        at = end + 1;
    }
    return out;
}

std::string linkTestText(const HeadlessLinkTestResult& result)
{
    std::string out;
    if (result.graded) {
        out += "Grade: " + result.ratingName + " (" + std::to_string(result.rating) + ")\n";
        out += result.verdict + "\n";
    }
    if (!result.extendedRun)
        return out;
    // The results dialog's sentence, without its advice on the list's context menu.
    const std::string top = formatText(text::kResultsTop, {result.host});
    // If the advice is not in the sentence, find gives npos and the sentence stays whole.
    out += "\n" + top.substr(0, top.find("  Right-click")) + "\n";
    if (!result.finding.empty())
        out += result.finding + "\n";
    if (result.weakHosts.empty())
        out += "  (none)\n";
    for (size_t i = 0; i < result.weakHosts.size(); ++i) {
        const ResultRow& row = result.weakHosts[i];
        std::string line = "  " + hostNameCell(row.hostName) + "  " + row.address.text() + "  " +
                           ratingName(normalizedRating(row.icon));
        if (i < result.weakHostFindings.size() && !result.weakHostFindings[i].empty())
            line += "  " + result.weakHostFindings[i];
        out += line + "\n";
    }
    out += "\n";
    for (char c : result.reportBody)
        if (c != '\r')
            out += c;
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    return out;
}

}  // namespace

std::string formatLinkTestResult(const HeadlessLinkTestResult& result)
{
    return terminalLines(linkTestText(result));
}

LinkTestOutcome headlessLinkTestOutcome(const HeadlessLinkTestResult& result)
{
    // An interruption outranks a grade that was already given, so this check comes first.
    if (result.interrupted)
        return {exitcode::kInterrupted, "interrupted: " + result.lastStatus};
    if (!result.graded) {
        if (result.failure == kStatusDnsLookupFailed || result.failure == kStatusGeneralFailure)
            return {exitcode::kCannotProbe, probeFailureText(result.host, result.failure)};
        if (result.failure != 0)
            return {exitcode::kNoAnswer, result.host + " did not answer (" + result.failureText + ")"};
        return {exitcode::kNoAnswer, "the Link Test ended without a grade: " + result.lastStatus};
    }
    // Higher ratings are worse here: one past kLastSatisfactory gives the no-answer exit code with
    // an empty message, although the host was graded.
    if (result.rating > kLastSatisfactory)
        return {exitcode::kNoAnswer, {}};
    return {};
}

}  // namespace tarvelin
