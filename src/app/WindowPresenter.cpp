// The window's presenter: commands into operations, events into the window's state.
#include "app/WindowPresenter.h"

#include "app/CommandIds.h"
#include "engine/MessageText.h"
#include "diagnosis/RatingNames.h"
#include "shared/HostList.h"
#include "shared/OutsideText.h"
#include "shared/StatusCodes.h"
#include "shared/StringTable.h"

#include <chrono>

namespace tarvelin {

namespace {

// The buttons a trace disables while it runs, and enables again when it ends.
constexpr int kHeldDuringTrace[] = {cmd::kPing, cmd::kWhois, cmd::kPoll, cmd::kDnsLookup, cmd::kLinkTest};

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The Link Test's questions as the window asks them: simple mode tells every outcome in a box,
// Advanced mode keeps a good verdict and a failure to the status line.
class WindowPresenter::Answers final : public LinkTestAnswers {
public:
    Answers(LinkTestDialogs& dialogs, const TextCatalog& texts) : m_dialogs(dialogs), m_texts(texts) {}

    void setAdvanced(bool advanced) { m_advanced = advanced; }
    bool advanced() const { return m_advanced; }

    void cannotStart(const LinkTestFailure& failure, const CancelSignal& giveUp) override
    {
        if (m_advanced)
            return;
        std::string message;
        if (failure.outcome == kStatusDnsLookupFailed)
            message = formatText(tableText(m_texts, text::kLinkTestNoName), {failure.host});
        else if (failure.outcome == kStatusGeneralFailure)  // no echo socket could be had
            message = formatText(tableText(m_texts, text::kLinkTestNoPermission), {failure.host});
        else
            message = formatText(tableText(m_texts, text::kLinkTestNoReply),
                                 {failure.host, statusMessage(failure.outcome, m_texts)});
        m_dialogs.messageBox(tableText(m_texts, text::kLinkTestCaption), message, LinkTestDialogs::Box::Warning,
                             giveUp);
    }

    bool verdict(const LinkTestVerdict& verdict, const CancelSignal& giveUp) override
    {
        if (m_advanced && !verdict.poor)
            return false;
        // The verdict's words in the window's language; the test's own (verdict.ratingName) are
        // the report's.
        const RatingEntry rating = ratingEntry(verdict.rating, m_texts);
        std::string message = verdictText(verdict.host, rating.name, verdict.figures, m_texts) + rating.remark + "\n";
        if (verdict.poor) {
            // The figure that made the grade poor stands under the verdict, before the question.
            if (const std::string cause = gradeCauseText(verdict.rating, rating.name, verdict.figures, m_texts);
                !cause.empty())
                message += cause + "\n";
            message += tableText(m_texts, loadString(sid::kExtendedOffer));
        }
        return m_dialogs.messageBox(tableText(m_texts, text::kLinkTestCaption), message,
                                    verdict.poor ? LinkTestDialogs::Box::YesNoInformation : LinkTestDialogs::Box::Ok,
                                    giveUp);
    }

    void results(const LinkTestResults& results, const CancelSignal& giveUp) override
    {
        m_dialogs.showResults(results, giveUp);
    }

private:
    LinkTestDialogs& m_dialogs;
    const TextCatalog& m_texts;
    std::atomic<bool> m_advanced{false};  // the mode when the test started
};

WindowPresenter::WindowPresenter(Engine& engine, WindowState& state, Options& options, LinkTestDialogs& dialogs,
                                 WhoisTarget whoisTarget, const TextCatalog& texts, AlertNotifier* alerts)
    : m_engine(engine), m_state(state), m_options(options), m_dialogs(dialogs),
      m_whoisTarget(std::move(whoisTarget)), m_texts(texts), m_answers(std::make_unique<Answers>(dialogs, texts)),
      m_alertNotifier(alerts)
{
    m_engine.addListener(*this);
}

WindowPresenter::~WindowPresenter()
{
    // Nothing may run that could still tell this presenter of itself.
    m_engine.shutdown();
    m_engine.removeListener(*this);
    // Nobody watches any more: what is raised is withdrawn from the desktop.
    if (m_alertSink)
        m_alertSink->end(nowMs());
}

void WindowPresenter::setCommandEndedListener(std::function<void()> listener)
{
    const std::lock_guard lock(m_mutex);
    m_commandEnded = std::move(listener);
}

bool WindowPresenter::busy() const
{
    const std::lock_guard lock(m_mutex);
    return m_busy != 0;
}

std::string WindowPresenter::takeHost()
{
    const std::string raw = cutText(m_state.hostBoxText());
    if (raw.empty())
        return {};
    m_state.rememberHost(raw);
    return readHostBox(raw);
}

// ---------------------------------------------------------------------------------------------
// Commands

OperationId WindowPresenter::ping()
{
    const std::string host = takeHost();
    if (host.empty() && cutText(m_state.hostBoxText()).empty()) {
        m_engine.clearResults();
        return 0;
    }
    namedList();
    return m_engine.ping(host, m_options.probeSettings());
}

OperationId WindowPresenter::traceroute()
{
    OperationId running = 0;
    {
        const std::string aborting = tableText(m_texts, text::kTraceAborting);
        const std::lock_guard lock(m_mutex);
        if (m_trace != 0 && !m_aborting) {
            running = m_trace;
            m_aborting = true;
            // Under the lock: a trace ending just now tells its end after this (and puts its own
            // last status back), never before it.
            m_state.batch([&] {
                m_state.setStatusText(aborting);
                m_state.enableButton(cmd::kTraceroute, false);
            });
        } else if (m_trace != 0) {
            return m_trace;  // being aborted already
        }
    }
    if (running != 0) {
        // The trace ends within its current wait; its end puts the button back.
        m_engine.stop(running);
        return running;
    }
    const std::string host = takeHost();
    if (host.empty() && cutText(m_state.hostBoxText()).empty()) {
        m_engine.clearResults();
        return 0;
    }
    namedList();
    return m_engine.trace(host, m_options.probeSettings());
}

OperationId WindowPresenter::togglePolling()
{
    if (m_engine.pollRunning()) {
        m_engine.stopPolling();
        return 0;
    }
    PollRequest request;
    request.settings = m_options.probeSettings();
    armAlerts();
    return m_engine.poll(request);
}

OperationId WindowPresenter::toggleRowPolling(int row)
{
    if (m_engine.pollRunning()) {
        m_engine.stopPolling();
        return 0;
    }
    PollRequest request;
    request.settings = m_options.probeSettings();
    request.firstRow = row;
    request.lastRow = row;
    armAlerts();
    return m_engine.poll(request);
}

OperationId WindowPresenter::dnsLookup(std::string* lookedUp)
{
    const std::string host = readHostBox(m_state.hostBoxText());
    if (lookedUp)
        *lookedUp = host;
    if (host.empty())
        return 0;
    return m_engine.lookup(host, m_options.probeSettings().family);
}

OperationId WindowPresenter::whois(const std::string& host, std::function<void(const std::string&)> onReply,
                                   std::function<void(const std::string&)> onStatus, std::optional<IpAddress> address)
{
    if (host.empty())
        return 0;
    // No WHOIS server knows who has a private, shared or local address: say so, ask none.
    if (!address)
        address = IpAddress::parse(host);
    if (address) {
        if (std::string answer = whoisNotAskedText(*address, host, m_texts); !answer.empty()) {
            m_state.setStatusText(answer);
            if (onStatus)
                onStatus(answer);
            return 0;
        }
    }
    WhoisTarget target = m_whoisTarget;
    target.options.family = m_options.probeSettings().family;
    {
        // Taken by the query's StartedEvent, which comes before anything the query says.
        const std::lock_guard lock(m_mutex);
        m_whoisReplies[0] = std::move(onReply);
        m_whoisStatus[0] = std::move(onStatus);
    }
    return m_engine.whois(host, target);
}

OperationId WindowPresenter::linkTest()
{
    OperationId running = 0;
    {
        const std::lock_guard lock(m_mutex);
        running = m_linkTest;
    }
    if (running != 0) {
        // While a test runs its button reads "Stop Test".
        m_engine.stop(running);
        return running;
    }
    m_answers->setAdvanced(m_options.advanced());
    // The server is preselected at the next start.
    if (const std::string tested = cutText(m_state.hostBoxText()); !tested.empty())
        m_options.setLastServer(tested);
    namedList();
    LinkTestRequest request;
    request.host = takeHost();
    request.settings = linkTestProbeSettings(m_options.probeSettings().family);
    request.duration = std::chrono::seconds(m_options.linkTestSeconds());
    // A game server that names its game's port is tested the way the game reaches it; any other
    // host with ICMP echo.
    request.settings.probe = probeOfEntry(m_state.hostEntries(), cutText(m_state.hostBoxText())).value_or(ProbeKind{});
    return m_engine.linkTest(request, *m_answers);
}

// ---------------------------------------------------------------------------------------------
// Events

void WindowPresenter::onEngineEvent(const EngineEvent& event)
{
    if (const auto* e = std::get_if<StatusEvent>(&event)) {
        showStatus(*e);
    } else if (const auto* e = std::get_if<ProbeEvent>(&event)) {
        probed(*e);
    } else if (const auto* e = std::get_if<HopEvent>(&event)) {
        // Status 0: the host itself answered the trace.
        if (e->hop.status == kStatusSuccess) {
            const std::lock_guard lock(m_mutex);
            m_tracedHost = e->hop.address;
            m_hostRows.clear();
        }
    } else if (const auto* e = std::get_if<RowsEvent>(&event)) {
        if (e->change.kind == TableChange::Kind::Reset) {
            const std::lock_guard lock(m_mutex);
            m_hostRows.clear();  // row indexes may name other rows now
        }
        m_state.touch();  // the list repaints with the window's next frame
    } else if (const auto* e = std::get_if<ProgressEvent>(&event)) {
        bool ours = false;
        {
            const std::lock_guard lock(m_mutex);
            ours = e->op == m_linkTest;
        }
        if (ours)
            m_state.batch([&] {
                m_state.setProgressRange(static_cast<uint16_t>(std::clamp(e->maximum, 0, 0xFFFF)));
                m_state.setProgressPosition(e->position);
            });
    } else if (const auto* e = std::get_if<StartedEvent>(&event)) {
        started(*e);
    } else if (const auto* e = std::get_if<EndedEvent>(&event)) {
        ended(*e);
    } else if (const auto* e = std::get_if<WhoisReplyEvent>(&event)) {
        // Kept for the failure's status text, and handed over once the query has ended.
        const std::lock_guard lock(m_mutex);
        m_whoisOutcomes[e->op] = *e;
    }
}

void WindowPresenter::namedList()
{
    const std::string name = hostLabel(cutText(m_state.hostBoxText()));
    const std::lock_guard lock(m_mutex);
    m_listName = name;
}

void WindowPresenter::armAlerts()
{
    const bool on = m_alertNotifier != nullptr && m_options.alertNotify();
    const AlertRules rules = m_options.alertRules();
    const std::lock_guard lock(m_mutex);
    m_nextPollAlerts = on ? std::optional<AlertRules>(rules) : std::nullopt;
}

void WindowPresenter::probed(const ProbeEvent& event)
{
    std::shared_ptr<AlertSink> sink;
    std::optional<bool> host;
    std::string name;
    std::optional<IpAddress> traced;
    {
        const std::lock_guard lock(m_mutex);
        if (event.op != m_alertPoll || !m_alertSink)
            return;
        sink = m_alertSink;
        name = m_listName;
        traced = m_tracedHost;
        if (const auto it = m_hostRows.find(event.row); it != m_hostRows.end())
            host = it->second;
    }
    if (!host) {
        // A Ping row is its host; of a route, the hop the trace found the host at. The row is
        // read once, outside the lock (the table has its own).
        const std::optional<ResultRow> row = m_engine.results().row(event.row);
        host = row && row->address == event.address &&
               (row->kind == RowKind::Ping || (row->kind == RowKind::Hop && traced && row->address == *traced));
        const std::lock_guard lock(m_mutex);
        m_hostRows[event.row] = *host;
    }
    sink->onProbe(ProbeRecord{name, event.hop, event.address, *host, event.sentMs, event.roundTripMicros, event.probe});
}

void WindowPresenter::showStatus(const StatusEvent& event)
{
    std::optional<WhoisReplyEvent> whois;
    if (event.message.id == MessageId::WhoisFailed) {
        const std::lock_guard lock(m_mutex);
        if (const auto it = m_whoisOutcomes.find(event.op); it != m_whoisOutcomes.end())
            whois = it->second;
    }
    const std::string text = messageText(event.message, whois ? &*whois : nullptr, m_texts);
    std::function<void(const std::string&)> tell;
    {
        const std::lock_guard lock(m_mutex);
        m_state.setStatusText(text);
        // The trace's last word, should an abort given as it ended overwrite it.
        if (event.kind == OperationKind::Trace && event.op == m_trace)
            m_traceStatus = text;
        if (const auto it = m_whoisStatus.find(event.op); it != m_whoisStatus.end())
            tell = it->second;
    }
    if (tell)
        tell(text);
}

void WindowPresenter::started(const StartedEvent& event)
{
    switch (event.kind) {
    case OperationKind::Ping:
    case OperationKind::Lookup:
    case OperationKind::Whois: {
        const std::lock_guard lock(m_mutex);
        if (event.parent == 0)
            m_busy = event.op;
        if (event.kind == OperationKind::Whois) {
            auto pending = m_whoisReplies.extract(0);
            if (!pending.empty() && pending.mapped())
                m_whoisReplies[event.op] = std::move(pending.mapped());
            auto status = m_whoisStatus.extract(0);
            if (!status.empty() && status.mapped())
                m_whoisStatus[event.op] = std::move(status.mapped());
        }
        return;
    }
    case OperationKind::Trace:
        {
            // A new route: its host is known once it answers.
            const std::lock_guard lock(m_mutex);
            m_tracedHost.reset();
            m_hostRows.clear();
        }
        if (event.parent == 0) {
            {
                const std::lock_guard lock(m_mutex);
                m_trace = event.op;
                m_aborting = false;
            }
            m_state.batch([&] {
                for (int command : kHeldDuringTrace)
                    m_state.enableButton(command, false);
                m_state.setButtonImage(cmd::kTraceroute, image::kAbortTrace);
            });
        } else {
            m_state.setButtonImage(cmd::kTraceroute, image::kAbortTrace);
        }
        return;
    case OperationKind::Poll: {
        // Under the lock its end takes: a poll that ended by itself as the next one started
        // never turns the new one's button back.
        const std::lock_guard lock(m_mutex);
        m_poll = event.op;
        m_state.setButtonImage(cmd::kPoll, image::kStopPoll);
        // The user's own poll watches the host; the Link Test's rounds do not.
        if (event.parent == 0 && m_nextPollAlerts && m_alertNotifier) {
            m_alertPoll = event.op;
            m_alertSink = std::make_shared<AlertSink>(*m_nextPollAlerts, *m_alertNotifier);
        }
        m_nextPollAlerts.reset();
        return;
    }
    case OperationKind::LinkTest: {
        {
            const std::lock_guard lock(m_mutex);
            m_linkTest = event.op;
        }
        const bool advanced = m_answers->advanced();
        // Nothing that could disturb the test stays enabled but its own button: Stop Test.
        m_state.batch([&] {
            m_state.setResultListEnabled(false);
            m_state.setHostBoxEnabled(false);
            m_state.enableCommandButtons(false);
            m_state.enableButton(cmd::kLinkTest, true);
            m_state.setButtonImage(cmd::kLinkTest, image::kStopTest);
            m_state.enableMenuItem(cmd::kAdvanced, false);
            if (advanced)
                m_state.enableMenuItem(cmd::kSettings, false);
        });
        return;
    }
    }
}

void WindowPresenter::ended(const EndedEvent& event)
{
    switch (event.kind) {
    case OperationKind::Ping:
    case OperationKind::Lookup:
    case OperationKind::Whois: {
        std::function<void()> notify;
        std::function<void(const std::string&)> reply;
        std::string replyText;
        {
            const std::lock_guard lock(m_mutex);
            if (event.kind == OperationKind::Whois) {
                if (auto pending = m_whoisReplies.extract(event.op); !pending.empty())
                    reply = std::move(pending.mapped());
                if (auto outcome = m_whoisOutcomes.extract(event.op); !outcome.empty())
                    replyText = std::move(outcome.mapped().reply);
                m_whoisStatus.erase(event.op);
            }
            if (event.op == m_busy) {
                m_busy = 0;
                notify = m_commandEnded;
            }
        }
        if (notify)
            notify();
        // The reply last: its window opens over a window that has said how the query went and
        // takes commands again.
        if (reply && !replyText.empty())
            reply(replyText);
        return;
    }
    case OperationKind::Trace: {
        bool own = false;
        {
            const std::lock_guard lock(m_mutex);
            own = event.op == m_trace;
            if (own) {
                // An abort that came after the trace's last status put "Aborting" over it.
                if (m_aborting && !m_traceStatus.empty())
                    m_state.setStatusText(m_traceStatus);
                m_trace = 0;
                m_aborting = false;
                m_traceStatus.clear();
            }
        }
        m_state.batch([&] {
            m_state.setButtonImage(cmd::kTraceroute, image::kTraceRoute);
            if (own) {
                for (int command : kHeldDuringTrace)
                    m_state.enableButton(command, true);
                m_state.enableButton(cmd::kTraceroute, true);
            }
        });
        return;
    }
    case OperationKind::Poll: {
        std::shared_ptr<AlertSink> watched;
        {
            const std::lock_guard lock(m_mutex);
            if (event.op == m_alertPoll) {
                watched = std::move(m_alertSink);
                m_alertPoll = 0;
            }
            if (event.op == m_poll) {
                m_poll = 0;
                m_state.setButtonImage(cmd::kPoll, image::kPoll);
            }
        }
        // Polling stopped: nothing is known of the host any more.
        if (watched)
            watched->end(nowMs());
        return;
    }
    case OperationKind::LinkTest: {
        {
            const std::lock_guard lock(m_mutex);
            if (event.op != m_linkTest)
                return;
            m_linkTest = 0;
        }
        const bool advanced = m_answers->advanced();
        m_state.batch([&] {
            m_state.setButtonImage(cmd::kLinkTest, image::kLinkTest);
            m_state.enableCommandButtons(true);
            m_state.setResultListEnabled(true);
            m_state.setHostBoxEnabled(true);
            m_state.enableMenuItem(cmd::kAdvanced, true);
            if (advanced)
                m_state.enableMenuItem(cmd::kSettings, true);
            // A stopped test leaves no half-filled bar that would look like one still running.
            if (event.outcome == kStatusCancelled)
                m_state.setProgressPosition(0);
        });
        return;
    }
    }
}

}  // namespace tarvelin
