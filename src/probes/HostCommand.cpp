// Ping and Traceroute as commands: the shared start (stop polling, empty the list, remember the
// host), the Ping attempts and their row, the start of a trace, and the rows and final state of
// a trace as the window receives them.
#include "probes/HostCommand.h"

#include "app/CommandIds.h"
#include "app/HostList.h"
#include "app/Options.h"
#include "app/RatingScale.h"
#include "app/RowText.h"
#include "app/StringTable.h"
#include "app/WindowPort.h"
#include "poll/PollEngine.h"
#include "probes/EchoProbe.h"
#include "probes/NameService.h"
#include "probes/Traceroute.h"

#include <algorithm>
#include <string>

namespace tarvelin {

namespace {

constexpr uint32_t kStatusTimedOut = 11010;

// The buttons a trace disables while it runs, in the order it disables them; and the order in
// which its completion enables them again.
constexpr int kDisabledDuringTrace[] = {cmd::kPing, cmd::kWhois, cmd::kPoll, cmd::kDnsLookup,
                                        cmd::kLinkTest};
constexpr int kEnabledAfterTrace[] = {cmd::kWhois, cmd::kPing, cmd::kPoll, cmd::kDnsLookup,
                                      cmd::kLinkTest};

// The Host Name cell's text: the reverse name, or the unknown-host marker. A control character
// in a name from outside would split the row, so it becomes a blank.
std::string hostCell(const std::string& name)
{
    if (name.empty())
        return std::string(text::kUnknownHost);
    std::string cell = name;
    for (char& c : cell)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return cell;
}

// A row text from the template with the host name first. A reverse name may be as long as 255
// characters, which would take the row past the longest text a cell can hold: the name is cut
// so that the whole row fits.
std::string rowText(std::string_view templ, std::string name, std::string_view address,
                    std::string_view hop, std::string_view time)
{
    auto format = [&] {
        return hop.empty() ? formatText(templ, {name, address, time})
                           : formatText(templ, {name, address, hop, time});
    };
    std::string row = format();
    if (row.size() > kMaxCellText) {
        // Cut before a whole character: half of a UTF-8 sequence would show as a broken one.
        name = CutText(name, name.size() - std::min(name.size(), row.size() - kMaxCellText));
        row = format();
    }
    return row;
}

// The rating icon of an answered echo. A reply within the first millisecond reads 0 ms but is
// a reply, so it gets the icon of 1 ms rather than the no-reply lamp.
int answeredIcon(uint32_t roundTripMs) { return RatingIcon(std::max<uint32_t>(roundTripMs, 1)); }

void ping(WindowPort& window, const std::string& host)
{
    window.setStatusText(std::string(text::kPinging));

    EchoResult result;
    bool success = false;
    bool attempted = false;
    const Options& o = options();
    for (uint16_t attempt = 0; attempt < o.pingRetries(); ++attempt) {
        attempted = true;
        success = EchoProbe(host, o.pingBuff(), o.ttl(), 0, o.maxTimeout(), o.miscFlags(), result);
        if (success || result.Status != kStatusTimedOut)
            break;
    }

    if (success) {
        const std::string row = rowText(text::kPingRow, hostCell(result.HostName.value_or(std::string{})),
                                        dottedText(result.Address), {},
                                        std::to_string(result.RoundTripTime));
        window.addResultRow(row, answeredIcon(result.RoundTripTime));
        window.setStatusText(std::string(text::kPingSuccess));
    } else if (attempted) {
        window.setStatusText(std::string(statusMessage(unsigned(lastError()))));
    } else {
        window.setStatusText(std::string(text::kPingError));
    }
}

void startTrace(WindowPort& window, const std::string& host)
{
    // The main window is the trace's sink; a window that is none cannot receive hops.
    auto* sink = dynamic_cast<TraceSink*>(&window);
    // One request on the window's thread: a completion that comes at once (a host that does not
    // resolve) is handled after the start is complete, so the state it leaves is the final one.
    window.invoke([&] {
        const Options& o = options();
        std::unique_ptr<TraceRequest> trace;
        if (sink != nullptr)
            trace = StartTrace(*sink, host, o.skipFirst(), o.maxHops(), 0, o.maxTimeout(),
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

void RunHostCommand(WindowPort& window, int command)
{
    PollState& poll = pollState();
    if (poll.running()) {
        // What the Poll command does before it toggles: the whole list, then stop.
        poll.FirstRow.store(0);
        poll.LastRow.store(-1);
        TogglePolling(window);
    }
    window.clearRows();

    std::string raw = window.hostBoxText();
    if (raw.size() > kMaxCellText)
        raw.resize(kMaxCellText);
    if (raw.empty())
        return;
    window.rememberHost(raw);
    const std::string host = ReadHostBox(raw);

    if (command == cmd::kTraceroute)
        startTrace(window, host);
    else
        ping(window, host);
}

void OnTraceHop(WindowPort& window, const HopReport& hop)
{
    const std::string row = rowText(text::kHopRow, hostCell(hop.hostName), dottedText(hop.address),
                                    std::to_string(hop.hopNumber), std::to_string(hop.roundTripTime));
    // A hop without a reply has address 0 and time 0: the no-reply lamp.
    const int icon = hop.address != 0 ? answeredIcon(hop.roundTripTime) : RatingIcon(0);
    window.addResultRow(row, icon);
}

void OnTraceCompletion(WindowPort& window, uint16_t code)
{
    window.setStatusText(code == 0 ? std::string(text::kTraceSuccessful)
                                   : std::string(statusMessage(code)));
    window.setButtonImage(cmd::kTraceroute, image::kTraceRoute);
    for (int command : kEnabledAfterTrace)
        window.enableButton(command, true);
}

}  // namespace tarvelin
