// The Link Test on the console: the engine's test with answers from the command line.
#include "console/LinkTestVerb.h"

#include "console/ReportFormat.h"
#include "console/ReportVerb.h"
#include "console/RouteReport.h"
#include "diagnosis/DiagnosticReport.h"
#include "diagnosis/RatingNames.h"
#include "engine/MessageText.h"
#include "results/CellText.h"
#include "shared/HostList.h"
#include "shared/StatusCodes.h"
#include "shared/StringTable.h"

#include <algorithm>
#include <mutex>
#include <string_view>

namespace tarvelin {

namespace {

using namespace std::chrono_literals;

// Takes off spaces and line feeds only; gradeText puts a single line feed back after the verdict.
std::string withoutTrailingBlanks(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// The test's questions and results, and the last status it said. Called on the test's thread.
class ConsoleAnswers final : public LinkTestAnswers, public EngineListener {
public:
    ConsoleAnswers(const ConsoleLinkTestRequest& request, std::string host, int firstHop, int maxHops)
        : m_request(request), m_host(std::move(host)), m_firstHop(firstHop), m_maxHops(maxHops)
    {
    }

    void cannotStart(const LinkTestFailure& failure, const CancelSignal&) override
    {
        // Holds the failure code beside its text: consoleLinkTestOutcome chooses the exit code by
        // the number and prints the text.
        const std::lock_guard lock(m_mutex);
        m_result.failure = failure.outcome;
        m_result.failureText = std::string(statusMessage(failure.outcome));
    }

    bool verdict(const LinkTestVerdict& verdict, const CancelSignal&) override
    {
        // A copy made under the lock goes to the callback after the lock is released. The
        // callbacks must run unlocked, because ask may wait on a person for long, and
        // onEngineEvent and result() need the same mutex meanwhile.
        ConsoleLinkTestResult graded;
        {
            const std::lock_guard lock(m_mutex);
            m_result.graded = true;
            m_result.rating = verdict.rating;
            m_result.ratingName = verdict.ratingName;
            m_result.verdict = withoutTrailingBlanks(verdict.text());
            // Set here already, since gradeText reads the probe and may be called from the graded
            // callback, well before runConsoleLinkTest fills in the final result.
            m_result.probe = m_request.probe;
            graded = m_result;
        }
        // The grade is on the screen before the question about it.
        if (m_request.graded)
            m_request.graded(graded);
        // Nothing to ask when the grade is not poor or when the command line has agreed
        // beforehand, so ask is called for a poor grade without the extended option only.
        if (!verdict.poor || m_request.extended)
            return true;
        if (!m_request.ask)
            return false;
        std::string question(loadString(sid::kExtendedOffer));
        // Leading line feeds go, so that the question follows the cause directly. If the text
        // holds nothing else, the search gives npos and erase empties the string, which is
        // harmless.
        question.erase(0, question.find_first_not_of('\n'));
        if (const std::string cause = verdict.cause(); !cause.empty())
            question = cause + "\n" + question;
        return m_request.ask(question);
    }

    void results(const LinkTestResults& results, const CancelSignal&) override
    {
        const std::lock_guard lock(m_mutex);
        m_result.extendedRun = true;
        m_result.reportBody = std::string(parseReport(results.report).body);
        m_result.weakHosts = results.weakHosts;
        m_result.finding = findingSentence(results.diagnosis);
        // One finding is pushed for each weak host, an empty one too, so that entry i here belongs
        // to weakHosts[i]. diagnosticsText pairs the two lists by index.
        m_result.weakHostFindings.clear();
        for (const ResultRow& row : results.weakHosts)
            m_result.weakHostFindings.push_back(hopFindingText(results.diagnosis, row.hop, row.address));
    }

    void onEngineEvent(const EngineEvent& event) override
    {
        // The line is made under the lock, as progressLine reads and moves m_phase, but it is told
        // after the unlock so that a slow display does not hold the mutex.
        std::string line;
        {
            const std::lock_guard lock(m_mutex);
            // A status message is not shown as progress; the latest one is kept for the error
            // lines of a test that was interrupted or ended without a grade.
            if (const auto* e = std::get_if<StatusEvent>(&event))
                m_lastStatus = messageText(e->message);
            else
                line = progressLine(event);
        }
        if (!line.empty() && m_request.progress)
            m_request.progress(line);
    }

    ConsoleLinkTestResult result() const
    {
        const std::lock_guard lock(m_mutex);
        // The last status lives outside m_result and is joined to the copy here, so the copies
        // given to the graded callback do not carry it.
        ConsoleLinkTestResult r = m_result;
        r.lastStatus = m_lastStatus;
        return r;
    }

private:
    // Where the test is, from its operations' events (with the lock held); empty when the line
    // stays as it is.
    std::string progressLine(const EngineEvent& event)
    {
        const std::string basic = "Link Test of " + m_host + ": ";
        const std::string extended = "Extended diagnostics of " + m_host + ": ";
        if (const auto* e = std::get_if<StartedEvent>(&event)) {
            switch (e->kind) {
            case OperationKind::Ping:
                return basic + "pinging";
            case OperationKind::Trace:
                m_phase = Phase::Trace;
                return extended + "tracing the route, hop " + std::to_string(m_firstHop) + " of at most " +
                       std::to_string(m_maxHops);
            case OperationKind::Poll:
                // Only a poll that follows the trace counts as the extended one. The line stays as
                // it is until the first echo of the poll is reported.
                if (m_phase == Phase::Trace)
                    m_phase = Phase::Poll;
                return {};
            default:
                return {};
            }
        }
        if (const auto* e = std::get_if<HopEvent>(&event)) {
            if (e->hop.status == 0)  // the server's own answer: no further hop
                return {};
            // Names the hop being tried next: after hop 4 of at most 30 it says hop 5. The minimum
            // keeps it at 30 once hop 30 itself has reported.
            return extended + "tracing the route, hop " + std::to_string(std::min(e->hop.hopNumber + 1, m_maxHops)) +
                   " of at most " + std::to_string(m_maxHops);
        }
        if (const auto* e = std::get_if<ProgressEvent>(&event)) {
            // Position 0 is skipped because no echo has gone out yet, and the minimum keeps the
            // count from passing the total.
            if (m_phase == Phase::Basic && e->position > 0)
                return basic + "echo " + std::to_string(std::min(e->position, e->maximum)) + " of " +
                       std::to_string(e->maximum);
            if (m_phase == Phase::Poll) {
                // The bar runs from the hops found to that plus the echoes per hop.
                const int echo = e->position - (e->maximum - kLinkTestHopEchoes);
                if (echo >= 1 && echo <= kLinkTestHopEchoes)
                    return extended + "polling every hop, echo " + std::to_string(echo) + " of " +
                           std::to_string(kLinkTestHopEchoes);
            }
            return {};
        }
        // Leaving the Poll phase here means this line is told once, and later progress events
        // match neither phase and leave it standing.
        if (const auto* e = std::get_if<EndedEvent>(&event); e && e->kind == OperationKind::Poll && m_phase == Phase::Poll) {
            m_phase = Phase::Diagnosis;
            return extended + "finding the weak hosts and writing the report";
        }
        return {};
    }

    // Runs forward only, from Basic to Diagnosis. It is needed because progress events do not say
    // which part of the test they belong to, and each part reads the position differently.
    enum class Phase { Basic, Trace, Poll, Diagnosis };

    // Held by reference, so the request must outlive this object; runConsoleLinkTest keeps both
    // for the whole run.
    const ConsoleLinkTestRequest& m_request;
    const std::string m_host;
    const int m_firstHop;
    const int m_maxHops;
    // Guards m_result, m_lastStatus and m_phase. It is mutable so that the const result() can lock
    // it.
    mutable std::mutex m_mutex;
    ConsoleLinkTestResult m_result;
    std::string m_lastStatus;
    Phase m_phase = Phase::Basic;
};

}  // namespace

ConsoleLinkTestResult runConsoleLinkTest(const ConsoleLinkTestRequest& request, const std::atomic<bool>& stop,
                                         const EngineSeams& seams)
{
    LinkTestRequest test;
    test.host = readHostBox(request.hostBoxText);
    test.settings = linkTestProbeSettings(request.family);
    test.settings.probe = request.probe;
    test.duration = request.duration;
    // Declared outside the engine's block, so it outlives the engine that calls it. It is added as
    // a listener before the test starts, so that the first events are not missed.
    ConsoleAnswers answers(request, test.host, test.settings.firstHop, test.settings.maxHops);
    bool interrupted = false;
    {
        Engine engine(seams);
        engine.addListener(answers);
        if (const OperationId op = engine.linkTest(test, answers); op != 0) {
            // Wakes every 50 ms to look at the stop flag. After a stop the loop goes on waiting
            // until the operation has really ended, and interrupted keeps the stop from being sent
            // twice.
            while (!engine.wait(op, 50ms)) {
                if (stop.load() && !interrupted) {
                    engine.stop(op);
                    interrupted = true;
                }
            }
        }
        // The listener stays registered through the shutdown, and the result is read only after
        // the engine is destroyed.
        engine.shutdown();
        engine.removeListener(answers);
    }
    ConsoleLinkTestResult result = answers.result();
    // Filled in whatever callbacks came, because the error text of a test that never got a grade
    // names the host as well.
    result.host = readHostBox(request.hostBoxText);
    result.interrupted = interrupted;
    result.probe = request.probe;
    return result;
}

namespace {

// Every line made safe for a terminal: the text carries host names from outside.
std::string terminalLines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        // Lines are cut out before terminalText sees them, since it would replace the line feed as
        // a control character. Without a further line feed find gives npos, and the minimum turns
        // that into the end of the text.
        const size_t end = std::min(text.find('\n', at), text.size());
        out += terminalText(text.substr(at, end - at));
        // Puts back only line feeds that were there, so a last line without one stays without one.
        if (end < text.size())
            out += '\n';
        at = end + 1;
    }
    return out;
}

// Empty without a grade, so an ungraded test adds nothing to standard output and
// consoleLinkTestOutcome supplies the error instead.
std::string gradeText(const ConsoleLinkTestResult& result)
{
    std::string out;
    if (result.graded) {
        out += "Grade: " + result.ratingName + " (" + std::to_string(result.rating) + ")\n";
        out += result.verdict + "\n";
        // Said when the game server names a probe of its own; the echo test's two lines stay
        // as scripts know them.
        if (result.probe.protocol != ProbeProtocol::Icmp)
            out += "Probe: " + probeKindDescription(result.probe) + "\n";
    }
    return out;
}

std::string diagnosticsText(const ConsoleLinkTestResult& result)
{
    std::string out;
    if (!result.extendedRun)
        return out;
    // The results dialog's sentence, without its advice on the list's context menu.
    const std::string top = formatText(text::kResultsTop, {result.host});
    // If the marker is not in the text, find returns npos and the whole sentence is kept.
    out += "\n" + top.substr(0, top.find("  Right-click")) + "\n";
    if (!result.finding.empty())
        out += result.finding + "\n";
    if (result.weakHosts.empty())
        out += "  (none)\n";
    for (size_t i = 0; i < result.weakHosts.size(); ++i) {
        const ResultRow& row = result.weakHosts[i];
        std::string line = "  " + hostNameCell(row.hostName) + "  " + row.address.text() + "  " +
                           ratingName(normalizedRating(row.icon));
        // The bound is checked because the two lists are separate public fields; a host without a
        // finding just ends after its rating.
        if (i < result.weakHostFindings.size() && !result.weakHostFindings[i].empty())
            line += "  " + result.weakHostFindings[i];
        out += line + "\n";
    }
    out += "\n";
    // Drops the carriage returns of the mail's line ends, which terminalLines would otherwise show
    // as replacement characters.
    for (char c : result.reportBody)
        if (c != '\r')
            out += c;
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    return out;
}

}  // namespace

std::string formatLinkTestResult(const ConsoleLinkTestResult& result)
{
    return terminalLines(gradeText(result) + diagnosticsText(result));
}

std::string formatLinkTestGrade(const ConsoleLinkTestResult& result) { return terminalLines(gradeText(result)); }

std::string formatLinkTestDiagnostics(const ConsoleLinkTestResult& result)
{
    return terminalLines(diagnosticsText(result));
}

LinkTestOutcome consoleLinkTestOutcome(const ConsoleLinkTestResult& result)
{
    // Comes first, so a test stopped after its grade still reports the interruption rather than
    // the grade's exit code.
    if (result.interrupted)
        return {exitcode::kInterrupted, "interrupted: " + result.lastStatus};
    if (!result.graded) {
        if (result.failure == kStatusDnsLookupFailed || result.failure == kStatusGeneralFailure)
            return {exitcode::kCannotProbe, probeFailureText(result.host, result.failure)};
        if (result.failure != 0)
            return {exitcode::kNoAnswer, result.host + " did not answer (" + result.failureText + ")"};
        return {exitcode::kNoAnswer, "the Link Test ended without a grade: " + result.lastStatus};
    }
    // A grade worse than satisfactory gives a failing exit code with no error line, since the
    // grade itself already tells the reason.
    if (result.rating > kLastSatisfactory)
        return {exitcode::kNoAnswer, {}};
    return {};
}

}  // namespace tarvelin
