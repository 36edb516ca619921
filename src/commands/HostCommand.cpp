// Ping and Traceroute as commands: the shared start (stop polling, empty the list, remember the
// host), the Ping attempts and their row, the start of a trace, and the rows and final state of
// a trace as the window receives them.
#include "commands/HostCommand.h"

#include "shared/CommandIds.h"
#include "shared/HostList.h"
#include "shared/Options.h"
#include "shared/RowText.h"
#include "shared/StringTable.h"
#include "shared/WindowPort.h"
#include "poll/PollEngine.h"
#include "probes/EchoProbe.h"
#include "probes/EchoSocket.h"
#include "probes/NameService.h"
#include "probes/Traceroute.h"
#include "results/CellText.h"
#include "results/ResultsTable.h"

#include <algorithm>
#include <string>

namespace tarvelin {

namespace {

// The buttons a trace disables while it runs, in the order it disables them; and the order in
// which its completion enables them again.
constexpr int kDisabledDuringTrace[] = {cmd::kPing, cmd::kWhois, cmd::kPoll, cmd::kDnsLookup,
                                        cmd::kLinkTest};
constexpr int kEnabledAfterTrace[] = {cmd::kWhois, cmd::kPing, cmd::kPoll, cmd::kDnsLookup,
                                      cmd::kLinkTest};

uint32_t ping(WindowPort& window, const std::string& host, const CancelSignal* cancel)
{
    window.setStatusText(std::string(text::kPinging));

    EchoResult result;
    bool success = false;
    bool attempted = false;
    const Options& o = options();
    for (uint16_t attempt = 0; attempt < o.pingRetries(); ++attempt) {
        attempted = true;
        success = echoProbe(host, o.pingBuff(), o.ttl(), 0, o.maxTimeout(), o.miscFlags(), result, cancel);
        if (success || result.status != kStatusTimedOut)
            break;
    }
    if (!success && result.status == kStatusCancelled)
        return kStatusCancelled;  // the window is going or the test stopped: nothing more to show

    if (success) {
        window.results().append(makePingRow(result.hostName.value_or(std::string{}),
                                            result.address, result.roundTripTime));
        window.setStatusText(std::string(text::kPingSuccess));
        return 0;
    }
    if (attempted) {
        const auto code = static_cast<uint32_t>(lastError());
        window.setStatusText(std::string(statusMessage(code)));
        return code != 0 ? code : kStatusGeneralFailure;
    }
    window.setStatusText(std::string(text::kPingError));
    return kStatusGeneralFailure;
}

void startTrace(WindowPort& window, const std::string& host)
{
    // The window's state is the trace's sink; a window that is none cannot receive hops.
    auto* sink = dynamic_cast<TraceSink*>(&window);
    // One batch: a completion that comes at once (a host that does not resolve) lands after the
    // start is complete, so the state it leaves is the final one.
    window.batch([&] {
        const Options& o = options();
        std::unique_ptr<TraceRequest> trace;
        if (sink != nullptr)
            trace = startTrace(*sink, host, o.skipFirst(), o.maxHops(), 0, o.maxTimeout(),
                               o.pingRetries(), o.miscFlags());
        if (!trace) {
            window.setStatusText(std::string(text::kTraceFailed));
            return;
        }
        window.setCurrentTrace(std::move(trace));
        for (int command : kDisabledDuringTrace)
            window.enableButton(command, false);
        window.setButtonImage(cmd::kTraceroute, image::kAbortTrace);
        window.setStatusText(std::string(text::kTraceRunning));
    });
}

}  // namespace

uint32_t RunHostCommand(WindowPort& window, int command, const CancelSignal* cancel)
{
    stopPolling(window);
    window.results().clear();

    std::string raw = window.hostBoxText();
    if (raw.size() > kMaxCellText)
        raw.resize(kMaxCellText);
    if (raw.empty())
        return 0;
    window.rememberHost(raw);
    const std::string host = readHostBox(raw);

    if (command == cmd::kTraceroute) {
        startTrace(window, host);
        return 0;
    }
    return ping(window, host, cancel);
}

void onTraceHop(WindowPort& window, const HopReport& hop)
{
    window.results().append(makeHopRow(hop.hostName, hop.address, hop.hopNumber,
                                       hop.roundTripTime));
}

void onTraceCompletion(WindowPort& window, uint16_t code)
{
    window.setStatusText(code == 0 ? std::string(text::kTraceSuccessful)
                                   : std::string(statusMessage(code)));
    window.setButtonImage(cmd::kTraceroute, image::kTraceRoute);
    for (int command : kEnabledAfterTrace)
        window.enableButton(command, true);
}

}  // namespace tarvelin
