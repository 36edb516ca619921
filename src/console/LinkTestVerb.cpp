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

std::string withoutTrailingBlanks(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// The test's questions and results, and the last status it said. Called on the test's thread.
class ConsoleAnswers final : public LinkTestAnswers, public EngineListener {
public:
    explicit ConsoleAnswers(const ConsoleLinkTestRequest& request) : m_request(request) {}

    void cannotStart(const LinkTestFailure& failure, const CancelSignal&) override
    {
        const std::lock_guard lock(m_mutex);
        m_result.failure = failure.outcome;
        m_result.failureText = std::string(statusMessage(failure.outcome));
    }

    bool verdict(const LinkTestVerdict& verdict, const CancelSignal&) override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_result.graded = true;
            m_result.rating = verdict.rating;
            m_result.ratingName = verdict.ratingName;
            m_result.verdict = withoutTrailingBlanks(verdict.text());
        }
        if (!verdict.poor || m_request.extended)
            return true;
        if (!m_request.ask)
            return false;
        std::string question(loadString(sid::kExtendedOffer));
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
        m_result.weakHostFindings.clear();
        for (const ResultRow& row : results.weakHosts)
            m_result.weakHostFindings.push_back(hopFindingText(results.diagnosis, row.hop, row.address));
    }

    void onEngineEvent(const EngineEvent& event) override
    {
        if (const auto* e = std::get_if<StatusEvent>(&event)) {
            const std::lock_guard lock(m_mutex);
            m_lastStatus = messageText(e->message);
        }
    }

    ConsoleLinkTestResult result() const
    {
        const std::lock_guard lock(m_mutex);
        ConsoleLinkTestResult r = m_result;
        r.lastStatus = m_lastStatus;
        return r;
    }

private:
    const ConsoleLinkTestRequest& m_request;
    mutable std::mutex m_mutex;
    ConsoleLinkTestResult m_result;
    std::string m_lastStatus;
};

}  // namespace

ConsoleLinkTestResult runConsoleLinkTest(const ConsoleLinkTestRequest& request, const std::atomic<bool>& stop,
                                         const EngineSeams& seams)
{
    ConsoleAnswers answers(request);
    bool interrupted = false;
    {
        Engine engine(seams);
        engine.addListener(answers);
        LinkTestRequest test;
        test.host = readHostBox(request.hostBoxText);
        test.settings = linkTestProbeSettings(request.family);
        test.settings.probe = request.probe;
        if (const OperationId op = engine.linkTest(test, answers); op != 0) {
            while (!engine.wait(op, 50ms)) {
                if (stop.load() && !interrupted) {
                    engine.stop(op);
                    interrupted = true;
                }
            }
        }
        engine.shutdown();
        engine.removeListener(answers);
    }
    ConsoleLinkTestResult result = answers.result();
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
        const size_t end = std::min(text.find('\n', at), text.size());
        out += terminalText(text.substr(at, end - at));
        if (end < text.size())
            out += '\n';
        at = end + 1;
    }
    return out;
}

std::string linkTestText(const ConsoleLinkTestResult& result)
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
    if (!result.extendedRun)
        return out;
    // The results dialog's sentence, without its advice on the list's context menu.
    const std::string top = formatText(text::kResultsTop, {result.host});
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

std::string formatLinkTestResult(const ConsoleLinkTestResult& result)
{
    return terminalLines(linkTestText(result));
}

LinkTestOutcome consoleLinkTestOutcome(const ConsoleLinkTestResult& result)
{
    if (result.interrupted)
        return {exitcode::kInterrupted, "interrupted: " + result.lastStatus};
    if (!result.graded) {
        if (result.failure == kStatusDnsLookupFailed || result.failure == kStatusGeneralFailure)
            return {exitcode::kCannotProbe, probeFailureText(result.host, result.failure)};
        if (result.failure != 0)
            return {exitcode::kNoAnswer, result.host + " did not answer (" + result.failureText + ")"};
        return {exitcode::kNoAnswer, "the Link Test ended without a grade: " + result.lastStatus};
    }
    if (result.rating > kLastSatisfactory)
        return {exitcode::kNoAnswer, {}};
    return {};
}

}  // namespace tarvelin
